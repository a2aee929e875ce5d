/*
 * Checks how open_cookie_store chooses between a text cookie file and an SQLite database in one
 * directory, and how it carries cookies from the first into the second. The tests lay out files in
 * a temporary directory, call open_cookie_store, and compare both the returned CookieStoreChoice
 * and what is then on disk. The text input is built by line(), and results are read back through
 * libsoup's own database jar, so a carried cookie counts only if libsoup can read it.
 */
#include "shell/window/cookie_store.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <thread>
#include <string>

#include "base/gobject_ptr.h"
#include "tests/support/temp_dir.h"

namespace zm {
namespace {

using testing::TempDir;
using testing::entries_of;
using testing::read_file;
using testing::write_file;

// A month ahead, in whole seconds as the text format stores them. (libsoup
// keeps no cookie longer than G_MAXINT seconds from now, so a date far
// beyond that comes back as that limit.)
const gint64 kFuture = g_get_real_time() / G_USEC_PER_SEC + 30 * 24 * 3600;

// Builds one line of the text cookie file: eight fields separated by tabs. line(".example.org",
// "/app", false, 0, "n", "v") gives .example.org, TRUE, /app, FALSE, 0, n, v and Lax. An HttpOnly
// cookie is marked by a prefix on the domain, not by a field of its own.
std::string line(const std::string& domain, const std::string& path, bool secure, gint64 expires,
                 const std::string& name, const std::string& value, const std::string& same_site = "Lax",
                 bool http_only = false) {
  // TRUE goes with a leading dot, the form of a domain that also covers its subdomains; a single
  // host gets FALSE.
  const std::string host_only = domain.starts_with('.') ? "TRUE" : "FALSE";
  return (http_only ? "#HttpOnly_" : "") + domain + "\t" + host_only + "\t" + path + "\t" +
         (secure ? "TRUE" : "FALSE") + "\t" + std::to_string(expires) + "\t" + name + "\t" + value + "\t" +
         same_site + "\n";
}

// Copies of a cookie's attributes, so they stay valid after the SoupCookie is freed.
struct Stored {
  std::string value, domain, path;
  bool secure, http_only;
  SoupSameSitePolicy same_site;
  // Unix seconds; 0 when the cookie has no expiry date.
  gint64 expires;
};

// The cookies a database gives back, read as the engine reads them.
std::map<std::string, Stored> database_cookies(const std::string& path) {
  // Keyed by name alone: two cookies of one name would count as one, whatever their domains. Tests
  // that check the size must give each cookie its own name.
  std::map<std::string, Stored> found;
  // TRUE opens the jar read-only, so looking at the result cannot alter it.
  GRef<SoupCookieJar> jar(soup_cookie_jar_db_new(path.c_str(), TRUE));
  GSList* cookies = soup_cookie_jar_all_cookies(jar.get());
  for (GSList* item = cookies; item; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    GDateTime* expires = soup_cookie_get_expires(cookie);
    found[soup_cookie_get_name(cookie)] =
        Stored{soup_cookie_get_value(cookie), soup_cookie_get_domain(cookie), soup_cookie_get_path(cookie),
               soup_cookie_get_secure(cookie) != FALSE, soup_cookie_get_http_only(cookie) != FALSE,
               soup_cookie_get_same_site_policy(cookie), expires ? g_date_time_to_unix(expires) : 0};
  }
  // The caller owns both the list and the cookies in it; the strings were copied into `found`
  // before this.
  g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  return found;
}

class CookieStoreTest : public ::testing::Test {
 protected:
  std::string text_path() const { return dir.path() + "/cookies"; }
  std::string database_path() const { return dir.path() + "/cookies.sqlite"; }
  // gtest builds a new fixture for each test, so every test starts with an empty directory.
  TempDir dir;
};

// Eight entries go in and three must come out. The expired cookie, the session cookie, the line
// that is no cookie and the last line, cut off after its name, are dropped without spoiling the
// good ones around them.
TEST_F(CookieStoreTest, CarriesAnEarlierVersionsCookiesOnceWithEveryAttribute) {
  const std::string text =
      "# HTTP Cookie File\n\n" +
      line("workspace.example", "/", true, kFuture, "login", "signed-in-7", "Strict", true) +
      line(".example.org", "/app", false, kFuture, "shared", "d1", "None") +
      line("workspace.example", "/", false, kFuture, "plain", "p1", "Lax") +
      line("workspace.example", "/", false, 1000, "expired", "gone") +
      line("workspace.example", "/", false, 0, "session", "s") +  // the engine never keeps these
      "not a cookie line\n" +
      "workspace.example\tFALSE\t/\tFALSE\t4102444800\tcut";  // truncated by a crash mid-write
  ASSERT_TRUE(write_file(text_path(), text));

  const CookieStoreChoice first = open_cookie_store(dir.path());
  EXPECT_EQ(first.storage, CookieStorage::Database);
  EXPECT_EQ(first.path, database_path());
  EXPECT_EQ(first.carry, CookieCarry::Carried);
  EXPECT_EQ(first.carried, 3u);
  EXPECT_EQ(first.database, CookieDatabaseState::Readable);

  auto stored = database_cookies(database_path());
  ASSERT_EQ(stored.size(), 3u);
  const Stored& login = stored.at("login");
  EXPECT_EQ(login.value, "signed-in-7");
  EXPECT_EQ(login.domain, "workspace.example");
  EXPECT_EQ(login.path, "/");
  EXPECT_TRUE(login.secure);
  EXPECT_TRUE(login.http_only);
  EXPECT_EQ(login.same_site, SOUP_SAME_SITE_POLICY_STRICT);
  // Allows a second either way, so a rounding of the expiry date on its way through the database
  // does not fail the test.
  EXPECT_NEAR(double(login.expires), double(kFuture), 1.0);
  const Stored& shared = stored.at("shared");
  EXPECT_EQ(shared.domain, ".example.org");
  EXPECT_EQ(shared.path, "/app");
  EXPECT_FALSE(shared.secure);
  EXPECT_FALSE(shared.http_only);
  EXPECT_EQ(shared.same_site, SOUP_SAME_SITE_POLICY_NONE);
  EXPECT_EQ(stored.at("plain").same_site, SOUP_SAME_SITE_POLICY_LAX);

  // The text file stays as it was, and nothing of the carry is left beside it.
  EXPECT_EQ(read_file(text_path()), text);
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"cookies", "cookies.sqlite"}));

  // A later start finds the database and carries nothing again, whatever
  // the old file says by then.
  ASSERT_TRUE(write_file(text_path(), text + "\n" + line("workspace.example", "/", false, kFuture, "late", "x")));
  // The newline added above ends the cut-off line first, so "late" stands on a whole, valid line.
  // Its absence below therefore means that nothing was carried, not that the line could not be
  // parsed.
  const CookieStoreChoice second = open_cookie_store(dir.path());
  EXPECT_EQ(second.carry, CookieCarry::NothingToCarry);
  EXPECT_EQ(second.path, database_path());
  EXPECT_EQ(database_cookies(database_path()).count("late"), 0u);
}

TEST_F(CookieStoreTest, AFirstStartWithoutAnOldFileUsesTheDatabase) {
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  EXPECT_EQ(choice.storage, CookieStorage::Database);
  EXPECT_EQ(choice.path, database_path());
  EXPECT_EQ(choice.carry, CookieCarry::NothingToCarry);
  // Absent is a state of its own and not an error: the path is chosen although no file exists
  // there yet.
  EXPECT_EQ(choice.database, CookieDatabaseState::Absent);
  EXPECT_TRUE(entries_of(dir.path()).empty()) << "the engine makes the database, not the shell";
}

// The mere presence of cookies.sqlite must not be taken as proof that an earlier start finished
// the carry; the sign-in in the text file still has to arrive.
TEST_F(CookieStoreTest, AnEmptyDatabaseLeftByAFullDiskDoesNotStopTheCarry) {
  ASSERT_TRUE(write_file(text_path(), line("workspace.example", "/", true, kFuture, "login", "kept")));
  ASSERT_TRUE(write_file(database_path(), ""));
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  EXPECT_EQ(choice.carry, CookieCarry::Carried);
  EXPECT_EQ(database_cookies(database_path()).at("login").value, "kept");
}

// The damaged file is renamed, not deleted, which frees the database path for a new one. The bytes
// must survive unchanged, and the detail text must contain the new name so that the user can find
// the file.
TEST_F(CookieStoreTest, ADamagedDatabaseIsReportedAndSetAsideWhole) {
  const std::string garbage = "this was never a database, or it was cut short";
  ASSERT_TRUE(write_file(database_path(), garbage));
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  EXPECT_EQ(choice.database, CookieDatabaseState::Damaged);
  EXPECT_EQ(choice.storage, CookieStorage::Database);
  EXPECT_EQ(choice.path, database_path());
  EXPECT_EQ(choice.carry, CookieCarry::NothingToCarry);
  const auto names = entries_of(dir.path());
  // An assertion and not an expectation, because names[0] is read right after it.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("cookies.sqlite.damaged-")) << names[0];
  EXPECT_EQ(read_file(dir.path() + "/" + names[0]), garbage);
  EXPECT_NE(choice.detail.find(names[0]), std::string::npos) << choice.detail;
}

// A database whose head is whole but whose pages are not: libsoup would log
// "malformed" at every write and the user would stay signed out for good.
TEST_F(CookieStoreTest, ADatabaseWithDamagedPagesIsSetAside) {
  {
    // The jar lives in a scope of its own so that the database is closed before its bytes are read
    // below.
    GRef<SoupCookieJar> jar(soup_cookie_jar_db_new(database_path().c_str(), FALSE));
    for (int i = 0; i < 300; ++i) {
      // The age of 3600 seconds matters: libsoup's database jar does not store cookies without an
      // expiry date. The 300 values of 60 characters alone come to 18000 bytes, enough for several
      // pages.
      SoupCookie* cookie = soup_cookie_new(("c" + std::to_string(i)).c_str(), std::string(60, 'v').c_str(),
                                           "workspace.example", "/", 3600);
      // The jar takes ownership of the cookie, so it is not freed here.
      soup_cookie_jar_add_cookie(jar.get(), cookie);
    }
  }
  std::string bytes = read_file(database_path()).value_or("");
  // Makes sure there are pages after the first to damage; 3 * 4096 is 12288 bytes.
  ASSERT_GT(bytes.size(), 3u * 4096);
  // The second page on, overwritten; the file's head stays a database's.
  for (size_t at = 4096; at < bytes.size(); at += 7) bytes[at] = static_cast<char>(0xA5 ^ bytes[at]);
  // The loop starts at offset 4096, so the head is untouched and a check of the first bytes alone
  // would pass this file. XOR with a nonzero value changes every byte it meets, and the file keeps
  // its length.
  ASSERT_EQ(bytes.compare(0, 15, "SQLite format 3"), 0);
  ASSERT_TRUE(write_file(database_path(), bytes));
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  EXPECT_EQ(choice.database, CookieDatabaseState::Damaged) << choice.detail;
  const auto names = entries_of(dir.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("cookies.sqlite.damaged-")) << names[0];
  EXPECT_EQ(read_file(dir.path() + "/" + names[0]), bytes) << "set aside whole";
}

// A database that reads but takes no change keeps the old sign-in and would
// lose every new one without a word: it is told, and left as it is.
TEST_F(CookieStoreTest, ADatabaseThatTakesNoChangeIsKeptAndSaysWhy) {
  {
    GRef<SoupCookieJar> jar(soup_cookie_jar_db_new(database_path().c_str(), FALSE));
    soup_cookie_jar_add_cookie(jar.get(), soup_cookie_new("login", "kept", "workspace.example", "/", 3600));
  }
  // Taken after the jar is closed, for the comparison that shows the file was not altered.
  const std::string before = read_file(database_path()).value_or("");
  // Immutable, as an administrator or a backup tool may leave it: it reads,
  // and nobody, root included (as the tests run), may change it.
  const int file = open(database_path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  int flags = 0;
  // The flags are read first and one bit is added, so the file's other flags are kept. If reading
  // them fails, nothing is set and the test is skipped.
  const bool immutable = ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ioctl(file, FS_IOC_SETFLAGS, &flags) == 0);
  close(file);
  if (!immutable) GTEST_SKIP() << "this file system or this process cannot make a file immutable";
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  // The flag is cleared before any expectation is checked, because an immutable file cannot be
  // deleted and TempDir could not clean up. The file is opened read-only since an immutable file
  // refuses to be opened for writing; the ioctl works on such a descriptor.
  const int again = open(database_path().c_str(), O_RDONLY | O_CLOEXEC);
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(again, FS_IOC_SETFLAGS, &flags);
  close(again);
  EXPECT_EQ(choice.database, CookieDatabaseState::Unwritable);
  EXPECT_EQ(choice.storage, CookieStorage::Database);
  EXPECT_NE(choice.detail.find("cannot be written"), std::string::npos) << choice.detail;
  // Neither a renamed copy nor a new database may appear beside it.
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"cookies.sqlite"}));
  EXPECT_EQ(read_file(database_path()), before);
  EXPECT_EQ(database_cookies(database_path()).count("login"), 1u);
}

// Only a plain file that is no database is damage; a database the program
// cannot open is left as it is, and the report says why.
TEST_F(CookieStoreTest, ADatabaseThatCannotBeOpenedIsNotCalledDamagedAndIsKept) {
  // Holds the link's target outside the data directory.
  TempDir elsewhere;
  const std::string outside = elsewhere.path() + "/a-database";
  ASSERT_TRUE(write_file(outside, "SQLite format 3"));
  // Pairs a label for the failure message with a function that puts the obstacle at a path and
  // returns whether that worked.
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;
  };
  const Case cases[] = {
      {"a symbolic link", [&](const std::string& path) { return symlink(outside.c_str(), path.c_str()) == 0; }},
      {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
      {"a directory", [](const std::string& path) { return g_mkdir(path.c_str(), 0700) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, because every obstacle takes the same file name.
    TempDir data;
    const std::string path = data.path() + "/cookies.sqlite";
    // There is a valid cookie to carry, so NothingToCarry below comes from the obstacle and not
    // from a missing text file.
    ASSERT_TRUE(write_file(data.path() + "/cookies", line("workspace.example", "/", true, kFuture, "login", "x")));
    ASSERT_TRUE(c.make(path));
    // For the FIFO, returning at all is part of the check: a plain blocking open for reading would
    // wait for a writer that never comes.
    const CookieStoreChoice choice = open_cookie_store(data.path());
    EXPECT_EQ(choice.database, CookieDatabaseState::Unopenable);
    EXPECT_EQ(choice.carry, CookieCarry::NothingToCarry) << "nothing is written beside it";
    EXPECT_NE(choice.detail.find("could not be opened"), std::string::npos) << choice.detail;
    EXPECT_EQ(entries_of(data.path()), (std::vector<std::string>{"cookies", "cookies.sqlite"})) << "nothing set aside";
  }
}

// Two starts at once on the first start after an upgrade: each waits its
// turn, one carries, the other finds the database; no false full disk.
TEST_F(CookieStoreTest, TwoStartsAtOnceCarryOnceAndBothUseTheDatabase) {
  std::string text;
  // The more cookies there are, the longer a carry takes and the likelier the two calls are to
  // overlap. The expectations hold in whichever order they run.
  for (int i = 0; i < 2500; ++i) text += line("workspace.example", "/", true, kFuture, "c" + std::to_string(i), "v");
  ASSERT_TRUE(write_file(text_path(), text));
  CookieStoreChoice first, second;
  // Each thread writes only its own result, and `second` is read only after the join.
  std::thread other([&] { second = open_cookie_store(dir.path()); });
  first = open_cookie_store(dir.path());
  other.join();
  for (const CookieStoreChoice* choice : {&first, &second}) {
    // Also rules out a start that gave up waiting, since that one would fall back to the text
    // file.
    EXPECT_EQ(choice->storage, CookieStorage::Database);
    EXPECT_EQ(choice->path, database_path());
    EXPECT_EQ(choice->database, CookieDatabaseState::Readable);
    EXPECT_NE(choice->carry, CookieCarry::NotWritten) << choice->detail;
  }
  // Each comparison counts as 0 or 1, so the sum is 1 only when exactly one start did the carry.
  EXPECT_EQ((first.carry == CookieCarry::Carried) + (second.carry == CookieCarry::Carried), 1);
  EXPECT_EQ(database_cookies(database_path()).size(), 2500u);
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"cookies", "cookies.sqlite"}));
}

TEST_F(CookieStoreTest, AStartThatCannotWaitForAnothersCarryKeepsTheTextFileForThisRun) {
  const std::string text = line("workspace.example", "/", true, kFuture, "login", "kept");
  ASSERT_TRUE(write_file(text_path(), text));
  // Another start holds the carry, longer than a start waits.
  const int held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file description, so it conflicts with a lock taken through
  // another open of the directory even within this process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  // Closing the only descriptor releases the lock. It has to stay open until open_cookie_store has
  // returned.
  close(held);
  EXPECT_EQ(choice.carry, CookieCarry::Busy);
  EXPECT_EQ(choice.storage, CookieStorage::Text);
  EXPECT_EQ(choice.path, text_path());
  EXPECT_EQ(read_file(text_path()), text);
  // A start that did not get its turn must leave no database behind, or the next start would find
  // one and could skip the carry.
  EXPECT_FALSE(g_file_test(database_path().c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(CookieStoreTest, ADatabaseThatCannotBeWrittenKeepsTheTextFileInUse) {
  const std::string text = line("workspace.example", "/", true, kFuture, "login", "kept");
  ASSERT_TRUE(write_file(text_path(), text));
  // Where the carry writes, something it cannot replace: as a full disk, the
  // database never comes out whole.
  ASSERT_EQ(g_mkdir(database_path().append(".carrying").c_str(), 0700), 0);
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  // The text file stays in use for this run, so the sign-in is kept even though the carry failed.
  EXPECT_EQ(choice.carry, CookieCarry::NotWritten);
  EXPECT_EQ(choice.storage, CookieStorage::Text);
  EXPECT_EQ(choice.path, text_path());
  EXPECT_EQ(read_file(text_path()), text);
  // No partial database may be left under the final name, where a later start could take it for a
  // finished one.
  EXPECT_FALSE(g_file_test(database_path().c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(CookieStoreTest, AStartThatEndedWhileCarryingIsCarriedAgain) {
  ASSERT_TRUE(write_file(text_path(), line("workspace.example", "/", true, kFuture, "login", "kept")));
  ASSERT_TRUE(write_file(database_path() + ".carrying", "half a database"));
  // SQLite finds a journal by the database's file name, so a stale one could be played back into a
  // new working file of the same name. Both leftovers have to go before the carry starts again.
  ASSERT_TRUE(write_file(database_path() + ".carrying-journal", "its journal"));
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  EXPECT_EQ(choice.carry, CookieCarry::Carried);
  EXPECT_EQ(database_cookies(database_path()).at("login").value, "kept");
  // Neither the working file nor its journal remains after a successful carry.
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"cookies", "cookies.sqlite"}));
}

// Old files the shell must not follow, wait on, or read whole.
TEST_F(CookieStoreTest, OldFilesThatAreNotPlainFilesOfTheDirectoryAreNotRead) {
  TempDir elsewhere;
  const std::string outside = elsewhere.path() + "/other-programs-cookies";
  // A valid cookie line, so a start that followed the link would carry it and report Carried
  // instead of Unreadable.
  const std::string outside_text = line("bank.example", "/", true, kFuture, "bank", "secret");
  ASSERT_TRUE(write_file(outside, outside_text));

  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;
  };
  const Case cases[] = {
      {"a symbolic link out of the directory", [&](const std::string& path) { return symlink(outside.c_str(), path.c_str()) == 0; }},
      {"a FIFO no one writes to", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
      {"a directory", [](const std::string& path) { return g_mkdir(path.c_str(), 0700) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    const std::string path = data.path() + "/cookies";
    // The obstacle takes the place of the old text file; no database exists in these cases.
    ASSERT_TRUE(c.make(path));
    const CookieStoreChoice choice = open_cookie_store(data.path());
    EXPECT_EQ(choice.carry, CookieCarry::Unreadable);
    // An old file that cannot be read does not hold the shell back on the text format: the
    // database is chosen, though not yet created.
    EXPECT_EQ(choice.storage, CookieStorage::Database);
    EXPECT_FALSE(choice.detail.empty());
    EXPECT_FALSE(g_file_test((data.path() + "/cookies.sqlite").c_str(), G_FILE_TEST_EXISTS));
    struct stat info {};
    // lstat looks at the entry itself; stat would follow the link and say nothing about whether
    // the link is still there.
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << "the old file is never removed";
  }
  // The target behind the link must be unchanged as well.
  EXPECT_EQ(read_file(outside), outside_text);
}

TEST_F(CookieStoreTest, AnEnormousOldFileIsCarriedAsFarAsTheLimitInWholeLines) {
  // 100 MB: valid lines of one length for the first 2 MiB, then a hole.
  std::string text;
  int lines = 0;
  // Writes valid lines well past the limit, so the carry has to stop because of the limit and not
  // because the cookies run out.
  while (text.size() < 2 * kMaxTextCookieBytes) {
    char name[16];
    // Six padded digits give every name, and so every line, the same length. The seven characters
    // and the terminating null fit the buffer.
    g_snprintf(name, sizeof name, "c%06d", lines++);
    text += line("workspace.example", "/", false, kFuture, name, std::string(40, 'v'));
  }
  // Divides without remainder, because all lines are equally long.
  const std::size_t line_length = text.size() / lines;
  {
    const int fd = open(text_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Extends the file with a hole that reads as zeros and takes up next to no disk space.
    ASSERT_EQ(ftruncate(fd, 100 * 1000 * 1000), 0);
    close(fd);
  }
  const CookieStoreChoice choice = open_cookie_store(dir.path());
  EXPECT_EQ(choice.carry, CookieCarry::Carried);
  // Integer division leaves out the line that the limit cuts through. With lines of 96 bytes, a
  // limit of 1000 would give 10 cookies from 960 bytes, and the eleventh would be dropped.
  EXPECT_EQ(choice.carried, kMaxTextCookieBytes / line_length);
  auto stored = database_cookies(database_path());
  EXPECT_EQ(stored.size(), choice.carried);
  // A line carried in part would show up here as a shorter value.
  for (const auto& [name, cookie] : stored) ASSERT_EQ(cookie.value, std::string(40, 'v')) << name;
  struct stat info {};
  ASSERT_EQ(stat(text_path().c_str(), &info), 0);
  // The old file keeps its full size: the limit applies to what is read and does not shorten the
  // file.
  EXPECT_EQ(info.st_size, 100 * 1000 * 1000);
}

}  // namespace
}  // namespace zm
