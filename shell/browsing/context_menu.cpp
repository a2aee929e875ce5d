/*
 * Edits the engine's menu in place, in two passes: entries go first, by their stock action, and
 * separators are judged only afterwards, since those removals can strand them.
 */
#include "shell/browsing/context_menu.h"

#include <vector>

namespace zm {
namespace {

constexpr WebKitContextMenuAction kOpensNewWindow[] = {
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
};

bool removed(WebKitContextMenuAction action, bool developer_tools) {
  for (WebKitContextMenuAction opens : kOpensNewWindow)
    if (action == opens) return true;
  return action == WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT && !developer_tools;
}

bool is_separator(WebKitContextMenuItem* item) { return webkit_context_menu_item_is_separator(item); }

}  // namespace

void trim_context_menu(WebKitContextMenu* menu, bool developer_tools) {
  // Collected during the walk and removed after it, because removing an item frees the list node
  // the loop stands on.
  std::vector<WebKitContextMenuItem*> doomed;
  for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    if (removed(webkit_context_menu_item_get_stock_action(item), developer_tools)) doomed.push_back(item);
  }
  for (WebKitContextMenuItem* item : doomed) webkit_context_menu_remove(menu, item);

  // Separators now at either end, or next to another one, separate nothing.
  doomed.clear();
  // The last item kept so far; a doomed separator never becomes it, so a run keeps only its first.
  WebKitContextMenuItem* previous = nullptr;
  for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    if (is_separator(item) && (!previous || is_separator(previous) || !it->next)) doomed.push_back(item);
    else previous = item;
  }
  // For a menu ending in a run: with link, separator, separator, the loop drops the last, leaving
  // the one kept before it at the end.
  if (previous && is_separator(previous)) doomed.push_back(previous);
  for (WebKitContextMenuItem* item : doomed) webkit_context_menu_remove(menu, item);
}

}  // namespace zm
