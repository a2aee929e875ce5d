#include "shell/window/storage_room.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace zm {
namespace {

TEST(StorageRoomTest, TellsTheMostPressingTroubleFirst) {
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
  struct Case {
    const char* name;
    std::optional<std::uint64_t> free;
    const CookieStoreChoice& cookies;
    StorageTrouble expected;
  };
  const Case cases[] = {
      {"room and a sound store", 1ull << 30, fine, StorageTrouble::NoTrouble},
      {"room unknown", std::nullopt, fine, StorageTrouble::NoTrouble},
      {"exactly the limit", kLowRoomBytes, fine, StorageTrouble::NoTrouble},
      {"a byte below it", kLowRoomBytes - 1, fine, StorageTrouble::DiskFull},
      {"nothing free", 0, fine, StorageTrouble::DiskFull},
      {"full disk and a carry that failed", 0, not_carried, StorageTrouble::DiskFull},
      {"a carry that failed", 1ull << 30, not_carried, StorageTrouble::CookiesNotCarried},
      {"a damaged database", 1ull << 30, damaged, StorageTrouble::CookiesDamaged},
      // Not the disk's fault: no line that asks for room.
      {"another start was carrying", 1ull << 30, busy, StorageTrouble::CookiesBusy},
      {"a database that cannot be opened", 1ull << 30, unopenable, StorageTrouble::CookiesUnopenable},
      // Nothing could be read, so nothing was lost: no line for it.
      {"an old file that was not read", 1ull << 30, unreadable, StorageTrouble::NoTrouble},
  };
  for (const Case& c : cases) EXPECT_EQ(storage_trouble(c.free, c.cookies), c.expected) << c.name;
}

TEST(StorageRoomTest, ReadsTheRoomOfARealDirectory) {
  testing::TempDir dir;
  const auto room = free_bytes(dir.path());
  ASSERT_TRUE(room.has_value());
  EXPECT_GT(*room, 0u);
  EXPECT_FALSE(free_bytes(dir.path() + "/missing").has_value());
}

}  // namespace
}  // namespace zm
