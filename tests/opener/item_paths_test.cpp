/*
 * Checks two path helpers: one joins a path to a base and tidies it, the other reduces a list of
 * paths to their parent folders.
 */
#include "integration/opener/item_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zm {
namespace {

TEST(AbsolutePath, ResolvesByTextAgainstTheBase) {
  // Four steps up from /base/dir go two beyond the root and stop at "/".
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"a/b.txt", "/base/dir/a/b.txt"},
      {"/abs/x", "/abs/x"},
      {"./a/./b", "/base/dir/a/b"},
      {"a/../b", "/base/dir/b"},
      {"../../../..", "/"},
      {"a//b/", "/base/dir/a/b"},
      {"/x/../../y", "/y"},
      {".hidden", "/base/dir/.hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(absolute_path(c.path, "/base/dir"), c.expected) << c.path;
}

TEST(DistinctParentDirectories, EachFolderOnceInFirstOrder) {
  // "/a/c" adds nothing because "/a/b" already gave "/a", and "/" counts as its own parent.
  EXPECT_EQ(distinct_parent_directories({"/a/b", "/d/e", "/a/c", "/", "/d/f/g"}),
            (std::vector<std::string>{"/a", "/d", "/", "/d/f"}));
  EXPECT_TRUE(distinct_parent_directories({}).empty());
}

}  // namespace
}  // namespace zm
