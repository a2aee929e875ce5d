/*
 * Turns JSON descriptors into a tree of MenuNode objects, and edits, searches and describes that
 * tree. Builder does the construction: item resolves a reference or hands a descriptor to make,
 * and make calls item again for the children. New nodes wait in made_ with rid 0 until commit adds
 * them to the resource table, while a failed build empties that list. The free functions then work
 * directly on the nodes, and the edits check their arguments first, so an error leaves the
 * container as it was.
 */
#include "shell/commands/menu_model.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/try.h"
#include "shell/commands/accelerator.h"

namespace zm {

namespace {

// Deeper trees are refused when built, and every walk of a tree stops at
// menu::kMaxDepth: a page can still chain submenus deeper one append at a
// time, and must not be able to make the shell recurse without bound.
using menu::kMaxDepth;

struct PredefinedInfo {
  PredefinedItem item;
  std::string_view name;
  std::string_view text;
  std::string_view accelerator;
};

// The rows must stay in the order of the PredefinedItem enumerators, because info uses the
// enumerator's value as the index: Copy is 1 and has row 1. A new enumerator needs its row at the
// same place, or lookups return a neighbour's data.
constexpr std::array<PredefinedInfo, 18> kPredefined = {{
    {PredefinedItem::Separator, "Separator", "", ""},
    {PredefinedItem::Copy, "Copy", "Copy", "<Control>c"},
    {PredefinedItem::Cut, "Cut", "Cut", "<Control>x"},
    {PredefinedItem::Paste, "Paste", "Paste", "<Control>v"},
    {PredefinedItem::SelectAll, "SelectAll", "Select All", "<Control>a"},
    {PredefinedItem::Undo, "Undo", "Undo", "<Control>z"},
    {PredefinedItem::Redo, "Redo", "Redo", "<Control><Shift>z"},
    {PredefinedItem::Minimize, "Minimize", "Minimize", ""},
    {PredefinedItem::Maximize, "Maximize", "Maximize", ""},
    {PredefinedItem::Fullscreen, "Fullscreen", "Toggle Full Screen", "F11"},
    {PredefinedItem::Hide, "Hide", "Hide", ""},
    {PredefinedItem::HideOthers, "HideOthers", "Hide Others", ""},
    {PredefinedItem::ShowAll, "ShowAll", "Show All", ""},
    {PredefinedItem::CloseWindow, "CloseWindow", "Close Window", "<Control>w"},
    {PredefinedItem::Quit, "Quit", "Quit", "<Control>q"},
    {PredefinedItem::About, "About", "About", ""},
    {PredefinedItem::Services, "Services", "Services", ""},
    {PredefinedItem::BringAllToFront, "BringAllToFront", "Bring All to Front", ""},
}};

const PredefinedInfo& info(PredefinedItem item) {
  return kPredefined[static_cast<size_t>(item)];
}

// Names used by pages, searched in both directions by kind_from_name and kind_name. They are
// separate from the lower-case nouns of MenuNode::kind, which go into error messages.
constexpr std::pair<MenuKind, std::string_view> kKindNames[] = {
    {MenuKind::Menu, "Menu"},   {MenuKind::Submenu, "Submenu"},
    {MenuKind::MenuItem, "MenuItem"}, {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},   {MenuKind::Predefined, "Predefined"},
};

// "a menu item", "an icon menu item": for messages.
std::string with_article(const MenuNode& node) {
  // Testing for 'i' is enough because "icon menu item" is the only noun from kind() that starts
  // with a vowel.
  std::string_view noun = node.kind();
  return (noun.front() == 'i' ? "an " : "a ") + std::string(noun);
}

// Looks for a node by address, not by id, in everything below the container. The container itself
// is not compared, which is why insert tests that case separately.
bool contains(const MenuNode& container, const MenuNode* wanted, int depth = 0) {
  if (depth > kMaxDepth) return false;
  for (const auto& item : container.items) {
    if (item.get() == wanted) return true;
    if (contains(*item, wanted, depth + 1)) return true;
  }
  return false;
}

// Used by make, describe and set_accelerator, so that the three agree on which kinds can have an
// accelerator.
bool takes_accelerator(const MenuNode& node) {
  switch (node.menu_kind()) {
    case MenuKind::MenuItem:
    case MenuKind::Check:
    case MenuKind::Icon:
    case MenuKind::Predefined: return true;
    default: return false;
  }
}

// An rid as JSON: any integer in the 32-bit unsigned range, whether the
// parser stored it signed or unsigned.
std::optional<uint32_t> as_rid(const nlohmann::json& value) {
  // The unsigned test comes first because is_number_integer is also true for unsigned values, and
  // a huge one read as int64_t could turn negative. 4294967295 is accepted; 4294967296, -1 and 3.0
  // give nullopt.
  if (value.is_number_unsigned()) {
    const auto n = value.get<uint64_t>();
    return n <= UINT32_MAX ? std::optional(uint32_t(n)) : std::nullopt;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<int64_t>();
    return n >= 0 && n <= int64_t(UINT32_MAX) ? std::optional(uint32_t(n)) : std::nullopt;
  }
  return std::nullopt;
}

Error wrong_type(const char* key, const char* expected) {
  return Error{std::string("`") + key + "` must be " + expected};
}

}  // namespace

std::string_view MenuNode::kind() const {
  switch (kind_) {
    case MenuKind::Menu: return "menu";
    case MenuKind::Submenu: return "submenu";
    case MenuKind::MenuItem: return "menu item";
    case MenuKind::Check: return "check menu item";
    case MenuKind::Icon: return "icon menu item";
    case MenuKind::Predefined: return "predefined menu item";
  }
  // Reached only if kind_ holds a value outside the enumeration. The switch has no default, so a
  // compiler can warn when a new kind lacks a case.
  return "menu item";
}

namespace menu {

std::optional<MenuKind> kind_from_name(std::string_view name) {
  for (auto [kind, known] : kKindNames)
    if (name == known) return kind;
  return std::nullopt;
}

// A kind missing from kKindNames comes back as "MenuItem", so a new kind must be added there or
// describe will report the wrong one.
std::string_view kind_name(MenuKind kind) {
  for (auto [known, name] : kKindNames)
    if (kind == known) return name;
  return "MenuItem";
}

Result<PredefinedItem> predefined_from_json(const nlohmann::json& value) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1) {
    name = value.begin().key();  // the value carries options the shell does not use
  } else {
    return Error{"`item` must name a predefined menu item"};
  }
  // The match is exact and case-sensitive: "Copy" is found, "copy" is refused.
  for (const PredefinedInfo& entry : kPredefined)
    if (entry.name == name) return entry.item;
  return Error{"unknown predefined menu item: " + name};
}

std::string_view predefined_name(PredefinedItem item) { return info(item).name; }
std::string_view predefined_text(PredefinedItem item) { return info(item).text; }
std::string_view predefined_accelerator(PredefinedItem item) { return info(item).accelerator; }

// Records the node in made_ before its options have been checked, and gives it an id such as
// "zm-menu-7". The counter lives outside the Builder, so numbering continues across builders that
// share it, and numbers spent on refused descriptors are not reused.
std::shared_ptr<MenuNode> Builder::fresh(MenuKind kind) {
  auto node = std::make_shared<MenuNode>(kind);
  node->id = "zm-menu-" + std::to_string(++id_counter_);
  made_.push_back(node);
  return node;
}

Result<std::shared_ptr<MenuNode>> Builder::build(const nlohmann::json& descriptor) {
  auto node = item(descriptor, 0);
  // The whole list is emptied, so a failure also forgets nodes of earlier successful builds that
  // were not yet committed; those would keep rid 0.
  if (!node) made_.clear();
  return node;
}

Result<std::shared_ptr<MenuNode>> Builder::build(MenuKind kind, const nlohmann::json& options) {
  auto node = make(kind, options, 0);
  if (!node) made_.clear();
  return node;
}

Result<std::vector<std::shared_ptr<MenuNode>>> Builder::build_items(const nlohmann::json& list) {
  if (!list.is_array()) return Error{"`items` must be an array"};
  std::vector<std::shared_ptr<MenuNode>> items;
  for (const auto& entry : list) {
    // Starts at depth 1 because the entries will sit below a container, just as make passes depth
    // + 1 for its own children.
    auto node = item(entry, 1);
    if (!node) {
      made_.clear();
      return node.error();
    }
    items.push_back(std::move(node).value());
  }
  return items;
}

Result<std::shared_ptr<MenuNode>> Builder::item(const nlohmann::json& entry, int depth) {
  // An object with both `kind` and `rid` counts as a descriptor, and its `rid` is not read. Any
  // number counts as a reference, so 2.5 or -1 gets the message about resource ids.
  const bool reference = entry.is_number() ||
                         (entry.is_object() && !entry.contains("kind") && entry.contains("rid"));
  if (reference) {
    auto rid = as_rid(entry.is_object() ? entry["rid"] : entry);
    if (!rid) return Error{"a menu item reference must be a resource id"};
    // A referenced node is not put into made_, so commit does not add it to the table again.
    return ZM_TRY(table_.get<MenuNode>(*rid));
  }
  if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string())
    return Error{"a menu item must be a resource id or an object with a `kind`"};
  auto kind = kind_from_name(entry["kind"].get_ref<const std::string&>());
  if (!kind) return Error{"unknown menu item kind: " + entry["kind"].get<std::string>()};
  return make(*kind, entry, depth);
}

// Returns at the first bad option. By then the node and any children already built are in made_,
// and the public build functions clear them. Options that do not apply to the kind are ignored,
// for example `checked` on a MenuItem.
Result<std::shared_ptr<MenuNode>> Builder::make(MenuKind kind, const nlohmann::json& options,
                                                int depth) {
  // The outermost node has depth 0, so with a limit of 16 a node at depth 16 is still built and
  // one at 17 is refused.
  if (depth > kMaxDepth) return Error{"menu is nested too deeply"};
  if (!options.is_null() && !options.is_object()) return Error{"menu options must be an object"};
  const nlohmann::json none = nlohmann::json::object();
  const nlohmann::json& o = options.is_null() ? none : options;
  // Treats an explicit null like a missing key, so {"text": null} leaves the default text in
  // place.
  auto get = [&](const char* key) -> const nlohmann::json* {
    auto it = o.find(key);
    return it == o.end() || it->is_null() ? nullptr : &*it;
  };

  auto node = fresh(kind);
  if (auto* id = get("id")) {
    if (!id->is_string()) return wrong_type("id", "a string");
    node->id = id->get<std::string>();
  }
  // The defaults go in before the general options are read, so that the page's own `text` or
  // `accelerator` replaces them. Only toolkit_accelerator receives the default; accelerator stays
  // empty, so describe reports null until the page sets one.
  if (kind == MenuKind::Predefined) {
    auto* name = get("item");
    if (!name) return Error{"a predefined menu item needs `item`"};
    node->predefined = ZM_TRY(predefined_from_json(*name));
    node->text = std::string(predefined_text(node->predefined));
    node->toolkit_accelerator = std::string(predefined_accelerator(node->predefined));
  }
  if (kind != MenuKind::Menu) {
    if (auto* text = get("text")) {
      if (!text->is_string()) return wrong_type("text", "a string");
      node->text = text->get<std::string>();
    }
    if (auto* enabled = get("enabled")) {
      if (!enabled->is_boolean()) return wrong_type("enabled", "a boolean");
      node->enabled = enabled->get<bool>();
    }
  }
  if (kind == MenuKind::Check) {
    if (auto* checked = get("checked")) {
      if (!checked->is_boolean()) return wrong_type("checked", "a boolean");
      node->checked = checked->get<bool>();
    }
  }
  if (takes_accelerator(*node)) {
    if (auto* accelerator = get("accelerator")) {
      if (!accelerator->is_string()) return wrong_type("accelerator", "a string");
      // An empty string removes the default accelerator of a predefined item, unlike null, which
      // keeps it.
      if (auto ok = set_accelerator(*node, accelerator->get_ref<const std::string&>()); !ok)
        return ok.error();
    }
  }
  if (kind == MenuKind::Icon) {
    if (auto* icon = get("icon")) {
      auto rid = as_rid(*icon);
      if (!rid) return wrong_type("icon", "an image resource id");
      node->icon = ZM_TRY(table_.get<ImageResource>(*rid));
    }
  }
  if (node->holds_items()) {
    if (auto* list = get("items")) {
      if (!list->is_array()) return wrong_type("items", "an array");
      std::vector<std::shared_ptr<MenuNode>> items;
      for (const auto& entry : *list) {
        items.push_back(ZM_TRY(item(entry, depth + 1)));
      }
      // Using append instead of assigning the vector applies the checks of insert, which is where
      // a Menu given as a child is refused.
      ZM_TRY(append(*node, items));
    }
  }
  return node;
}

// Fills the items vectors directly, since newly made nodes cannot form a cycle. The nodes come
// from fresh, so commit must follow before they have rids. CloseWindow under File and under Window
// are two separate nodes with their own ids.
std::shared_ptr<MenuNode> Builder::build_default(std::string_view app_name) {
  auto predefined = [&](PredefinedItem item) {
    auto node = fresh(MenuKind::Predefined);
    node->predefined = item;
    node->text = std::string(predefined_text(item));
    node->toolkit_accelerator = std::string(predefined_accelerator(item));
    return node;
  };
  auto submenu = [&](std::string text, std::initializer_list<PredefinedItem> items) {
    auto node = fresh(MenuKind::Submenu);
    node->text = std::move(text);
    for (PredefinedItem item : items) node->items.push_back(predefined(item));
    return node;
  };
  using P = PredefinedItem;
  auto menu = fresh(MenuKind::Menu);
  menu->items = {
      submenu("File", {P::CloseWindow, P::Quit}),
      submenu("Edit", {P::Undo, P::Redo, P::Separator, P::Cut, P::Copy, P::Paste, P::Separator,
                       P::SelectAll}),
      submenu("View", {P::Fullscreen}),
      submenu("Window", {P::Minimize, P::Maximize, P::Separator, P::CloseWindow}),
      submenu("Help", {P::About}),
  };
  // Relies on Help being the last submenu and About its first item; reordering the list would
  // rename another entry. With app_name "Notes" the text becomes "About Notes".
  menu->items.back()->items.front()->text = "About " + std::string(app_name);
  return menu;
}

void Builder::commit() {
  // The rid is written back into the node because describe reads it from there. Clearing the list
  // afterwards keeps a second commit from adding the same nodes again.
  for (auto& node : made_) node->rid = table_.add(node);
  made_.clear();
}

Result<void> insert(MenuNode& container, size_t position,
                    const std::vector<std::shared_ptr<MenuNode>>& items) {
  if (!container.holds_items()) return Error{with_article(container) + " cannot hold items"};
  // The item count itself is a valid position and means the end: with 3 items, 0 to 3 are
  // accepted.
  if (position > container.items.size())
    return Error{"position " + std::to_string(position) + " is out of range: the " +
                 std::string(container.kind()) + " has " +
                 std::to_string(container.items.size()) + " items"};
  // The whole list is checked before anything is inserted, so one bad entry leaves the container
  // unchanged. An item already in the container is accepted and then appears twice.
  for (const auto& item : items) {
    if (!item) return Error{"missing menu item"};
    if (item->menu_kind() == MenuKind::Menu)
      return Error{"a menu cannot be an item of another menu; use a submenu"};
    // With B inside A, putting A into B is refused, because contains finds B below A.
    if (item.get() == &container || contains(*item, &container))
      return Error{"a menu cannot contain itself"};
  }
  container.items.insert(container.items.begin() + std::ptrdiff_t(position), items.begin(),
                         items.end());
  return success();
}

Result<void> append(MenuNode& container, const std::vector<std::shared_ptr<MenuNode>>& items) {
  return insert(container, container.items.size(), items);
}

Result<void> prepend(MenuNode& container, const std::vector<std::shared_ptr<MenuNode>>& items) {
  return insert(container, 0, items);
}

Result<void> remove(MenuNode& container, const MenuNode& item) {
  if (!container.holds_items()) return Error{with_article(container) + " cannot hold items"};
  // Compares addresses among the direct children only. If the node occurs more than once, the
  // first occurrence goes and the others stay.
  auto it = std::find_if(container.items.begin(), container.items.end(),
                         [&](const auto& candidate) { return candidate.get() == &item; });
  if (it == container.items.end()) return Error{"item not found in the " + std::string(container.kind())};
  container.items.erase(it);
  return success();
}

Result<std::shared_ptr<MenuNode>> remove_at(MenuNode& container, size_t position) {
  if (!container.holds_items()) return Error{with_article(container) + " cannot hold items"};
  // Unlike in insert, the count itself is out of range: with 3 items the last valid position is 2.
  if (position >= container.items.size())
    return Error{"position " + std::to_string(position) + " is out of range: the " +
                 std::string(container.kind()) + " has " +
                 std::to_string(container.items.size()) + " items"};
  // This copy of the shared_ptr keeps the node alive when erase drops the container's reference.
  auto removed = container.items[position];
  container.items.erase(container.items.begin() + std::ptrdiff_t(position));
  return removed;
}

static std::shared_ptr<MenuNode> find_by_id(const MenuNode& container, std::string_view id,
                                            int depth) {
  if (depth > kMaxDepth) return nullptr;
  for (const auto& item : container.items) {
    // An item is tested before its children, and its children before its next sibling. Pages can
    // choose ids that repeat, and then a deep match in an earlier branch wins over a shallow one
    // further on.
    if (item->id == id) return item;
    if (auto found = find_by_id(*item, id, depth + 1)) return found;
  }
  return nullptr;
}

std::shared_ptr<MenuNode> find_by_id(const MenuNode& container, std::string_view id) {
  return find_by_id(container, id, 0);
}

// Covers this node alone: children and icon are left out, and rid is 0 if the node has not been
// committed.
nlohmann::json describe(const MenuNode& node) {
  nlohmann::json out = {
      {"rid", node.rid},
      {"id", node.id},
      {"kind", kind_name(node.menu_kind())},
  };
  if (node.menu_kind() != MenuKind::Menu) {
    out["text"] = node.text;
    out["enabled"] = node.enabled;
  }
  if (node.menu_kind() == MenuKind::Check) out["checked"] = node.checked;
  // The key is present for each kind that can have an accelerator, with null for none. The value
  // is the page's own string, not the toolkit form.
  if (takes_accelerator(node))
    out["accelerator"] = node.accelerator.empty() ? nlohmann::json() : nlohmann::json(node.accelerator);
  if (node.menu_kind() == MenuKind::Predefined) out["item"] = predefined_name(node.predefined);
  return out;
}

// A Submenu passes this check and those for the enabled state; only the Menu kind has neither
// property.
Result<std::string> text(const MenuNode& node) {
  if (node.menu_kind() == MenuKind::Menu) return Error{"a menu has no text"};
  return node.text;
}

Result<void> set_text(MenuNode& node, std::string text) {
  if (node.menu_kind() == MenuKind::Menu) return Error{"a menu has no text"};
  node.text = std::move(text);
  return success();
}

Result<bool> is_enabled(const MenuNode& node) {
  if (node.menu_kind() == MenuKind::Menu) return Error{"a menu cannot be enabled or disabled"};
  return node.enabled;
}

Result<void> set_enabled(MenuNode& node, bool enabled) {
  if (node.menu_kind() == MenuKind::Menu) return Error{"a menu cannot be enabled or disabled"};
  node.enabled = enabled;
  return success();
}

Result<bool> is_checked(const MenuNode& node) {
  if (node.menu_kind() != MenuKind::Check) return Error{with_article(node) + " cannot be checked"};
  return node.checked;
}

// Changes this node only; other check items in the same menu keep their state.
Result<void> set_checked(MenuNode& node, bool checked) {
  if (node.menu_kind() != MenuKind::Check) return Error{with_article(node) + " cannot be checked"};
  node.checked = checked;
  return success();
}

Result<void> set_accelerator(MenuNode& node, std::string_view accelerator) {
  if (!takes_accelerator(node)) return Error{with_article(node) + " has no accelerator"};
  if (accelerator.empty()) {
    node.accelerator.clear();
    node.toolkit_accelerator.clear();
    return success();
  }
  // The conversion comes before either field is written, so a string that cannot be converted
  // leaves the old pair intact and the two forms stay in step.
  auto toolkit = ZM_TRY(accelerator_to_toolkit(accelerator));
  node.accelerator = std::string(accelerator);
  node.toolkit_accelerator = std::move(toolkit);
  return success();
}

Result<void> set_icon(MenuNode& node, std::shared_ptr<const ImageResource> icon) {
  if (node.menu_kind() != MenuKind::Icon) return Error{with_article(node) + " has no icon"};
  // An empty pointer passes the check above and removes the icon.
  node.icon = std::move(icon);
  return success();
}

}  // namespace menu
}  // namespace zm
