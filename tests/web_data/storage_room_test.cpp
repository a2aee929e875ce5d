/*
 * Checks which trouble a cookie store choice leads to, when free space counts as low, and how that
 * space is read from a directory. The first two tests run tables of named rows through
 * storage_trouble and room_is_low and print the row's name on a failure. The last one asks the
 * real file system through free_bytes.
 */
#include "shell/window/storage_room.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace zm {
namespace {

TEST(StorageRoomTest, TellsTheSignInsTrouble) {
  // A choice left at its defaults must count as sound; the others below change one field each, so
  // a row shows the effect of that field alone.
  CookieStoreChoice fine;
  CookieStoreChoice damaged;
  damaged.database = CookieDatabaseState::Damaged;
  CookieStoreChoice not_carried;
  not_carried.carry = CookieCarry::NotWritten;
  CookieStoreChoice unreadable;
  unreadable.carry = CookieCarry::Unreadable;
  CookieStoreChoice busy;
  busy.carry = CookieCarry::Busy;
  CookieStoreChoice unopenable;
  unopenable.database = CookieDatabaseState::Unopenable;
  CookieStoreChoice unwritable;
  unwritable.database = CookieDatabaseState::Unwritable;
  struct Case {
    const char* name;
    // Refers to a local above, which has to outlive the table.
    const CookieStoreChoice& cookies;
    StorageTrouble expected;
  };
  const Case cases[] = {
      {"a sound store", fine, StorageTrouble::NoTrouble},
      {"a carry that failed", not_carried, StorageTrouble::CookiesNotCarried},
      {"a damaged database", damaged, StorageTrouble::CookiesDamaged},
      // Not the disk's fault: no line that asks for room.
      {"another start was carrying", busy, StorageTrouble::CookiesBusy},
      {"a database that cannot be opened", unopenable, StorageTrouble::CookiesUnopenable},
      {"a database that takes no change", unwritable, StorageTrouble::CookiesUnwritable},
      // Nothing could be read, so nothing was lost: no line for it.
      {"an old file that was not read", unreadable, StorageTrouble::NoTrouble},
  };
  for (const Case& c : cases) EXPECT_EQ(storage_trouble(c.cookies), c.expected) << c.name;
}

TEST(StorageRoomTest, RoomIsLowBelowTheLimit) {
  struct Case {
    const char* name;
    // An empty value means the room could not be read, which must not count as low.
    std::optional<std::uint64_t> free;
    bool low;
  };
  const Case cases[] = {
      {"room", 1ull << 30, false},
      {"room unknown", std::nullopt, false},
      {"exactly the limit", kLowRoomBytes, false},
      {"a byte below it", kLowRoomBytes - 1, true},
      {"nothing free", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(room_is_low(c.free), c.low) << c.name;
}

TEST(StorageRoomTest, ReadsTheRoomOfARealDirectory) {
  testing::TempDir dir;
  const auto room = free_bytes(dir.path());
  ASSERT_TRUE(room.has_value());
  EXPECT_GT(*room, 0u);
  // A missing path must give no value rather than 0, since room_is_low takes 0 for a full disk.
  EXPECT_FALSE(free_bytes(dir.path() + "/missing").has_value());
}

}  // namespace
}  // namespace zm
