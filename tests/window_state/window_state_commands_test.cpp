/*
 * Exercises saving and restoring window geometry through the command functions, the registered
 * command group and the extension's hooks, against fake windows and a temporary config directory.
 * Direct calls check flags, labels, error texts and the file written. The group tests run a
 * command on a worker thread while the test thread iterates the default GLib main context, which
 * has to turn for a hopping command to finish. The last tests drive an extension in the order
 * setup, window_created, window_event, exit, and a second instance then reads what the first left
 * on disk.
 */
#include "integration/window_state/window_state_commands.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "case_name.h"
#include "fake_window.h"
#include "integration/window_state/store_format.h"
#include "integration/window_state/window_state_extension.h"
#include "integration/window_state/window_tracking.h"
#include "base/main_thread.h"
#include "tests/support/temp_dir.h"

namespace zm {
namespace {

using testing::PrintTo;

using testing::FakeApp;
using testing::FakeWindow;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr const char* kIdentifier = "com.ambrelquorin.zelvomeridan";

class Commands : public ::testing::Test {
 protected:
  // The stored record (1x1 at 2,3) differs on purpose from the live window (1024x768 at 64,48), so
  // a result shows whether the store or the window supplied it.
  Commands() {
    main->size = {1024, 768};
    main->position = {64, 48};
    app.live = {main};
    context.store.lock()->emplace("main", GeometryRecord{.width = 1, .height = 1, .x = 2, .y = 3});
  }
  // The file sits one level down, in a directory named after the identifier. Several tests use its
  // absence as proof that nothing was saved.
  std::string file() const { return dir.path() + "/" + kIdentifier + "/.window-state.json"; }

  // Must stay declared before the context, whose initializer calls dir.config_env().
  TempDir dir;
  WindowStateContext context{StoreLocation{dir.config_env(), kIdentifier}};
  std::shared_ptr<FakeWindow> main = std::make_shared<FakeWindow>("main");
  FakeApp app;
};

struct FlagsCase {
  const char* name;
  Json flags;
  const char* answer;
};

class InvalidFlags : public Commands, public ::testing::WithParamInterface<FlagsCase> {};

// A refused save has to stop before both side effects: no window is queried and no file appears.
TEST_P(InvalidFlags, SaveAnswersAndWritesNothing) {
  auto answer = save_window_state_command(context, app, Json{{"flags", GetParam().flags}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, GetParam().answer);
  EXPECT_FALSE(read_file(file()).has_value());
  EXPECT_TRUE(main->calls().empty());
}

// The label is wrong as well as the flags, so the message that comes back reveals which check ran
// first.
TEST_P(InvalidFlags, RestoreChecksFlagsBeforeTheLabel) {
  auto answer =
      restore_state_command(context, app, Json{{"label", "no-such-window"}, {"flags", GetParam().flags}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, GetParam().answer);
  EXPECT_TRUE(main->calls().empty());
}

// 63 is accepted further down, so 64 is the first value past the accepted bits. The largest
// unsigned value also contains those accepted bits, which shows that one unknown bit refuses the
// whole number instead of being masked off. The message repeats the number as given.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidFlags,
    ::testing::Values(FlagsCase{"SixtyFour", 64u, "Invalid state flags bits: 64"},
                      FlagsCase{"HighBitOnly", 128u, "Invalid state flags bits: 128"},
                      FlagsCase{"LargestUnsigned", 4294967295u, "Invalid state flags bits: 4294967295"}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero is a valid set of flags that selects no aspect. The file is still written, but with the
// stored 1x1 at 2,3 and not the window's 1024x768.
TEST_F(Commands, SaveWithFlagsZeroRewritesWithoutCapturing) {
  auto answer = save_window_state_command(context, app, Json{{"flags", 0u}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value(), Json(nullptr));
  EXPECT_TRUE(main->calls().empty());
  EXPECT_EQ(read_file(file()),
            format_store_text({{"main", GeometryRecord{.width = 1, .height = 1, .x = 2, .y = 3}}}));
}

class DefaultFlags : public Commands, public ::testing::WithParamInterface<Json> {};

TEST_P(DefaultFlags, SaveCapturesAllAspects) {
  auto answer = save_window_state_command(context, app, GetParam());
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value(), Json(nullptr));
  // The positional order is width, height, x, y, prev_x, prev_y, maximized, visible, decorated,
  // fullscreen. The two zeros are the previous position, which the seeded record never set and a
  // capture leaves alone.
  const GeometryRecords expected{{"main", {1024, 768, 64, 48, 0, 0, false, true, true, false}}};
  EXPECT_EQ(read_file(file()), format_store_text(expected));
}

// A missing flags key, an explicit null and the full value 63 must all give the same file.
INSTANTIATE_TEST_SUITE_P(Table, DefaultFlags,
                         ::testing::Values(Json::object(), Json{{"flags", nullptr}}, Json{{"flags", 63u}}));

// One failing query abandons the save: its text becomes the answer and no partly captured record
// reaches the disk.
TEST_F(Commands, SaveAnswersWithTheFailureText) {
  main->failing.insert("is_visible");
  auto answer = save_window_state_command(context, app, Json::object());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "is_visible failed");
  EXPECT_FALSE(read_file(file()).has_value());
}

struct LabelCase {
  const char* name;
  const char* label;
};

// Labels match exactly, with no case folding or trimming, so "Main" and "main " are both unknown
// although "main" is live. The message quotes the label unchanged.
class UnknownLabel : public Commands, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(UnknownLabel, RestoreAnswersExactMessage) {
  auto answer = restore_state_command(context, app, Json{{"label", GetParam().label}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, std::string("Couldn't find window with label: ") + GetParam().label);
  EXPECT_TRUE(main->calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, UnknownLabel,
                         ::testing::Values(LabelCase{"Other", "settings"}, LabelCase{"CaseDiffers", "Main"},
                                           LabelCase{"Empty", ""}, LabelCase{"TrailingSpace", "main "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Flag value 1 selects the size alone. The record's position 2,3 is therefore not applied, and the
// single call is set_size with the stored 1x1.
TEST_F(Commands, RestoreAppliesRecordWithGivenFlags) {
  auto answer = restore_state_command(context, app, Json{{"label", "main"}, {"flags", 1u}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value(), Json(nullptr));
  EXPECT_EQ(main->calls(), std::vector<std::string>{"set_size(1,1)"});
}

// No flags are passed, so the restore goes on to the decorations, where the forced failure turns
// into the answer.
TEST_F(Commands, RestoreAnswersWithTheFailureText) {
  main->failing.insert("set_decorations");
  auto answer = restore_state_command(context, app, Json{{"label", "main"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "set_decorations failed");
}

TEST_F(Commands, FilenameIsTheStoreName) { EXPECT_EQ(filename_command(context), Json(".window-state.json")); }

// The registered group: workers hop to the main thread for the whole body.

class CommandGroupOnWorkers : public Commands {
 protected:
  // Returns a reference into the group, valid as long as the fixture. The name must exist: when
  // this is called on a worker, the exception would leave the thread function and end the process.
  const CommandSpec& command_named(const std::string& name) {
    for (const auto& command : group.commands)
      if (command.name == name) return command;
    throw std::runtime_error("no command " + name);
  }

  // Runs a command on a worker thread while this (the main) thread runs the
  // default main context, as the shell's event loop would.
  Result<Json> run_on_worker(const std::string& name, Json args) {
    std::promise<Result<Json>> answer;
    auto future = answer.get_future();
    // Captures by reference are sound because the thread is joined before this function returns.
    std::thread worker([&] {
      CommandCall call{app, Caller{"main", "main", "app://localhost/"}, std::move(args), {}};
      answer.set_value(command_named(name).run(call));
      // Setting the promise does not wake GLib. Without this call the loop below could stay
      // blocked in an iteration with nothing left to dispatch. A wakeup that arrives between the
      // loop's check and its blocking call still counts, since GLib makes the next iteration
      // return.
      g_main_context_wakeup(nullptr);
    });
    // The zero timeout only polls. The waiting happens inside the iteration, which also runs the
    // work the command posts to this thread.
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      g_main_context_iteration(nullptr, TRUE);
    worker.join();
    return future.get();
  }

  // A second context, separate from the inherited one but with the same location, so file() still
  // names its file. Its 9x9 record tells a restore (window becomes 9x9) from a save (record
  // becomes 1024 wide). It has to precede the group built from it.
  std::shared_ptr<WindowStateContext> shared =
      std::make_shared<WindowStateContext>(StoreLocation{dir.config_env(), kIdentifier},
                                           GeometryRecords{{"main", GeometryRecord{.width = 9, .height = 9}}});
  CommandGroup group = make_window_state_commands(shared);
};

TEST_F(CommandGroupOnWorkers, DeclaresCommands) {
  EXPECT_EQ(group.name, "window-state");
  ASSERT_EQ(group.commands.size(), 3u);
  EXPECT_EQ(command_named("save_window_state").execution, Execution::TaskPool);
  EXPECT_EQ(command_named("restore_state").execution, Execution::TaskPool);
  const auto& filename = command_named("filename");
  EXPECT_EQ(filename.execution, Execution::MainThread);
  EXPECT_TRUE(filename.args.empty());
  // The filename command is declared for the main thread, so it is run right here without a worker
  // or a turning loop.
  CommandCall call{app, Caller{}, Json::object(), {}};
  auto answer = filename.run(call);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), Json(".window-state.json"));
}

TEST_F(CommandGroupOnWorkers, RestoreRunsWindowCallsOnMainThread) {
  auto answer = run_on_worker("restore_state", Json{{"label", "main"}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(main->size, (PhysicalSize{9, 9}));
  // Without this check the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(main->call_threads().empty());
  for (auto thread : main->call_threads()) EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(CommandGroupOnWorkers, SaveRunsWindowCallsOnMainThread) {
  auto answer = run_on_worker("save_window_state", Json{{"flags", nullptr}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // The store began with width 9, so 1024 can only have come from capturing the live window.
  EXPECT_EQ(shared->store.snapshot().at("main").width, 1024u);
  ASSERT_FALSE(main->call_threads().empty());
  for (auto thread : main->call_threads()) EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_TRUE(read_file(file()).has_value());
}

TEST_F(CommandGroupOnWorkers, UnknownLabelAnsweredThroughMainThread) {
  auto answer = run_on_worker("restore_state", Json{{"label", "nope"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "Couldn't find window with label: nope");
}

TEST_F(CommandGroupOnWorkers, FlagsRefusedOnWorkerWithoutWaitingForMainThread) {
  // The main context is not iterated here: a command that hopped to the main
  // thread before checking its flags would not answer.
  std::promise<Result<Json>> answer;
  auto future = answer.get_future();
  std::thread worker([&] {
    CommandCall call{app, Caller{}, Json{{"flags", 64u}}, {}};
    answer.set_value(command_named("save_window_state").run(call));
  });
  // The verdict is taken before the main context gets its first turn. Ten seconds bounds the wait
  // if the command does hop.
  const bool answered = future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Lets a command that did hop finish now, so that join() returns and the test fails on the
  // recorded verdict instead of hanging.
  while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    g_main_context_iteration(nullptr, FALSE);
  worker.join();
  EXPECT_TRUE(answered);
  auto result = future.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Invalid state flags bits: 64");
  EXPECT_FALSE(read_file(file()).has_value());
}

TEST_F(CommandGroupOnWorkers, CloseOnMainThreadDuringRestoreDoesNotDeadlock) {
  // While a worker's restore is being carried out, the main thread also
  // handles a close request for the same window: both take the store lock,
  // and only ever on the main thread, one after the other.
  std::promise<Result<Json>> answer;
  auto future = answer.get_future();
  // Fires in the middle of the restore, once the size is set. Posting puts the close handler in
  // the main loop's queue instead of nesting it inside the running restore.
  main->after_call = [this](std::string_view operation) {
    if (operation == "set_size") main_thread::post([this] {
      handle_window_event(*shared, *main, WindowEvent{WindowEventKind::CloseRequested});
    });
  };
  std::thread worker([&] {
    CommandCall call{app, Caller{}, Json{{"label", "main"}}, {}};
    answer.set_value(command_named("restore_state").run(call));
    g_main_context_wakeup(nullptr);
  });
  while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    g_main_context_iteration(nullptr, TRUE);
  worker.join();
  // The restore's answer can be ready while the posted close is still queued, so the remaining
  // sources are dispatched before the calls are examined.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  main->after_call = nullptr;
  EXPECT_TRUE(future.get().ok());
  const auto calls = main->calls();
  EXPECT_EQ(calls.back(), "outer_position") << "the close capture runs after the restore";
}

// The extension's hooks, across two runs.

TEST(WindowStateExtension, FirstRunCreatesFileAndSecondRunRestoresIt) {
  TempDir dir;
  FakeApp app;
  const std::string file = dir.path() + "/" + kIdentifier + "/.window-state.json";
  {
    WindowStateExtension extension(WindowStateOptions{.env = dir.config_env(), .identifier = std::nullopt});
    EXPECT_EQ(extension.name(), "window-state");
    ASSERT_TRUE(extension.setup(app).ok());
    EXPECT_FALSE(read_file(file).has_value()) << "setup must not create the file";
    auto main = std::make_shared<FakeWindow>("main");
    app.live = {main};
    extension.window_created(app, main);
    // With no record stored, the window is read and not changed: six queries fill the new record,
    // then the window is shown and focused.
    EXPECT_EQ(main->calls(), (std::vector<std::string>{"inner_size", "outer_position", "is_maximized",
                                                       "is_visible", "is_decorated", "is_fullscreen",
                                                       "show", "set_focus"}));
    // Each event is followed by the same change on the fake, because the close request reads the
    // window itself and would otherwise store the old geometry over the new.
    extension.window_event(app, *main, WindowEvent{WindowEventKind::Moved, {400, 200}});
    main->position = {400, 200};
    extension.window_event(app, *main, WindowEvent{WindowEventKind::Resized, {}, {1200, 800}});
    main->size = {1200, 800};
    extension.window_event(app, *main, WindowEvent{WindowEventKind::CloseRequested});
    // No window is live at exit, so the written content has to come from the store.
    app.live.clear();
    extension.exit(app);
  }
  // The move to 400,200 pushed the position captured at creation, 300,110, into the previous pair.
  // The close capture then left that pair alone.
  const GeometryRecords first{{"main", {1200, 800, 400, 200, 300, 110, false, true, true, false}}};
  EXPECT_EQ(read_file(file), format_store_text(first));

  WindowStateExtension extension(WindowStateOptions{.env = dir.config_env(), .identifier = std::nullopt});
  ASSERT_TRUE(extension.setup(app).ok());
  auto main = std::make_shared<FakeWindow>("main");
  app.live = {main};
  extension.window_created(app, main);
  EXPECT_EQ(main->position, (PhysicalPosition{400, 200}));
  EXPECT_EQ(main->size, (PhysicalSize{1200, 800}));
}

// A record for the label is not enough. This window never went through window_created, so its move
// neither queries it nor changes the stored x of 1.
TEST(WindowStateExtension, UntrackedWindowEventsAreIgnored) {
  TempDir dir;
  FakeApp app;
  WindowStateExtension extension(WindowStateOptions{.env = dir.config_env(), .identifier = std::nullopt});
  ASSERT_TRUE(extension.setup(app).ok());
  extension.context().store.lock()->emplace("stray", GeometryRecord{.x = 1});
  FakeWindow stray("stray");
  extension.window_event(app, stray, WindowEvent{WindowEventKind::Moved, {50, 50}});
  EXPECT_TRUE(stray.calls().empty());
  EXPECT_EQ(extension.context().store.snapshot().at("stray").x, 1);
}

TEST(WindowStateExtension, IdentifierOptionOverridesConfiguration) {
  TempDir dir;
  FakeApp app;
  ASSERT_EQ(g_mkdir_with_parents((dir.path() + "/other.id").c_str(), 0755), 0);
  // Written before setup, which is the step that loads the store. The width of 5 can only come
  // from the directory named by the option.
  ASSERT_TRUE(write_file(dir.path() + "/other.id/.window-state.json",
                         R"({"main": [5,5,5,5,5,5,false,true,true,false]})"));
  WindowStateExtension extension(WindowStateOptions{.env = dir.config_env(), .identifier = "other.id"});
  ASSERT_TRUE(extension.setup(app).ok());
  EXPECT_EQ(extension.context().store.snapshot().at("main").width, 5u);
}

TEST(WindowStateExtension, ExitSaveFailureIsSilent) {
  TempDir dir;
  FakeApp app;
  // A plain file occupies the directory's path, so the save at exit cannot create its file. Setup
  // must still succeed, exit must return normally, and the blocking file must keep its content.
  ASSERT_TRUE(write_file(dir.path() + "/" + kIdentifier, "a file where the directory belongs"));
  WindowStateExtension extension(WindowStateOptions{.env = dir.config_env(), .identifier = std::nullopt});
  ASSERT_TRUE(extension.setup(app).ok());
  extension.exit(app);
  EXPECT_EQ(read_file(dir.path() + "/" + kIdentifier), "a file where the directory belongs");
}

}  // namespace
}  // namespace zm
