#include "shell/window/cookie_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <glib.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <sqlite3.h>

#include "base/descriptor.h"
#include "base/gobject_ptr.h"

namespace zm {
namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";  // with its NUL, the file's first 16 bytes

std::string in_dir(const std::string& dir, const char* name) { return dir + "/" + name; }

// Whether the engine could use a database whose head is a database's: its
// pages whole (a quick check, which reads every page but matches no
// indexes: a few milliseconds for thousands of cookies), and a change
// writable, tried in a transaction that is rolled back (it writes the
// journal beside the file, as every change of the engine's does). A
// database another start is writing at that moment is taken as usable.
CookieDatabaseState database_use(const std::string& path, std::string* why) {
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close_v2(db); }
  } closer{db};
  if (opened != SQLITE_OK) {
    if (why) *why = db ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
    return opened == SQLITE_CORRUPT || opened == SQLITE_NOTADB ? CookieDatabaseState::Damaged
                                                              : CookieDatabaseState::Unopenable;
  }
  sqlite3_busy_timeout(db, 1000);
  sqlite3_stmt* check = nullptr;
  int step = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  std::string verdict;
  if (step == SQLITE_OK) {
    step = sqlite3_step(check);
    if (step == SQLITE_ROW && sqlite3_column_text(check, 0))
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  }
  sqlite3_finalize(check);
  if (step == SQLITE_BUSY || step == SQLITE_LOCKED) return CookieDatabaseState::Readable;
  if (verdict != "ok") {
    if (why) *why = verdict.empty() ? sqlite3_errmsg(db) : verdict;
    return step == SQLITE_ROW || step == SQLITE_CORRUPT || step == SQLITE_NOTADB ? CookieDatabaseState::Damaged
                                                                                : CookieDatabaseState::Unopenable;
  }
  if (sqlite3_db_readonly(db, "main") == 1) {
    if (why) *why = "the file can only be read";
    return CookieDatabaseState::Unwritable;
  }
  const int began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (began == SQLITE_BUSY || began == SQLITE_LOCKED) return CookieDatabaseState::Readable;
  int wrote = began;
  if (began == SQLITE_OK) {
    // The version number written back as it is: a change to the file's
    // first page, which the journal must hold before it may be made.
    sqlite3_stmt* version = nullptr;
    int number = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
        sqlite3_step(version) == SQLITE_ROW)
      number = sqlite3_column_int(version, 0);
    sqlite3_finalize(version);
    const std::string same = "PRAGMA user_version = " + std::to_string(number);
    wrote = sqlite3_exec(db, same.c_str(), nullptr, nullptr, nullptr);
  }
  const std::string failure = wrote == SQLITE_OK ? "" : sqlite3_errmsg(db);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  // A full disk is the window's to tell (it watches the room), and passes.
  if (wrote != SQLITE_OK && wrote != SQLITE_FULL) {
    if (why) *why = failure;
    return CookieDatabaseState::Unwritable;
  }
  return CookieDatabaseState::Readable;
}

// An empty file is what the engine leaves when it could not write the first
// page; it holds no cookies, so it counts as no database at all.
// Only a plain file whose head is not a database's is damaged: any other
// failure to open or read it says nothing about its contents.
CookieDatabaseState database_state(const std::string& path, std::string* why = nullptr) {
  Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file && errno == ENOENT) return CookieDatabaseState::Absent;
  if (!file) {
    if (why) *why = errno == ELOOP ? "it is a symbolic link" : g_strerror(errno);
    return CookieDatabaseState::Unopenable;
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0) {
    if (why) *why = g_strerror(errno);
    return CookieDatabaseState::Unopenable;
  }
  if (!S_ISREG(info.st_mode)) {
    if (why) *why = "it is not a regular file";
    return CookieDatabaseState::Unopenable;
  }
  if (info.st_size == 0) return CookieDatabaseState::Absent;
  char head[sizeof kSqliteMagic] = {};
  const ssize_t got = read(file.get(), head, sizeof head);
  if (got < 0) {
    if (why) *why = g_strerror(errno);
    return CookieDatabaseState::Unopenable;
  }
  if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kSqliteMagic, sizeof head) != 0)
    return CookieDatabaseState::Damaged;
  return database_use(path, why);
}

struct TextRead {
  std::string text;
  std::string problem;  // empty when something could be read
};

// Reads the text cookie file the way nothing in it can steer: not through a
// link (it could lead out of the data directory), never waiting (a FIFO or
// device is refused, not read), and no more than the limit, cut after the
// last whole line.
TextRead read_text_cookies(const std::string& path) {
  Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) return {"", errno == ELOOP ? "it is a symbolic link" : g_strerror(errno)};
  struct stat info {};
  if (fstat(file.get(), &info) != 0) return {"", g_strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {"", "it is not a regular file"};
  std::string text(kMaxTextCookieBytes, '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = read(file.get(), text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {"", g_strerror(errno)};
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  if (filled == kMaxTextCookieBytes) {
    // Only whole lines: a cookie cut in half would be carried with a wrong value.
    const auto last_line_end = text.rfind('\n');
    text.resize(last_line_end == std::string::npos ? 0 : last_line_end + 1);
  }
  return {std::move(text), ""};
}

// The jar reads a file by name; an anonymous in-memory file holds the bounded
// copy, so the carry needs no room on the (possibly full) disk for it and
// leaves nothing behind.
int memory_file(const std::string& text) {
  const int fd = memfd_create("zelvo-text-cookies", MFD_CLOEXEC);
  if (fd < 0 || write_all(fd, text)) return fd;
  close(fd);
  return -1;
}

// How many cookies a database holds, read back through the engine's own jar.
std::size_t cookies_in(const std::string& database) {
  GRef<SoupCookieJar> jar(soup_cookie_jar_db_new(database.c_str(), TRUE));
  GSList* cookies = soup_cookie_jar_all_cookies(jar.get());
  const std::size_t count = g_slist_length(cookies);
  g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  return count;
}

// Holds an exclusive lock on the data directory while a start carries, so
// that a second start at the same time neither removes nor overwrites the
// first one's temporary database. The kernel lets go of it when the process
// ends, however it ends: a killed start leaves nothing that holds up the next.
class CarryLock {
 public:
  explicit CarryLock(const std::string& dir)
      : dir_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  // Waits for the lock, a short while at the most.
  bool take() {
    if (!dir_) return false;
    const gint64 deadline = g_get_monotonic_time() + kCarryWaitMilliseconds * G_TIME_SPAN_MILLISECOND;
    while (flock(dir_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (g_get_monotonic_time() >= deadline) return false;
      g_usleep(20 * 1000);
    }
    return true;
  }

 private:
  Descriptor dir_;  // closing it lets go of the lock
};

void remove_stale(const std::string& database) {
  // Left by a start that ended while carrying: ours, and never the user's data.
  g_unlink(database.c_str());
  g_unlink((database + "-journal").c_str());
}

}  // namespace

CookieStoreChoice open_cookie_store(const std::string& data_dir) {
  CookieStoreChoice choice;
  const std::string database = in_dir(data_dir, kCookieDatabaseName);
  const std::string text_file = in_dir(data_dir, kTextCookieFileName);
  choice.path = database;
  std::string why;
  choice.database = database_state(database, &why);
  if (choice.database == CookieDatabaseState::Unopenable) {
    choice.detail = database + " could not be opened: " + why;
    return choice;
  }
  if (choice.database == CookieDatabaseState::Unwritable) {
    choice.detail = database + " cannot be written: " + why;
    return choice;
  }
  if (choice.database == CookieDatabaseState::Damaged) {
    // libsoup cannot read a damaged database and cannot write into it
    // either: every start would begin signed out and stay so. Set aside
    // under a name of its own (never removed), it makes room for a new one
    // the user can sign in to again.
    g_autofree gchar* aside = g_strdup_printf("%s.damaged-%" G_GINT64_FORMAT, database.c_str(),
                                              g_get_real_time() / G_USEC_PER_SEC);
    if (g_rename(database.c_str(), aside) == 0) choice.detail = std::string("set aside as ") + aside;
    else choice.detail = std::string("could not be set aside: ") + g_strerror(errno);
    return choice;
  }
  if (choice.database != CookieDatabaseState::Absent) return choice;

  struct stat info {};
  if (lstat(text_file.c_str(), &info) != 0) return choice;

  // One start carries at a time; one that waited finds the other's database.
  CarryLock lock(data_dir);
  if (!lock.take()) {
    choice.storage = CookieStorage::Text;
    choice.path = text_file;
    choice.carry = CookieCarry::Busy;
    choice.detail = "another start of the program was still moving the cookies of " + text_file;
    return choice;
  }
  choice.database = database_state(database);
  if (choice.database == CookieDatabaseState::Readable) return choice;

  TextRead read = read_text_cookies(text_file);
  if (!read.problem.empty()) {
    choice.carry = CookieCarry::Unreadable;
    choice.detail = "the old cookie file " + text_file + " was not read: " + read.problem;
    return choice;
  }
  Descriptor copy(memory_file(read.text));
  if (!copy) {
    choice.carry = CookieCarry::Unreadable;
    choice.detail = std::string("the old cookie file could not be copied: ") + g_strerror(errno);
    return choice;
  }
  g_autofree gchar* copy_path = g_strdup_printf("/proc/self/fd/%d", copy.get());

  // Written under another name and renamed when complete, so a start that
  // ends halfway leaves no database, and the next one carries again.
  const std::string carrying = database + ".carrying";
  remove_stale(carrying);
  std::size_t carried = 0;
  {
    GRef<SoupCookieJar> from(soup_cookie_jar_text_new(copy_path, TRUE));
    GRef<SoupCookieJar> into(soup_cookie_jar_db_new(carrying.c_str(), FALSE));
    GSList* cookies = soup_cookie_jar_all_cookies(from.get());
    for (GSList* item = cookies; item; item = item->next) {
      // The jar takes the cookie over and writes it at once.
      soup_cookie_jar_add_cookie(into.get(), static_cast<SoupCookie*>(item->data));
      ++carried;
    }
    g_slist_free(cookies);
  }
  // The jar reports no failed write: a database that does not give back
  // every cookie is one the disk had no room for.
  if (database_state(carrying) != CookieDatabaseState::Readable || cookies_in(carrying) != carried ||
      g_rename(carrying.c_str(), database.c_str()) != 0) {
    remove_stale(carrying);
    // The text file keeps the login for this run; the next start tries again.
    choice.storage = CookieStorage::Text;
    choice.path = text_file;
    choice.carry = CookieCarry::NotWritten;
    choice.detail = "the cookies of " + text_file + " could not be written to " + database;
    return choice;
  }
  choice.carry = CookieCarry::Carried;
  choice.carried = carried;
  choice.database = CookieDatabaseState::Readable;
  return choice;
}

}  // namespace zm
