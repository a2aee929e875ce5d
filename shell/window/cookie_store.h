#pragma once

#include <cstddef>
#include <string>

namespace zm {

// The files of the signed-in session inside a web view data directory.
//
// The engine's text cookie storage rewrites its whole file in place whenever
// a cookie changes: it truncates the file, then writes it again. A network
// process that ends in between, or a write on a full disk, leaves the file
// short or empty, and the user signed out. The database commits each change
// in a transaction, so it holds either the old cookie or the new one.
inline constexpr const char* kCookieDatabaseName = "cookies.sqlite";
// Where earlier versions kept the cookies, in the engine's text format.
inline constexpr const char* kTextCookieFileName = "cookies";

// Of an earlier version's text cookie file, at most this much is read: a
// real one holds a few dozen cookies of one site; anything near this size is
// not a file the engine wrote for this program, and reading it whole would
// hold up the start.
inline constexpr std::size_t kMaxTextCookieBytes = 256 * 1024;

enum class CookieStorage { Database, Text };

// What became of the cookies an earlier version left in the text file.
enum class CookieCarry {
  NothingToCarry,  // no text file (or the database already has the cookies)
  Carried,         // copied into a new database, the text file left as it was
  Unreadable,      // a text file that is not a regular file of the directory's own, or cannot be read
  NotWritten,      // the database could not be written (a full disk): the text file stays in use
  Busy,            // another start was still carrying them: the text file stays in use for this run
};

// Whether the database is one the engine can use. A damaged one (its head,
// or any page) is set aside (renamed, never removed) so that the engine
// starts a new one; one that cannot be opened at all (its permissions, a
// link, not a plain file, no descriptors left) is no proof of damage and is
// left as it is; so is one that reads but takes no change (a read-only or
// immutable file, a read-only file system), on which the engine would keep
// the old sign-in and lose every new one.
enum class CookieDatabaseState { Absent, Readable, Damaged, Unopenable, Unwritable };

// How long a start waits for another start's carry to end before it goes on
// with the text file for this run.
inline constexpr int kCarryWaitMilliseconds = 5000;

struct CookieStoreChoice {
  CookieStorage storage = CookieStorage::Database;
  std::string path;  // the file to hand to the engine
  CookieCarry carry = CookieCarry::NothingToCarry;
  std::size_t carried = 0;  // cookies copied into the database
  CookieDatabaseState database = CookieDatabaseState::Absent;
  std::string detail;  // why a carry did not happen, for the report
};

// Chooses the cookie file of `data_dir` and, on the first start that finds
// an earlier version's text file and no database, carries its cookies into
// the database with libsoup's own jars, before any engine process reads
// either. The text file is never changed or removed; it is opened without
// following links and without waiting on anything that is not a regular
// file. Two starts at once take turns: the carry holds a lock on the data
// directory, and a start that waited for it finds the database the other
// one wrote. Blocking file work: call before the web context exists.
CookieStoreChoice open_cookie_store(const std::string& data_dir);

}  // namespace zm
