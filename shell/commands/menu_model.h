#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/commands/image_data.h"
#include "shell/bridge/resource_table.h"
#include "base/result.h"

// The menus that pages build, as a plain tree of resources. The toolkit menus
// shown on screen are drawn from this tree whenever they are needed, so the
// tree is the one truth and a change to it shows up everywhere it is used.
// The tree is only touched on the main thread (the menu commands run there).
namespace zm {

enum class MenuKind { Menu, Submenu, MenuItem, Check, Icon, Predefined };

// Items whose action the shell provides.
enum class PredefinedItem {
  Separator, Copy, Cut, Paste, SelectAll, Undo, Redo, Minimize, Maximize, Fullscreen,
  Hide, HideOthers, ShowAll, CloseWindow, Quit, About, Services, BringAllToFront,
};

// One menu, submenu or item. An item can sit in several menus at once and
// keeps its rid as long as the page holds it; the menus hold it as well.
class MenuNode final : public Resource {
 public:
  static constexpr std::string_view kKind = "menu or menu item";

  explicit MenuNode(MenuKind kind) : kind_(kind) {}
  std::string_view kind() const override;

  MenuKind menu_kind() const { return kind_; }
  bool holds_items() const { return kind_ == MenuKind::Menu || kind_ == MenuKind::Submenu; }

  uint32_t rid = 0;  // 0 until it is in the resource table
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;                   // Check only
  std::string accelerator;                // as the page gave it; empty: none
  std::string toolkit_accelerator;        // the same, in the toolkit's form
  std::shared_ptr<const ImageResource> icon;  // Icon only
  PredefinedItem predefined = PredefinedItem::Separator;  // Predefined only
  std::vector<std::shared_ptr<MenuNode>> items;           // Menu and Submenu only

 private:
  MenuKind kind_;
};

namespace menu {

// How deep a menu tree may be built, and where every walk of one stops.
inline constexpr int kMaxDepth = 16;

// Page names: "Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined".
std::optional<MenuKind> kind_from_name(std::string_view name);
std::string_view kind_name(MenuKind kind);

// "Copy", or an object with one key naming the item ({"About": {...}}).
Result<PredefinedItem> predefined_from_json(const nlohmann::json& value);
std::string_view predefined_name(PredefinedItem item);
std::string_view predefined_text(PredefinedItem item);
// The toolkit accelerator the item carries unless the page sets another.
std::string_view predefined_accelerator(PredefinedItem item);

// Makes nodes from page descriptors. A descriptor is an object
//   {kind, id?, text?, enabled?, checked?, accelerator?, icon?, item?, items?}
// where `icon` is an image rid, `item` names a predefined item and `items`
// lists descriptors or references; a reference is an rid, or {"rid": n},
// and names an existing item. New nodes are put in the table only when the
// whole descriptor was valid, so a refused one leaves no stray rids.
class Builder {
 public:
  Builder(ResourceTable& table, std::atomic<uint64_t>& id_counter)
      : table_(table), id_counter_(id_counter) {}

  Result<std::shared_ptr<MenuNode>> build(const nlohmann::json& descriptor);
  // A kind and its options, as the page's `new` command sends them.
  Result<std::shared_ptr<MenuNode>> build(MenuKind kind, const nlohmann::json& options);
  // Items to put into a menu: references or descriptors.
  Result<std::vector<std::shared_ptr<MenuNode>>> build_items(const nlohmann::json& list);
  // File, Edit, View, Window and Help menus made of predefined items.
  std::shared_ptr<MenuNode> build_default(std::string_view app_name);

  // Puts every node made since the last commit into the table.
  void commit();

 private:
  Result<std::shared_ptr<MenuNode>> make(MenuKind kind, const nlohmann::json& options, int depth);
  Result<std::shared_ptr<MenuNode>> item(const nlohmann::json& entry, int depth);
  std::shared_ptr<MenuNode> fresh(MenuKind kind);

  ResourceTable& table_;
  std::atomic<uint64_t>& id_counter_;
  std::vector<std::shared_ptr<MenuNode>> made_;
};

// Tree edits. A container is a Menu or Submenu; a Menu is never an item; no
// node may end up inside itself.
Result<void> insert(MenuNode& container, size_t position,
                    const std::vector<std::shared_ptr<MenuNode>>& items);
Result<void> append(MenuNode& container, const std::vector<std::shared_ptr<MenuNode>>& items);
Result<void> prepend(MenuNode& container, const std::vector<std::shared_ptr<MenuNode>>& items);
Result<void> remove(MenuNode& container, const MenuNode& item);
Result<std::shared_ptr<MenuNode>> remove_at(MenuNode& container, size_t position);

// The first node with this id under the container, depth first, or null.
std::shared_ptr<MenuNode> find_by_id(const MenuNode& container, std::string_view id);

// {rid, id, kind, text?, enabled?, checked?, accelerator?, item?}
nlohmann::json describe(const MenuNode& node);

Result<std::string> text(const MenuNode& node);
Result<void> set_text(MenuNode& node, std::string text);
Result<bool> is_enabled(const MenuNode& node);
Result<void> set_enabled(MenuNode& node, bool enabled);
Result<bool> is_checked(const MenuNode& node);
Result<void> set_checked(MenuNode& node, bool checked);
// Empty clears it.
Result<void> set_accelerator(MenuNode& node, std::string_view accelerator);
Result<void> set_icon(MenuNode& node, std::shared_ptr<const ImageResource> icon);

}  // namespace menu
}  // namespace zm
