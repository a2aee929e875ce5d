// The command bodies against a private desktop: a recording default handler,
// a recording program on PATH, and a private session bus (the test runs under
// dbus-run-session with session-bus.conf) on which a test may own
// org.freedesktop.FileManager1 itself.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "integration/opener/opener_commands.h"
#include "tests/opener/file_manager_stub.h"
#include "tests/opener/recording_desktop.h"

namespace zm {
namespace {

using testing_support::FileManagerStub;
using testing_support::RecordingDesktop;
using Runs = std::vector<std::vector<std::string>>;
using Args = std::vector<std::string>;
using namespace std::chrono_literals;

// Started processes are not waited for, so their records arrive a little
// later; the bound only keeps a broken run from hanging.
constexpr auto kRecordTimeout = 10s;

// Sets up the recording desktop once for the whole program. A fatal failure in SetUp keeps
// googletest from running the tests, so none of them starts without the private bus.
class DesktopEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // Without a private bus the tests would talk to the user's own desktop.
    ASSERT_NE(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    RecordingDesktop::install();
  }
  void TearDown() override { RecordingDesktop::remove(); }
};

// Registers the environment during static initialisation, before the tests run. googletest takes
// ownership of the object, so it must not be deleted here.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// Each test starts with no records, in the scratch folder, with a fresh
// "folder" and "other" inside it.
class OpenerDesktop : public testing::Test {
 protected:
  void SetUp() override {
    RecordingDesktop::clear_records();
    g_autofree gchar* previous = g_get_current_dir();
    // Copies the path into a std::string because g_autofree releases the buffer when SetUp
    // returns. It is saved before the change of directory, so TearDown has a valid path even if a
    // later step fails.
    previous_directory_ = previous;
    work_ = RecordingDesktop::work_directory();
    // Tests pass relative paths such as "folder" and expect them to be resolved against this
    // directory.
    ASSERT_EQ(g_chdir(work_.c_str()), 0);
    for (const char* dir : {"folder", "other"}) g_mkdir(dir, 0755);
  }
  void TearDown() override { ASSERT_EQ(g_chdir(previous_directory_.c_str()), 0); }

  std::string in_work(const std::string& relative) const { return work_ + "/" + relative; }
  // Adds the prefix without percent-encoding, so names passed in must need no escaping in a file
  // URI.
  std::string uri_in_work(const std::string& relative) const { return "file://" + in_work(relative); }

  // GIO hands a local file to a handler's %u as a plain path; another GLib
  // may pass the file:// URI. Either way the same folder has to arrive.
  static Runs as_paths(Runs runs) {
    // Works on its own copy of the runs. An argument that is no file URI, or that cannot be
    // converted, stays as it is and shows up in the comparison.
    for (Args& run : runs)
      for (std::string& argument : run)
        if (argument.starts_with("file://"))
          if (g_autofree gchar* path = g_filename_from_uri(argument.c_str(), nullptr, nullptr)) argument = path;
    return runs;
  }

  std::string work_;

 private:
  std::string previous_directory_;
};

TEST_F(OpenerDesktop, AllowedUrlGoesToTheDefaultHandler) {
  const CommandScope scope{.allow = {Json{{"url", "https://*"}}}};
  const std::string url = "https://example.test/path?q=1&r=2#part";
  Result<Json> answer = open_url_command(Json{{"url", url}}, scope);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_TRUE(answer.value().is_null());
  // Expects one run with one argument, with the query and fragment still attached.
  EXPECT_EQ(RecordingDesktop::wait_for_handler_runs(1, kRecordTimeout), (Runs{{url}}));
}

TEST_F(OpenerDesktop, NamedProgramGetsTheUrlAsItsOneArgumentWithoutAShell) {
  const CommandScope scope{.allow = {Json{{"url", "https://*"}, {"app", RecordingDesktop::kProgram}}}};
  // Spaces, ";", "$(...)" and quotes would all be taken apart by a shell.
  const std::string url = "https://example.test/a b;touch pwned $(id) 'q\"";
  Result<Json> answer = open_url_command(Json{{"url", url}, {"with", RecordingDesktop::kProgram}}, scope);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(RecordingDesktop::wait_for_program_runs(1, kRecordTimeout), (Runs{{url}}));
  // Checked after the program's record has arrived. Had a shell run the text, "touch pwned" would
  // have created the file in the work folder, which is the current directory.
  EXPECT_FALSE(g_file_test(in_work("pwned").c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(OpenerDesktop, MissingProgramIsReportedToThePage) {
  // With app set to true the scope admits any program name, so the error comes from starting the
  // program and not from a refusal.
  const CommandScope scope{.allow = {Json{{"url", "https://*"}, {"app", true}}}};
  Result<Json> answer =
      open_url_command(Json{{"url", "https://example.test/"}, {"with", "zelvo-opener-no-such-program"}}, scope);
  ASSERT_FALSE(answer.ok());
  // Compares only the start, because the reason after the colon comes from the failed launch and
  // may vary.
  EXPECT_TRUE(answer.error().message.starts_with(
      "Failed to open https://example.test/ with zelvo-opener-no-such-program: "))
      << answer.error().message;
}

TEST_F(OpenerDesktop, RefusedUrlNamesTheUrlAndProgram) {
  // The entry has no "app", so it does not cover a call that names a program, although the URL
  // fits.
  const CommandScope scope{.allow = {Json{{"url", "https://*"}}}};
  Result<Json> answer = open_url_command(Json{{"url", "https://a.test/"}, {"with", RecordingDesktop::kProgram}}, scope);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, std::string("Not allowed to open url https://a.test/ with ") +
                                        RecordingDesktop::kProgram);
}

TEST_F(OpenerDesktop, AllowedFolderGoesToTheDefaultHandlerAsFileUri) {
  const CommandScope scope{.allow = {Json{{"path", work_ + "/*"}}}};
  // A null "with" counts as no program, which is why an entry without "app" admits the call.
  Result<Json> answer = open_path_command(Json{{"path", "folder"}, {"with", nullptr}}, scope, {});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(as_paths(RecordingDesktop::wait_for_handler_runs(1, kRecordTimeout)), (Runs{{in_work("folder")}}));
}

TEST_F(OpenerDesktop, NamedProgramGetsTheAbsolutePath) {
  const CommandScope scope{.allow = {Json{{"path", work_ + "/*"}, {"app", true}}}};
  Result<Json> answer =
      open_path_command(Json{{"path", "other/../folder"}, {"with", RecordingDesktop::kProgram}}, scope, {});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // The ".." is resolved before the program starts: other/../folder arrives as the absolute path
  // of folder.
  EXPECT_EQ(RecordingDesktop::wait_for_program_runs(1, kRecordTimeout), (Runs{{in_work("folder")}}));
}

TEST_F(OpenerDesktop, RevealAsksTheFileManagerWithAbsoluteUris) {
  // Has to exist before the command runs, so that the call finds an owner on the bus. The
  // setup_error check separates a stub that could not start from a command that failed.
  FileManagerStub file_manager;
  ASSERT_EQ(file_manager.setup_error(), "");
  Result<Json> answer = reveal_item_in_dir_command(Json{{"paths", {"folder/item.txt", in_work("other")}}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_TRUE(answer.value().is_null());
  const auto call = file_manager.wait_for_call(kRecordTimeout);
  ASSERT_TRUE(call.has_value());
  // The URIs keep the order of the request, and the relative path has become absolute. The fixture
  // creates no item.txt, so the item need not exist to be passed on.
  EXPECT_EQ(call->uris, (Args{uri_in_work("folder/item.txt"), uri_in_work("other")}));
  EXPECT_EQ(call->startup_id, "");
}

TEST_F(OpenerDesktop, RevealOpensEachFolderOnceWhenNoFileManagerIsThere) {
  Result<Json> answer = reveal_item_in_dir_command(
      Json{{"paths", {"folder/a.txt", in_work("folder/b.txt"), "other/./c.txt"}}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  const Runs runs = as_paths(RecordingDesktop::wait_for_handler_runs(2, kRecordTimeout));
  // Three items lie in two folders, and the handler runs may be recorded in either order, so a set
  // is compared. A set hides duplicates, which is why the number of runs is checked separately.
  EXPECT_EQ(std::set<Args>(runs.begin(), runs.end()), (std::set<Args>{{in_work("folder")}, {in_work("other")}}));
  EXPECT_EQ(runs.size(), 2u);
}

TEST_F(OpenerDesktop, RevealOpensTheFolderWhenTheFileManagerFails) {
  FileManagerStub file_manager(FileManagerStub::Reply::Failure);
  ASSERT_EQ(file_manager.setup_error(), "");
  Result<Json> answer = reveal_item_in_dir_command(Json{{"paths", {"folder/a.txt"}}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // Shows that the file manager was really asked, so the folder opened below is the fallback after
  // its error reply.
  EXPECT_TRUE(file_manager.wait_for_call(kRecordTimeout).has_value());
  EXPECT_EQ(as_paths(RecordingDesktop::wait_for_handler_runs(1, kRecordTimeout)), (Runs{{in_work("folder")}}));
}

// No stub runs here and the parent folder is never created, so both ways fail. The message has to
// report both, and names the folder's URI rather than the item's.
TEST_F(OpenerDesktop, RevealFailsOnlyWhenTheFolderCannotBeOpenedEither) {
  const std::string missing = in_work("no-such-folder/item.txt");
  Result<Json> answer = reveal_item_in_dir_command(Json{{"paths", {missing}}});
  ASSERT_FALSE(answer.ok());
  EXPECT_TRUE(answer.error().message.starts_with("The file manager did not show the items: "))
      << answer.error().message;
  EXPECT_NE(answer.error().message.find("opening the folder instead failed: Failed to open " +
                                        uri_in_work("no-such-folder")),
            std::string::npos)
      << answer.error().message;
}

TEST_F(OpenerDesktop, RevealRejectsPathsThatNameNoItem) {
  // The explicit length keeps the bytes after the NUL; without it the string would end at "a".
  for (const std::string& path : {std::string(), std::string("a\0b", 3)}) {
    // The first path is a good one, yet the whole request is rejected because of the second.
    Result<Json> answer = reveal_item_in_dir_command(Json{{"paths", {"folder/a.txt", path}}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "Cannot reveal the path \"" + path + "\"");
  }
}

}  // namespace
}  // namespace zm
