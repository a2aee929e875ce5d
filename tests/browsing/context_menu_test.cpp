/*
 * Checks which entries trim_context_menu takes out of a WebKit context menu and how it tidies the
 * separators left behind. Each case is a plain list of actions: menu_of turns it into a real menu,
 * the trim changes that menu in place, and actions_of reads it back as a list to compare. Stock
 * actions and separators are all these lists can express, so labels and submenus are not compared.
 */
#include "shell/browsing/context_menu.h"

#include <gtest/gtest.h>

#include <vector>

namespace zm {
namespace {

// Separators are written as NO_ACTION in these tables.
constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
using Actions = std::vector<WebKitContextMenuAction>;

// The new menu belongs to the caller, which has to release it; the items appended to it are held
// by the menu.
WebKitContextMenu* menu_of(const Actions& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto action : actions) {
    webkit_context_menu_append(menu, action == kSeparator ? webkit_context_menu_item_new_separator()
                                                          : webkit_context_menu_item_new_from_stock_action(action));
  }
  return menu;
}

Actions actions_of(WebKitContextMenu* menu) {
  Actions actions;
  // The list still belongs to the menu, so it is walked here and not freed.
  for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    actions.push_back(webkit_context_menu_item_is_separator(item) ? kSeparator
                                                                  : webkit_context_menu_item_get_stock_action(item));
  }
  return actions;
}

TEST(ContextMenu, EntriesThatOpenWindowsOrTheInspectorGo) {
  struct Case {
    const char* name;
    Actions menu;
    bool developer_tools;
    Actions kept;
  };
  // Removing entries can leave separators with nothing to divide. In the first case the inspector
  // goes and so does the separator before it, now last. In the image case the frame, video and
  // audio entries go, two separators end up side by side, and one is kept between copy and play. A
  // menu may also end up empty, as with the inspector alone.
  const Case cases[] = {
      {"link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
        kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      {"link with developer tools",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
        kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       true,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}},
      {"image, frame, video and audio",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
        kSeparator, WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY},
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY}},
      {"page", {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}, false,
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}},
      {"only the inspector", {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}, false, {}},
      {"leading separator", {kSeparator, WEBKIT_CONTEXT_MENU_ACTION_COPY}, false, {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // g_autoptr releases the menu at the end of each round, so every case starts from a new one.
    g_autoptr(WebKitContextMenu) menu = menu_of(c.menu);
    trim_context_menu(menu, c.developer_tools);
    // Vectors compare element by element, so the order of the surviving entries is checked as
    // well.
    EXPECT_EQ(actions_of(menu), c.kept);
  }
}

}  // namespace
}  // namespace zm
