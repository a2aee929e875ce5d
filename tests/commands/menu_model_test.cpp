/*
 * Exercises the menu tree: building it from JSON descriptors, editing it, searching it and
 * describing it as JSON again. A builder turns a descriptor into linked nodes, and after commit
 * each node can be fetched from the resource table by its rid, which later descriptors may use to
 * refer to it. The functions in the menu namespace then read or change nodes in place and answer
 * with an error when the node's kind does not allow the call. Refused builds and edits must leave
 * the table and the tree as they were.
 */
#include "shell/commands/menu_model.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zm {
namespace {

using nlohmann::json;

// Each test gets a fresh table and id counter. Both outlive the builders, which are made anew for
// each call, so a node from one build can be referenced in the next and generated ids do not start
// over.
class MenuModel : public ::testing::Test {
 protected:
  // Records a failure and returns null when the descriptor is refused. It uses EXPECT because
  // ASSERT does not compile in a function that returns a value.
  std::shared_ptr<MenuNode> build(const json& descriptor) {
    menu::Builder builder(table_, ids_);
    auto node = builder.build(descriptor);
    // The streamed message is evaluated only on failure, so error() is not called on a successful
    // result.
    EXPECT_TRUE(node) << node.error().message;
    if (!node) return nullptr;
    builder.commit();
    return node.value();
  }

  // Returns the error text, or "accepted", so that a descriptor wrongly let through shows up as a
  // plain string mismatch in the table of cases.
  std::string refusal(const json& descriptor) {
    menu::Builder builder(table_, ids_);
    auto node = builder.build(descriptor);
    if (node) return "accepted";
    builder.commit();  // nothing may be left to commit
    return node.error().message;
  }

  std::shared_ptr<MenuNode> item(const char* text) {
    return build({{"kind", "MenuItem"}, {"text", text}});
  }

  ResourceTable table_;
  std::atomic<uint64_t> ids_{0};
};

TEST_F(MenuModel, BuildGivesEveryNewNodeAnRid) {
  auto menu = build({{"kind", "Menu"},
                     {"items",
                      {{{"kind", "Submenu"},
                        {"text", "File"},
                        {"items", {{{"kind", "MenuItem"}, {"id", "open"}, {"text", "Open"}, {"accelerator", "Ctrl+O"}},
                                   {{"kind", "Predefined"}, {"item", "Separator"}},
                                   {{"kind", "Check"}, {"text", "Autosave"}, {"checked", true}}}}}}}});
  ASSERT_TRUE(menu);
  // The menu, the File submenu and its three entries make five; a separator is a node with its own
  // rid too.
  EXPECT_EQ(table_.size(), 5u);
  ASSERT_EQ(menu->items.size(), 1u);
  const auto& file = menu->items[0];
  ASSERT_EQ(file->items.size(), 3u);
  for (const auto& node : {menu, file, file->items[0], file->items[1], file->items[2]}) {
    auto found = table_.get<MenuNode>(node->rid);
    ASSERT_TRUE(found) << node->id;
    // Compares pointers: the table must hold the very node that sits in the tree, not a copy.
    EXPECT_EQ(found.value(), node);
  }
  EXPECT_EQ(file->items[0]->id, "open");
  // The toolkit form puts modifiers in angle brackets and the letter in lower case, so Ctrl+O
  // becomes <Control>o.
  EXPECT_EQ(file->items[0]->toolkit_accelerator, "<Control>o");
  EXPECT_TRUE(file->items[2]->checked);
  // Neither descriptor gives an id, so both ids come from the builder.
  EXPECT_NE(menu->id, file->id) << "generated ids differ";
}

TEST_F(MenuModel, RefusedDescriptorsLeaveNoResources) {
  // One RGBA pixel takes 4 bytes. The image is added before the size is taken, so it counts in
  // `before` and gives the wrong-kind reference a real rid to hit.
  const uint32_t image = table_.add(ImageResource::create(std::vector<uint8_t>(4), 1, 1).value());
  const size_t before = table_.size();
  json deep = {{"kind", "MenuItem"}, {"text", "leaf"}};
  // Wraps the leaf from the inside out: each pass makes the tree so far the single item of a new
  // submenu. That gives kMaxDepth + 2 submenus around one item.
  for (int i = 0; i < menu::kMaxDepth + 2; ++i) deep = {{"kind", "Submenu"}, {"items", {deep}}};

  struct Case {
    const char* name;
    json descriptor;
    std::string message;
  };
  // In the bad nested accelerator case the first item is valid and the second is not, so a sibling
  // already built must leave no trace either. The reference of 2^33 would become 0 if it were cut
  // to 32 bits instead of refused.
  const Case cases[] = {
      {"unknown kind", {{"kind", "Radio"}}, "unknown menu item kind: Radio"},
      {"no kind", {{"text", "x"}}, "a menu item must be a resource id or an object with a `kind`"},
      {"bad nested accelerator",
       {{"kind", "Menu"}, {"items", {{{"kind", "MenuItem"}}, {{"kind", "MenuItem"}, {"accelerator", "Ctrl+"}}}}},
       "invalid accelerator: \"Ctrl+\""},
      {"text not a string", {{"kind", "MenuItem"}, {"text", 5}}, "`text` must be a string"},
      {"checked not a bool", {{"kind", "Check"}, {"checked", "yes"}}, "`checked` must be a boolean"},
      {"predefined without item", {{"kind", "Predefined"}}, "a predefined menu item needs `item`"},
      {"unknown predefined", {{"kind", "Predefined"}, {"item", "Teleport"}},
       "unknown predefined menu item: Teleport"},
      {"icon rid of another kind", {{"kind", "Icon"}, {"icon", 999}}, "resource id 999 not found"},
      {"menu inside a menu", {{"kind", "Menu"}, {"items", {{{"kind", "Menu"}}}}},
       "a menu cannot be an item of another menu; use a submenu"},
      {"reference to an image", {{"kind", "Menu"}, {"items", {image}}},
       "resource id " + std::to_string(image) + " is of kind `image`, expected `menu or menu item`"},
      {"fractional reference", {{"kind", "Menu"}, {"items", {1.5}}}, "a menu item reference must be a resource id"},
      {"negative reference", {{"kind", "Menu"}, {"items", {-1}}}, "a menu item reference must be a resource id"},
      {"reference beyond 32 bits", {{"kind", "Menu"}, {"items", {{{"rid", uint64_t(1) << 33}}}}},
       "a menu item reference must be a resource id"},
      {"too deep", deep, "menu is nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.descriptor), c.message);
    // `before` stays fixed over the loop, so a resource left behind by one case makes the later
    // ones fail as well; look at the first failing case.
    EXPECT_EQ(table_.size(), before);
  }
}

TEST_F(MenuModel, ReferencesShareTheExistingNode) {
  auto shared = item("Shared");
  // A reference can be a bare rid, as here, or an object with a `rid` key, as in the next line.
  // Both resolve to the node already in the table.
  auto a = build({{"kind", "Menu"}, {"items", {shared->rid}}});
  auto b = build({{"kind", "Submenu"}, {"items", {{{"rid", shared->rid}}}}});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->items.at(0), shared);
  EXPECT_EQ(b->items.at(0), shared);
  ASSERT_TRUE(menu::set_text(*shared, "Renamed"));
  EXPECT_EQ(a->items[0]->text, "Renamed") << "one node, seen from both menus";
}

TEST_F(MenuModel, PredefinedItems) {
  auto copy = build({{"kind", "Predefined"}, {"item", "Copy"}});
  EXPECT_EQ(copy->text, "Copy");
  EXPECT_EQ(copy->toolkit_accelerator, "<Control>c");
  // `accelerator` holds what the descriptor asked for, while `toolkit_accelerator` holds what
  // takes effect, here the default for Copy.
  EXPECT_EQ(copy->accelerator, "") << "the default is the shell's, not the page's";

  // A predefined item can also be an object whose one key names it and whose value carries its
  // details.
  auto about = build({{"kind", "Predefined"}, {"item", {{"About", {{"version", "9"}}}}}, {"text", "Über"}});
  EXPECT_EQ(about->predefined, PredefinedItem::About);
  EXPECT_EQ(about->text, "Über") << "a text of the page's own wins";

  // An accelerator in the descriptor takes effect in the toolkit form, and a function key keeps
  // its capital: Alt+F4 becomes <Alt>F4.
  auto quit = build({{"kind", "Predefined"}, {"item", "Quit"}, {"accelerator", "Alt+F4"}});
  EXPECT_EQ(quit->toolkit_accelerator, "<Alt>F4");
}

TEST_F(MenuModel, InsertRemoveAndPositions) {
  auto menu = build({{"kind", "Menu"}});
  auto a = item("a"), b = item("b"), c = item("c"), d = item("d");
  ASSERT_TRUE(menu::append(*menu, {a, b}));
  ASSERT_TRUE(menu::prepend(*menu, {c}));
  // The list goes from ab to cab, so 3 equals its size. Inserting there is allowed and gives cabd.
  ASSERT_TRUE(menu::insert(*menu, 3, {d}));  // at the end
  auto texts = [&] {
    std::string out;
    for (const auto& node : menu->items) out += node->text;
    return out;
  };
  EXPECT_EQ(texts(), "cabd");

  auto removed = menu::remove_at(*menu, 1);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed.value(), a);
  // Takes the node itself rather than a position. With a gone from index 1 and d from the end, cb
  // is left.
  ASSERT_TRUE(menu::remove(*menu, *d));
  EXPECT_EQ(texts(), "cb");

  struct Case {
    const char* name;
    Result<void> result;
    std::string message;
  };
  auto sub = build({{"kind", "Submenu"}, {"text", "sub"}});
  auto inner = build({{"kind", "Submenu"}, {"text", "inner"}});
  // Sets up the cycle case: inner now sits in sub, so putting sub into inner would close a loop.
  // Shared pointers in a loop are never freed, and a recursive walk over it would not end.
  ASSERT_TRUE(menu::append(*sub, {inner}));
  // The calls run while this table is initialised, in the order written and before the loop checks
  // any of them. They all work on the same nodes, so an edit wrongly accepted would also change
  // what later cases see.
  const Case cases[] = {
      {"past the end", menu::insert(*menu, 3, {a}), "position 3 is out of range: the menu has 2 items"},
      {"into an item", menu::append(*a, {b}), "a menu item cannot hold items"},
      {"into an icon item", menu::append(*build({{"kind", "Icon"}}), {b}), "an icon menu item cannot hold items"},
      {"a menu as item", menu::append(*sub, {menu}), "a menu cannot be an item of another menu; use a submenu"},
      {"itself", menu::append(*sub, {sub}), "a menu cannot contain itself"},
      {"a cycle through a child", menu::append(*inner, {sub}), "a menu cannot contain itself"},
      {"remove an absent item", menu::remove(*menu, *d), "item not found in the menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result);
    EXPECT_EQ(c.result.error().message, c.message);
  }
  // Position 2 equals the size. It would do for an insert, but a removal needs an existing item,
  // so the last valid index here is 1.
  auto beyond = menu::remove_at(*menu, 2);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().message, "position 2 is out of range: the menu has 2 items");
  EXPECT_EQ(texts(), "cb") << "refused edits change nothing";
}

// The search returns the node in the tree itself, found at whatever depth, and a miss gives null
// rather than an error.
TEST_F(MenuModel, FindByIdSearchesSubmenus) {
  auto menu = build({{"kind", "Menu"},
                     {"items",
                      {{{"kind", "MenuItem"}, {"id", "top"}},
                       {{"kind", "Submenu"},
                        {"id", "sub"},
                        {"items", {{{"kind", "Check"}, {"id", "deep"}}}}}}}});
  EXPECT_EQ(menu::find_by_id(*menu, "deep"), menu->items[1]->items[0]);
  EXPECT_EQ(menu::find_by_id(*menu, "sub"), menu->items[1]);
  EXPECT_EQ(menu::find_by_id(*menu, "nope"), nullptr);
  EXPECT_EQ(menu::find_by_id(*menu->items[1], "top"), nullptr) << "only below the container";
}

TEST_F(MenuModel, Describe) {
  auto check = build({{"kind", "Check"}, {"id", "wrap"}, {"text", "Wrap"}, {"accelerator", "Alt+Z"}});
  // The accelerator is reported in the form the descriptor used, Alt+Z, and not in the toolkit's.
  // The defaults show too: an item starts enabled and unchecked.
  EXPECT_EQ(menu::describe(*check), json({{"rid", check->rid},
                                          {"id", "wrap"},
                                          {"kind", "Check"},
                                          {"text", "Wrap"},
                                          {"enabled", true},
                                          {"checked", false},
                                          {"accelerator", "Alt+Z"}}));
  auto menu = build({{"kind", "Menu"}, {"id", "m"}});
  // The comparison is exact, so a menu must leave out the keys for text, enabled and accelerator,
  // which do not apply to it.
  EXPECT_EQ(menu::describe(*menu), json({{"rid", menu->rid}, {"id", "m"}, {"kind", "Menu"}}));
  auto sep = build({{"kind", "Predefined"}, {"item", "Separator"}});
  EXPECT_EQ(menu::describe(*sep)["item"], "Separator");
  EXPECT_TRUE(menu::describe(*sep)["accelerator"].is_null());
}

TEST_F(MenuModel, PropertiesByKind) {
  auto menu = build({{"kind", "Menu"}});
  auto plain = item("plain");
  auto check = build({{"kind", "Check"}});
  auto sub = build({{"kind", "Submenu"}});
  const uint32_t image_rid = table_.add(ImageResource::create(std::vector<uint8_t>(4), 1, 1).value());
  // The descriptor names the icon by rid, but the node holds the image itself; set_icon below
  // takes that pointer, and null clears the icon.
  auto image = table_.get<ImageResource>(image_rid).value();
  auto icon = build({{"kind", "Icon"}, {"icon", image_rid}});
  EXPECT_EQ(icon->icon, image);

  ASSERT_TRUE(menu::set_checked(*check, true));
  EXPECT_TRUE(menu::is_checked(*check).value());
  ASSERT_TRUE(menu::set_enabled(*sub, false));
  EXPECT_FALSE(menu::is_enabled(*sub).value());
  ASSERT_TRUE(menu::set_icon(*icon, nullptr));
  EXPECT_EQ(icon->icon, nullptr);
  ASSERT_TRUE(menu::set_accelerator(*plain, "Ctrl+P"));
  // The key must be parsed before anything is stored, or the refusal would lose the accelerator
  // set just above.
  ASSERT_FALSE(menu::set_accelerator(*plain, "Ctrl+Nope"));
  EXPECT_EQ(plain->toolkit_accelerator, "<Control>p") << "a refused accelerator keeps the old one";
  // An empty string is a valid request that clears the accelerator, unlike "Ctrl+" in a
  // descriptor, which is refused.
  ASSERT_TRUE(menu::set_accelerator(*plain, ""));
  EXPECT_EQ(plain->toolkit_accelerator, "");

  struct Case {
    const char* name;
    std::string message;  // what the call answered
    std::string expected;
  };
  // The calls return results of different types. Turning each into its message, or "accepted",
  // lets one table hold them all.
  auto message = [](const auto& result) { return result ? std::string("accepted") : result.error().message; };
  const Case cases[] = {
      {"text of a menu", message(menu::text(*menu)), "a menu has no text"},
      {"set text of a menu", message(menu::set_text(*menu, "x")), "a menu has no text"},
      {"enable a menu", message(menu::set_enabled(*menu, true)), "a menu cannot be enabled or disabled"},
      {"check a plain item", message(menu::set_checked(*plain, true)), "a menu item cannot be checked"},
      {"is a submenu checked", message(menu::is_checked(*sub)), "a submenu cannot be checked"},
      {"icon on a check item", message(menu::set_icon(*check, image)), "a check menu item has no icon"},
      {"accelerator on a submenu", message(menu::set_accelerator(*sub, "Ctrl+S")), "a submenu has no accelerator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message, c.expected);
  }
}

TEST_F(MenuModel, DefaultMenu) {
  menu::Builder builder(table_, ids_);
  auto menu = builder.build_default("Zelvo Meridan");
  builder.commit();
  std::vector<std::string> titles;
  for (const auto& sub : menu->items) {
    EXPECT_EQ(sub->menu_kind(), MenuKind::Submenu);
    titles.push_back(sub->text);
    for (const auto& entry : sub->items) EXPECT_EQ(entry->menu_kind(), MenuKind::Predefined);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Window", "Help"}));
  // The application name passed to build_default ends up in the About entry, the first one of the
  // last submenu.
  EXPECT_EQ(menu->items.back()->items.at(0)->text, "About Zelvo Meridan");
  EXPECT_NE(menu->rid, 0u);
  // Looks up the fifth Edit entry by its generated id from the top. An equal id on an earlier node
  // could make the search return that node instead of Copy.
  EXPECT_EQ(menu::find_by_id(*menu, menu->items[1]->items[4]->id)->predefined, PredefinedItem::Copy);
}

}  // namespace
}  // namespace zm
