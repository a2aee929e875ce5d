/*
 * Exercises a table that keeps shared objects under numeric ids: add returns a rid, get looks it
 * up as a given type, and close ends the table's hold. Small resource types stand in for real
 * ones, two to provoke a mismatch of kinds and one to report its destruction. The tests cover
 * identity, refusals with their exact messages, ownership, and adds from several threads at once.
 */
#include "shell/bridge/resource_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace zm {
namespace {

struct Apple : Resource {
  // The static name can be read from the type alone, while kind() gives the name of an object seen
  // through its base. Both must agree, since a lookup of the wrong kind reports the actual and the
  // expected name.
  static constexpr std::string_view kKind = "apple";
  std::string_view kind() const override { return kKind; }
  int seeds = 0;
};

struct Pear : Resource {
  static constexpr std::string_view kKind = "pear";
  std::string_view kind() const override { return kKind; }
};

// Notes its own destruction, to see when the table lets go.
struct Tracked : Resource {
  static constexpr std::string_view kKind = "tracked";
  explicit Tracked(bool* gone) : gone(gone) {}
  ~Tracked() override { *gone = true; }
  std::string_view kind() const override { return kKind; }
  // Not owned. The flag must still exist when the object dies, because the destructor writes
  // through this pointer.
  bool* gone;
};

TEST(ResourceTable, GetReturnsTheSameObjectByRid) {
  ResourceTable table;
  auto apple = std::make_shared<Apple>();
  apple->seeds = 7;
  const uint32_t rid = table.add(apple);
  auto found = table.get<Apple>(rid);
  ASSERT_TRUE(found) << found.error().message;
  // Comparing addresses shows that the table returns the stored object itself and not a copy.
  EXPECT_EQ(found.value().get(), apple.get());
  EXPECT_EQ(found.value()->seeds, 7);
}

TEST(ResourceTable, RidsAreNonZeroAndDistinct) {
  ResourceTable table;
  const uint32_t first = table.add(std::make_shared<Apple>());
  const uint32_t second = table.add(std::make_shared<Pear>());
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  // A closed rid is not handed out again.
  ASSERT_TRUE(table.close(first));
  EXPECT_NE(table.add(std::make_shared<Apple>()), first);
}

TEST(ResourceTable, Refusals) {
  ResourceTable table;
  const uint32_t pear = table.add(std::make_shared<Pear>());
  const uint32_t closed = table.add(std::make_shared<Apple>());
  ASSERT_TRUE(table.close(closed));

  struct Case {
    const char* name;
    uint32_t rid;
    std::string message;
  };
  // A closed rid is answered exactly like one that was never issued, while a live rid of another
  // kind gets a message naming both kinds.
  const Case cases[] = {
      {"never issued", 999, "resource id 999 not found"},
      {"zero", 0, "resource id 0 not found"},
      {"closed", closed, "resource id " + std::to_string(closed) + " not found"},
      {"other kind", pear,
       "resource id " + std::to_string(pear) + " is of kind `pear`, expected `apple`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = table.get<Apple>(c.rid);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message, c.message);
  }
  // Closing twice is an error and not a silent success.
  auto again = table.close(closed);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "resource id " + std::to_string(closed) + " not found");
}

TEST(ResourceTable, CloseDropsOnlyTheTablesHold) {
  ResourceTable table;
  bool gone = false;
  auto held = std::make_shared<Tracked>(&gone);
  // Passing held by copy leaves two owners, the table and this test, so close alone must not
  // destroy the object.
  const uint32_t rid = table.add(held);
  ASSERT_TRUE(table.close(rid));
  EXPECT_FALSE(gone) << "another holder still has it";
  EXPECT_EQ(table.size(), 0u);
  held.reset();
  EXPECT_TRUE(gone);

  bool alone_gone = false;
  // Here the table is the only owner, so close must destroy the object at once.
  const uint32_t alone = table.add(std::make_shared<Tracked>(&alone_gone));
  EXPECT_FALSE(alone_gone);
  ASSERT_TRUE(table.close(alone));
  EXPECT_TRUE(alone_gone);
}

TEST(ResourceTable, ConcurrentAddsGetDistinctRids) {
  ResourceTable table;
  constexpr int kThreads = 4, kEach = 500;
  // Sized before any thread starts, so each thread appends only to its own list and needs no lock
  // for it. The loop variable t is captured by value because it changes while threads are running.
  std::vector<std::vector<uint32_t>> rids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const uint32_t rid = table.add(std::make_shared<Apple>());
        rids[t].push_back(rid);
        // Odd steps close their rid again, which mixes removals with the adds and leaves 250 of
        // each thread's 500 entries.
        if (i % 2) EXPECT_TRUE(table.close(rid));
      }
    });
  for (auto& thread : threads) thread.join();
  std::set<uint32_t> all;
  for (const auto& list : rids) all.insert(list.begin(), list.end());
  // A set drops duplicates, so 4 * 500 = 2000 members means that no rid was handed out twice, even
  // after closes. Half of them, 1000, are still in the table.
  EXPECT_EQ(all.size(), size_t(kThreads * kEach));
  EXPECT_EQ(table.size(), size_t(kThreads * kEach / 2));
}

}  // namespace
}  // namespace zm
