#include "base/private_dir.h"

#include <sys/stat.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include "tests/support/file_modes.h"
#include "tests/support/temp_dir.h"

namespace zm {
namespace {

using testing::mode_of;
using testing::ScopedUmask;

// A scratch directory, removed with what the test made in it.
class PrivateDir : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  zm::testing::TempDir scratch_;
  const std::string& root_ = scratch_.path();
};

struct NarrowCase {
  const char* name;
  mode_t mode;
  std::optional<mode_t> expected;
};

TEST(NarrowedPrivateMode, KeepsTheOwnersBitsAndDropsEveryoneElses) {
  const NarrowCase cases[] = {
      {"private already", 0700, std::nullopt},
      {"owner read only", 0500, std::nullopt},
      {"no bits at all", 0000, std::nullopt},
      {"usual umask 022", 0755, 0700},
      {"group only", 0770, 0700},
      {"others only", 0707, 0700},
      {"wide open", 0777, 0700},
      {"sticky and wide", 01777, 01700},
      {"owner narrower than others", 0577, 0500},
  };
  for (const NarrowCase& c : cases) EXPECT_EQ(narrowed_private_mode(c.mode), c.expected) << c.name;
}

TEST_F(PrivateDir, CreatedOwnerOnlyWhateverTheUmask) {
  // 0277 would take the owner's own write bit from a plain mkdir.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    const std::string path = root_ + "/app-" + std::to_string(mask);
    {
      ScopedUmask scoped(mask);
      ASSERT_TRUE(make_private_dir(path).ok());
    }
    EXPECT_EQ(mode_of(path), 0700u);
  }
}

TEST_F(PrivateDir, MissingParentsAreCreatedAsAnyProgramWould) {
  const std::string parent = root_ + "/local/share";
  {
    ScopedUmask scoped(022);
    ASSERT_TRUE(make_private_dir(parent + "/app").ok());
  }
  EXPECT_EQ(mode_of(root_ + "/local"), 0755u);
  EXPECT_EQ(mode_of(parent), 0755u);
  EXPECT_EQ(mode_of(parent + "/app"), 0700u);
}

TEST_F(PrivateDir, ExistingWiderDirectoryIsNarrowedButNotItsParent) {
  const std::string parent = root_ + "/share";
  const std::string path = parent + "/app";
  ASSERT_EQ(g_mkdir(parent.c_str(), 0755), 0);
  ASSERT_EQ(g_mkdir(path.c_str(), 0755), 0);
  g_chmod(parent.c_str(), 0755);
  g_chmod(path.c_str(), 0775);
  ASSERT_TRUE(make_private_dir(path).ok());
  EXPECT_EQ(mode_of(path), 0700u);
  EXPECT_EQ(mode_of(parent), 0755u);

  g_chmod(path.c_str(), 0751);
  ASSERT_TRUE(narrow_private_dir(path).ok());
  EXPECT_EQ(mode_of(path), 0700u);
}

TEST_F(PrivateDir, NarrowingAMissingDirectoryCreatesNothing) {
  const std::string path = root_ + "/missing";
  ASSERT_TRUE(narrow_private_dir(path).ok());
  EXPECT_FALSE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(PrivateDir, AFileInThePlaceOfTheDirectoryIsAnError) {
  const std::string path = root_ + "/file";
  ASSERT_TRUE(g_file_set_contents(path.c_str(), "x", 1, nullptr));
  g_chmod(path.c_str(), 0644);
  EXPECT_FALSE(make_private_dir(path).ok());
  EXPECT_FALSE(narrow_private_dir(path).ok());
  EXPECT_EQ(mode_of(path), 0644u);
}

}  // namespace
}  // namespace zm
