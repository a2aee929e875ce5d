/*
 * Checks the path operations against tables of inputs and exact outcomes, where a failure is
 * matched by its full message. Operations that take a single path pass their table and a small
 * lambda to run, which calls the operation for each row and hands the result to check. Basename,
 * Join and Resolve take other arguments, so they loop over their own tables and call check
 * themselves. IsAbsolute compares a plain bool and needs neither helper. A trace is set before
 * each table comparison, so a failure reported inside check can still be tied to its row.
 */
#include "shell/commands/path_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zm {
namespace {

using namespace std::string_literals;

// What an operation should give: a path, or a failure with this message.
struct Outcome {
  // Whether this is set decides which branch check takes: when it is set, error is not looked at,
  // and when it is empty, error must match exactly.
  std::optional<std::string> path;
  std::string error;
};
Outcome gives(std::string path) { return {std::move(path), {}}; }
Outcome fails(std::string message) { return {std::nullopt, std::move(message)}; }

struct OneCase {
  const char* name;
  // Held as a std::string so that a row can carry a NUL in the middle. Such a row needs the s
  // suffix on its literal, because a conversion from a plain literal would stop at the first NUL.
  std::string input;
  Outcome expect;
};

// The ASSERT lines guard the access that follows them: value() is compared only after a success
// and error() only after a failure. A failed ASSERT returns from this function alone, so the
// caller's loop still goes on to its next row.
void check(const Result<std::string>& got, const Outcome& expect) {
  if (expect.path) {
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got.value(), *expect.path);
  } else {
    ASSERT_FALSE(got) << "gave " << got.value();
    EXPECT_EQ(got.error().message, expect.error);
  }
}

// The view passed to op points into the row's own input, which lives as long as the table, so op
// may return before anything it looked at goes away.
void run(const std::vector<OneCase>& cases, const std::function<Result<std::string>(std::string_view)>& op) {
  for (const OneCase& c : cases) {
    SCOPED_TRACE(c.name);
    check(op(c.input), c.expect);
  }
}

// A `..` removes the component before it, if there is one. At the root it is dropped, while in a
// relative path it must stay: in `../a/../../b` the first `..` is kept, the second cancels `a`,
// the third has nothing left to cancel, and the result is `../../b`. A path that cancels out
// entirely becomes `.`, not an empty string.
TEST(PathOps, Normalize) {
  run({
          {"already normal", "/a/b", gives("/a/b")},
          {"repeated slashes", "//a///b//", gives("/a/b")},
          {"dot components", "./a/./b/.", gives("a/b")},
          {"dotdot folds", "/a/b/../c", gives("/a/c")},
          {"dotdot above root", "/../../a", gives("/a")},
          {"dotdot kept when relative", "../a/../../b", gives("../../b")},
          {"relative collapses to dot", "a/..", gives(".")},
          {"root", "/", gives("/")},
          {"only slashes", "///", gives("/")},
          {"dot", ".", gives(".")},
          {"dotdot alone", "..", gives("..")},
          {"dots in names are names", "/a/...b/c..", gives("/a/...b/c..")},
          {"empty", "", fails("path is empty")},
          {"NUL inside", "/a\0b"s, fails("path contains a NUL character")},
      },
      [](std::string_view p) { return path_ops::normalize(p); });
}

// The result is cleaned of extra slashes as well: `/a//b` gives `/a`. A single relative component,
// `..` included, has the parent `.`, whereas the root in any spelling is an error and not its own
// parent.
TEST(PathOps, Dirname) {
  run({
          {"file under dir", "/a/b/c.txt", gives("/a/b")},
          {"trailing slash ignored", "/a/b/", gives("/a")},
          {"right under root", "/a", gives("/")},
          {"right under doubled root", "//a", gives("/")},
          {"doubled separators", "/a//b", gives("/a")},
          {"single relative", "a", gives(".")},
          {"relative", "a/b", gives("a")},
          {"dotdot", "..", gives(".")},
          {"root has no parent", "/", fails("path does not have a parent")},
          {"slashes are root", "//", fails("path does not have a parent")},
          {"empty", "", fails("path is empty")},
      },
      [](std::string_view p) { return path_ops::dirname(p); });
}

// The extension comes back without its dot and is taken from the last component only, after its
// last dot. A dot that begins the name does not count, so `.profile` has no extension while
// `.config.json` has `json`.
TEST(PathOps, Extname) {
  run({
          {"simple", "/a/b.txt", gives("txt")},
          {"last of several", "archive.tar.gz", gives("gz")},
          {"trailing slash", "/a/b.txt/", gives("txt")},
          {"dot in directory only", "/a.d/b", fails("path does not have an extension")},
          {"dotfile", "/home/.profile", fails("path does not have an extension")},
          {"dotfile with extension", ".config.json", gives("json")},
          {"trailing dot", "name.", fails("path does not have an extension")},
          {"no dot", "README", fails("path does not have an extension")},
          {"dotdot", "a/..", fails("path does not have an extension")},
          {"root", "/", fails("path does not have an extension")},
          {"empty", "", fails("path is empty")},
      },
      [](std::string_view p) { return path_ops::extname(p); });
}

TEST(PathOps, Basename) {
  struct Case {
    const char* name;
    std::string path;
    // No value and an empty string both leave the name whole. A given extension works with or
    // without its dot, and is kept when removing it would leave no name, as with `/a/.txt`.
    std::optional<std::string> ext;
    Outcome expect;
  };
  const Case cases[] = {
      {"file", "/a/b/c.txt", std::nullopt, gives("c.txt")},
      {"trailing slash", "/a/b/", std::nullopt, gives("b")},
      {"relative single", "c", std::nullopt, gives("c")},
      {"extension with dot", "/a/c.txt", ".txt", gives("c")},
      {"extension without dot", "/a/c.txt", "txt", gives("c")},
      {"other extension kept", "/a/c.txt", ".md", gives("c.txt")},
      {"name equal to extension kept", "/a/.txt", ".txt", gives(".txt")},
      {"empty extension ignored", "/a/c.txt", "", gives("c.txt")},
      {"root", "/", std::nullopt, fails("path does not have a basename")},
      {"dot", "a/.", std::nullopt, fails("path does not have a basename")},
      {"dotdot", "a/..", std::nullopt, fails("path does not have a basename")},
      {"empty", "", std::nullopt, fails("path is empty")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built by hand because the row owns an optional string while the call is given an optional
    // view. The view borrows from c, which outlives the call.
    std::optional<std::string_view> ext;
    if (c.ext) ext = *c.ext;
    check(path_ops::basename(c.path, ext), c.expect);
  }
}

// Only a leading slash counts. The empty path is simply not absolute, where the other operations
// report an error, and `~/a` is not expanded.
TEST(PathOps, IsAbsolute) {
  struct Case {
    std::string path;
    bool absolute;
  };
  for (const Case& c : {Case{"/", true}, Case{"/a", true}, Case{"//a", true}, Case{"a/b", false},
                        Case{"./a", false}, Case{"", false}, Case{"~/a", false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_ops::is_absolute(c.path), c.absolute);
  }
}

// Shared by Join and Resolve, which treat the same segments differently: `/a` then `/b` joins to
// `/a/b` but resolves to `/b`.
struct ManyCase {
  const char* name;
  std::vector<std::string> segments;
  Outcome expect;
};

// Folding runs over the joined whole and not within each segment, so the `..` of `../c` removes
// the `b` of `/a/b`. Empty segments are skipped, and when nothing else remains the error is the
// one for an empty path.
TEST(PathOps, Join) {
  const ManyCase cases[] = {
      {"plain", {"a", "b", "c"}, gives("a/b/c")},
      {"absolute start", {"/a", "b"}, gives("/a/b")},
      {"later absolute does not restart", {"/a", "/b"}, gives("/a/b")},
      {"slashes at the seams", {"a/", "/b/"}, gives("a/b")},
      {"empty segments skipped", {"", "a", "", "b"}, gives("a/b")},
      {"dotdot folds across segments", {"/a/b", "../c"}, gives("/a/c")},
      {"single", {"a"}, gives("a")},
      {"nothing", {}, fails("path is empty")},
      {"only empties", {"", ""}, fails("path is empty")},
      {"NUL", {"a", "b\0c"s}, fails("path contains a NUL character")},
  };
  for (const ManyCase& c : cases) {
    SCOPED_TRACE(c.name);
    check(path_ops::join(c.segments), c.expect);
  }
}

// The last absolute segment discards everything before it, the cwd included. Without one the cwd
// is the base: `../../..` takes away its three components and ends at `/`. With no segments the
// cwd itself is the answer.
TEST(PathOps, Resolve) {
  const std::string cwd = "/home/ada/work";
  const ManyCase cases[] = {
      {"nothing is the cwd", {}, gives("/home/ada/work")},
      {"relative under cwd", {"notes", "a.txt"}, gives("/home/ada/work/notes/a.txt")},
      {"absolute restarts", {"x", "/etc", "hosts"}, gives("/etc/hosts")},
      {"last absolute wins", {"/a", "/b"}, gives("/b")},
      {"dotdot leaves cwd", {"../../.."}, gives("/")},
      {"empty segments skipped", {"", "a"}, gives("/home/ada/work/a")},
      {"NUL", {"a\0"s}, fails("path contains a NUL character")},
  };
  for (const ManyCase& c : cases) {
    SCOPED_TRACE(c.name);
    check(path_ops::resolve(c.segments, cwd), c.expect);
  }
  check(path_ops::resolve({"a"}, ""), fails("the current directory is not available"));
  // An absolute segment would not need the cwd, yet a relative cwd is still refused, so the cwd is
  // checked whatever the segments are.
  check(path_ops::resolve({"/a"}, "relative"), fails("the current directory is not available"));
}

}  // namespace
}  // namespace zm
