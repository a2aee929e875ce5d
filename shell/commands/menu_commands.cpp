/*
 * Gives pages commands to build, change, query and show menus, and carries a chosen item back to
 * the page or to a native action. The handlers share one `MenuState`, which records the menu
 * attached to each window and draws widgets from the menu trees. A command that changes a tree
 * ends in `refresh`, which rebuilds the attached bars. In the other direction, GTK's "activate"
 * signal reaches `on_activate`, which finds the tree node again and hands it to
 * `MenuState::activate`.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>

#include "shell/commands/builtin_groups.h"
#include "base/try.h"
#include "shell/commands/command_helpers.h"
#include "shell/commands/menu_model.h"
#include "shell/window/monitor_geometry.h"
#include "shell/commands/pixbuf_image.h"
#include "shell/commands/window_lookup.h"
#include "base/gobject_ptr.h"
#include "base/main_thread.h"
#include "shell/bridge/resource_table.h"

// The page's menus on screen. The tree in menu_model is the truth; toolkit
// menus are drawn from it: afresh for each popup, and again for every window
// menu bar whenever a command changes a tree. Everything here runs on the
// main thread.
namespace zm {

namespace {

// What a page hears when one of its own menu items is chosen: the item's id,
// sent to the web views of the window the menu was shown in.
constexpr const char* kMenuEvent = "zelvo://menu-event";
constexpr int kIconSize = 16;

struct MenuState;

// Carried by each drawn item's "activate" handler. It holds the tree node
// and the state weakly: a drawn menu can outlive both.
struct Activation {
  std::weak_ptr<MenuState> state;
  std::weak_ptr<MenuNode> node;
  std::string window_label;
};

// The menu attached to one window. The window is held weakly so that this entry does not keep it
// alive, while the tree is held strongly so that the bar can be redrawn for as long as the entry
// exists.
struct WindowMenu {
  std::weak_ptr<WebViewWindow> window;
  std::shared_ptr<MenuNode> menu;
  // The address of this field is given to the bar's "destroy" handler, so an entry must stay in
  // place while its bar lives. `std::map` does not move an entry when others are added or removed.
  GtkWidget* bar = nullptr;  // owned by the window's box; nulled when destroyed
  GRef<GtkAccelGroup> accelerators;
};

// Must be owned by a `shared_ptr`, because `draw_item` hands out weak references to it through
// `weak_from_this`. The command handlers hold the owning references.
struct MenuState : std::enable_shared_from_this<MenuState> {
  explicit MenuState(ShellServices& shell) : shell(shell) {}
  // The bars' destroy handlers write into this state; they must not outlive it.
  ~MenuState() {
    for (auto& [label, attached] : window_menus)
      if (attached.bar) g_signal_handlers_disconnect_by_data(attached.bar, &attached.bar);
  }

  ShellServices& shell;
  // Passed to each `menu::Builder` made here, so all of them draw on the same counter.
  std::atomic<uint64_t> ids{0};
  std::map<std::string, WindowMenu> window_menus;  // by window label

  void refresh();
  void draw_bar(WebViewWindow& window, WindowMenu& attached);
  void fill(GtkMenuShell* shell_widget, const MenuNode& container, const std::string& window_label,
            GtkAccelGroup* accelerators, int depth);
  GtkWidget* draw_item(const std::shared_ptr<MenuNode>& node, const std::string& window_label,
                       GtkAccelGroup* accelerators, int depth);
  void activate(const MenuNode& node, const std::string& window_label);
};

// Carries out a predefined item natively, without telling the page. The window is looked up by
// label at the moment of the choice, as it may have closed since the menu was drawn; `native` and
// `view` are then null, and the editing and single-window actions do nothing.
void perform(ShellServices& shell, PredefinedItem item, const std::string& window_label) {
  auto window = shell.find_window(window_label);
  GtkWindow* native = window ? window->native() : nullptr;
  WebKitWebView* view = window ? window->web_view() : nullptr;
  auto edit = [view](const char* command) {
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  switch (item) {
    case PredefinedItem::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case PredefinedItem::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case PredefinedItem::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case PredefinedItem::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case PredefinedItem::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case PredefinedItem::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case PredefinedItem::Minimize:
      if (native) gtk_window_iconify(native);
      break;
    case PredefinedItem::Maximize:
      // One item both maximizes and restores, depending on the window's present state.
      if (native && gtk_window_is_maximized(native)) gtk_window_unmaximize(native);
      else if (native) gtk_window_maximize(native);
      break;
    case PredefinedItem::Fullscreen:
      if (native) {
        // GTK 3 has no direct query for fullscreen on a GtkWindow, so the state is read from its
        // GdkWindow. A window not yet realized has none and is treated as not fullscreen.
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(native));
        if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(native);
        else gtk_window_fullscreen(native);
      }
      break;
    case PredefinedItem::Hide:
      if (native) gtk_widget_hide(GTK_WIDGET(native));
      break;
    case PredefinedItem::HideOthers:
      for (auto& other : shell.live_windows())
        if (other->native() && other->native() != native) gtk_widget_hide(GTK_WIDGET(other->native()));
      break;
    // Presenting a window shows it if it was hidden and also raises it, so one loop serves both
    // items.
    case PredefinedItem::ShowAll:
    case PredefinedItem::BringAllToFront:
      for (auto& other : shell.live_windows())
        if (other->native()) gtk_window_present(other->native());
      break;
    case PredefinedItem::CloseWindow:
      // The user's close, on the window's one close path, from the loop
      // once the menu is done with the window.
      for (auto& other : shell.live_windows())
        if (native && other->native() == native) other->close_later(CloseWay::UserClose);
      break;
    case PredefinedItem::Quit:
      // The shell ends when its last window has gone, as on any other close.
      for (auto& other : shell.live_windows())
        if (other->native()) other->close_later(CloseWay::UserClose);
      break;
    case PredefinedItem::About: {
      const Context& context = shell.context();
      const std::string version = context.package.version.to_string();
      // The closing nullptr ends GTK's variadic list of property names and values; without it GTK
      // would read past the arguments.
      gtk_show_about_dialog(native, "program-name", context.package.name.c_str(), "version",
                            version.c_str(), "comments", context.package.description.c_str(),
                            "copyright", context.package.authors.c_str(), nullptr);
      break;
    }
    case PredefinedItem::Separator:
    case PredefinedItem::Services: break;
  }
}

void MenuState::activate(const MenuNode& node, const std::string& window_label) {
  if (node.menu_kind() == MenuKind::Predefined) perform(shell, node.predefined, window_label);
  else shell.emit_event(kMenuEvent, node.id, window_label);
}

// Locking turns the weak references into strong ones for the length of the call, so neither the
// state nor the node can vanish while the choice is handled. `enabled` is tested again because the
// tree may have changed after this widget was drawn, as with a popup that is still open.
void on_activate(GtkMenuItem* item, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  auto state = activation->state.lock();
  auto node = activation->node.lock();
  if (!state || !node || !node->enabled) return;
  if (node->menu_kind() == MenuKind::Check) {
    // The toolkit has already flipped the item; the tree follows it.
    node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
  }
  // Comes after the check mark is stored, so a page that asks for the item's state in answer to
  // the event reads the new value.
  state->activate(*node, activation->window_label);
}

// Builds the widget for one node and, for a submenu, everything below it. `accelerators` is the
// window's group when drawing a menu bar and null for a popup, which decides whether a shortcut
// works or is merely displayed.
GtkWidget* MenuState::draw_item(const std::shared_ptr<MenuNode>& node, const std::string& window_label,
                                GtkAccelGroup* accelerators, int depth) {
  if (node->menu_kind() == MenuKind::Predefined && node->predefined == PredefinedItem::Separator)
    return gtk_separator_menu_item_new();

  GtkWidget* item = nullptr;
  // The label is made by hand, rather than by the menu item, so that it can share a box with an
  // icon and still show a shortcut at its side.
  GtkWidget* label = gtk_accel_label_new(node->text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  switch (node->menu_kind()) {
    case MenuKind::Check:
      item = gtk_check_menu_item_new();
      // Must come before the "activate" handler is connected below. Setting a check item active
      // emits that signal, so in the other order merely drawing a checked item would count as the
      // user choosing it.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked);
      gtk_container_add(GTK_CONTAINER(item), label);
      break;
    case MenuKind::Icon: {
      item = gtk_menu_item_new();
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      // An icon item with no image, or with one that gives no pixbuf, is still drawn with its text
      // alone.
      if (GRef<GdkPixbuf> icon = node->icon ? pixbuf_from_image(node->icon) : GRef<GdkPixbuf>()) {
        GRef<GdkPixbuf> small = icon;
        // Other sizes are scaled to exactly 16x16 without regard to proportions, so a 32x16 image
        // is halved in width only.
        if (gdk_pixbuf_get_width(icon.get()) != kIconSize || gdk_pixbuf_get_height(icon.get()) != kIconSize)
          small = GRef<GdkPixbuf>(gdk_pixbuf_scale_simple(icon.get(), kIconSize, kIconSize, GDK_INTERP_BILINEAR));
        gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(small.get()), FALSE, FALSE, 0);
      }
      gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
      gtk_container_add(GTK_CONTAINER(item), box);
      break;
    }
    default:
      item = gtk_menu_item_new();
      gtk_container_add(GTK_CONTAINER(item), label);
      break;
  }
  // Tells the label whose shortcut to display; a label added by hand is not tied to its menu item
  // otherwise.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  gtk_widget_set_sensitive(item, node->enabled);

  if (node->menu_kind() == MenuKind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    // `fill` calls `draw_item` for each child, so the two recurse into each other, one level
    // deeper each time.
    fill(GTK_MENU_SHELL(submenu), *node, window_label, accelerators, depth + 1);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    // A submenu's title leaves before the shortcut and the handler are set up, so opening it
    // neither performs an action nor sends an event.
    return item;
  }

  // Stays 0 when the node has no accelerator or GTK cannot parse it, and the item is then drawn
  // without a shortcut.
  guint key = 0;
  GdkModifierType modifiers{};
  if (!node->toolkit_accelerator.empty())
    gtk_accelerator_parse(node->toolkit_accelerator.c_str(), &key, &modifiers);
  if (key && accelerators) {
    // In a window's menu bar the accelerator works as a key binding.
    gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
  } else if (key) {
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);  // shown only
  }

  // The signal closure owns the `Activation`: GLib calls the deleter when the handler goes away
  // with the item, so nothing else may free it.
  g_signal_connect_data(item, "activate", G_CALLBACK(on_activate),
                        new Activation{weak_from_this(), node, window_label},
                        [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                        GConnectFlags(0));
  return item;
}

void MenuState::fill(GtkMenuShell* shell_widget, const MenuNode& container,
                     const std::string& window_label, GtkAccelGroup* accelerators, int depth) {
  // Bounds the recursion. Bars and popups start at depth 0 and items at depth `kMaxDepth` are
  // still drawn; a submenu below that appears, but empty.
  if (depth > menu::kMaxDepth) return;
  for (const auto& node : container.items) {
    GtkWidget* item = draw_item(node, window_label, accelerators, depth);
    gtk_menu_shell_append(shell_widget, item);
    gtk_widget_show_all(item);
  }
}

// A window gets a menu bar by having its web view moved into a vertical box
// under the bar. The window keeps that box, so a later menu replaces the bar
// instead of nesting another box.
void MenuState::draw_bar(WebViewWindow& window, WindowMenu& attached) {
  GtkWindow* native = window.native();
  // Destroying the old bar runs its "destroy" handler, which sets `attached.bar` to null. The new
  // pointer is therefore stored only after this.
  if (attached.bar) gtk_widget_destroy(attached.bar);
  // Each drawing gets a fresh accelerator group. Taking the old one off first keeps repeated
  // redraws from piling up groups on the window.
  if (attached.accelerators) gtk_window_remove_accel_group(native, attached.accelerators.get());
  attached.accelerators = GRef<GtkAccelGroup>(gtk_accel_group_new());
  gtk_window_add_accel_group(native, attached.accelerators.get());

  GtkWidget* bar = gtk_menu_bar_new();
  fill(GTK_MENU_SHELL(bar), *attached.menu, window.label(), attached.accelerators.get(), 0);
  attached.bar = bar;
  // If the window destroys the bar along with itself, this clears the stored pointer, so later
  // code does not touch a dead widget.
  g_signal_connect(bar, "destroy", G_CALLBACK(gtk_widget_destroyed), &attached.bar);

  GtkBox* box = window.menu_container();
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  // Packing appends the bar after what the box already holds, so it is moved to position 0 to sit
  // at the top.
  gtk_box_reorder_child(box, bar, 0);
  gtk_widget_show_all(bar);
}

// Redraws every attached bar, whichever tree was changed, since nothing records which windows show
// a given node.
void MenuState::refresh() {
  for (auto it = window_menus.begin(); it != window_menus.end();) {
    auto window = it->second.window.lock();
    // An entry whose window is gone is dropped here, which also releases its hold on the menu tree
    // and the accelerator group.
    if (!window || !window->native()) {
      it = window_menus.erase(it);
      continue;
    }
    draw_bar(*window, it->second);
    ++it;
  }
}

// Resolves a `rid` argument to a menu node and returns a shared hold, which keeps the node alive
// while the command works on it. `name` selects another argument when a command takes two nodes,
// as "remove" does with "item".
Result<std::shared_ptr<MenuNode>> node_arg(ShellServices& shell, const CommandCall& call,
                                           const char* name = "rid") {
  return shell.resources().get<MenuNode>(call.args[name].get<uint32_t>());
}

Json created(const MenuNode& node) { return {{"rid", node.rid}, {"id", node.id}}; }

}  // namespace

CommandGroup menu_commands(ShellServices& shell) {
  // Each handler that needs the state captures this pointer by value, so it lives as long as the
  // commands do. The helper lambdas below capture locals by reference and are used only while this
  // function runs.
  auto state = std::make_shared<MenuState>(shell);
  CommandGroup group{"menu", {}};
  auto& c = group.commands;
  const ArgSpec rid{"rid", ArgType::UInt32, true};

  // A command over one menu node that may change the tree; drawn window
  // menus follow every change.
  auto on_node = [&](const char* name, std::vector<ArgSpec> args, bool changes,
                     std::function<Result<Json>(MenuState&, MenuNode&, CommandCall&)> fn) {
    // Puts `rid` ahead of the command's own arguments, so callers of `on_node` list just the extra
    // ones.
    args.insert(args.begin(), {"rid", ArgType::UInt32, true});
    c.push_back({name, std::move(args), Execution::MainThread,
                 [state, changes, fn = std::move(fn)](CommandCall& call) -> Result<Json> {
                   auto node = ZM_TRY(node_arg(state->shell, call));
                   auto result = fn(*state, *node, call);
                   // A failed command skips the redraw, as does one registered as not changing the
                   // tree.
                   if (result && changes) state->refresh();
                   return result;
                 }});
  };
  // Lets a page pass a single item without wrapping it: a lone value becomes an array of one, and
  // an array is used as it is.
  auto items_arg = [](const Json& value) { return value.is_array() ? value : Json::array({value}); };

  c.push_back({"new", {{"kind", ArgType::String, true}, {"options", ArgType::Any, false}},
               Execution::MainThread, [state](CommandCall& call) -> Result<Json> {
                 auto kind = menu::kind_from_name(call.args["kind"].get_ref<const std::string&>());
                 if (!kind) return Error{"unknown menu item kind: " + call.args["kind"].get<std::string>()};
                 menu::Builder builder(state->shell.resources(), state->ids);
                 const Json* options = commands::optional_arg(call.args, "options");
                 // Missing options are passed on as JSON null. If the build fails, the handler
                 // returns here and `commit` is not reached.
                 auto node = ZM_TRY(builder.build(*kind, options ? *options : Json()));
                 builder.commit();
                 return created(*node);
               }});
  c.push_back({"create_default", {}, Execution::MainThread, [state](CommandCall&) -> Result<Json> {
                 menu::Builder builder(state->shell.resources(), state->ids);
                 auto menu = builder.build_default(state->shell.context().package.name);
                 builder.commit();
                 return created(*menu);
               }});
  // Registers the three inserting commands from one body; they differ only in how the position is
  // chosen.
  auto add_items = [&](const char* name, bool with_position, bool at_front) {
    std::vector<ArgSpec> args{{"items", ArgType::Any, true}};
    if (with_position) args.push_back({"position", ArgType::UInt32, true});
    on_node(name, std::move(args), true,
            [items_arg, with_position, at_front](MenuState& s, MenuNode& container,
                                                 CommandCall& call) -> Result<Json> {
              menu::Builder builder(s.shell.resources(), s.ids);
              auto items = ZM_TRY(builder.build_items(items_arg(call.args["items"])));
              // For a container that holds 3 items, "append" gives position 3 and "prepend" gives
              // 0, while "insert" takes the caller's number.
              const size_t position = with_position ? call.args["position"].get<uint32_t>()
                                      : at_front    ? 0
                                                    : container.items.size();
              // The insertion can still fail, so `commit` waits until the items are really in the
              // container.
              ZM_TRY(menu::insert(container, position, items));
              builder.commit();
              return Json();
            });
  };
  add_items("append", false, false);
  add_items("prepend", false, true);
  add_items("insert", true, false);
  // Names the item by its own rid, whereas "remove_at" below takes a position and answers with a
  // description of what it removed.
  on_node("remove", {{"item", ArgType::UInt32, true}}, true,
          [](MenuState& s, MenuNode& container, CommandCall& call) -> Result<Json> {
            auto item = ZM_TRY(node_arg(s.shell, call, "item"));
            ZM_TRY(menu::remove(container, *item));
            return Json();
          });
  on_node("remove_at", {{"position", ArgType::UInt32, true}}, true,
          [](MenuState&, MenuNode& container, CommandCall& call) -> Result<Json> {
            auto removed = ZM_TRY(menu::remove_at(container, call.args["position"].get<uint32_t>()));
            return menu::describe(*removed);
          });
  on_node("items", {}, false, [](MenuState&, MenuNode& container, CommandCall&) -> Result<Json> {
    if (!container.holds_items()) return Error{"a " + std::string(container.kind()) + " has no items"};
    Json list = Json::array();
    for (const auto& item : container.items) list.push_back(menu::describe(*item));
    return list;
  });
  on_node("get", {{"id", ArgType::String, true}}, false,
          [](MenuState&, MenuNode& container, CommandCall& call) -> Result<Json> {
            auto found = menu::find_by_id(container, call.args["id"].get_ref<const std::string&>());
            // An id that is not found is answered with null, not with an error.
            return found ? menu::describe(*found) : Json();
          });
  on_node("text", {}, false, [](MenuState&, MenuNode& node, CommandCall&) -> Result<Json> {
    auto text = ZM_TRY(menu::text(node));
    return Json(text);
  });
  on_node("set_text", {{"text", ArgType::String, true}}, true,
          [](MenuState&, MenuNode& node, CommandCall& call) -> Result<Json> {
            ZM_TRY(menu::set_text(node, call.args["text"].get<std::string>()));
            return Json();
          });
  on_node("is_enabled", {}, false, [](MenuState&, MenuNode& node, CommandCall&) -> Result<Json> {
    auto enabled = ZM_TRY(menu::is_enabled(node));
    return Json(enabled);
  });
  on_node("set_enabled", {{"enabled", ArgType::Bool, true}}, true,
          [](MenuState&, MenuNode& node, CommandCall& call) -> Result<Json> {
            ZM_TRY(menu::set_enabled(node, call.args["enabled"].get<bool>()));
            return Json();
          });
  on_node("is_checked", {}, false, [](MenuState&, MenuNode& node, CommandCall&) -> Result<Json> {
    auto checked = ZM_TRY(menu::is_checked(node));
    return Json(checked);
  });
  on_node("set_checked", {{"checked", ArgType::Bool, true}}, true,
          [](MenuState&, MenuNode& node, CommandCall& call) -> Result<Json> {
            ZM_TRY(menu::set_checked(node, call.args["checked"].get<bool>()));
            return Json();
          });
  on_node("set_accelerator", {{"accelerator", ArgType::String, false}}, true,
          [](MenuState&, MenuNode& node, CommandCall& call) -> Result<Json> {
            const Json* given = commands::optional_arg(call.args, "accelerator");
            ZM_TRY(menu::set_accelerator(node, given ? given->get_ref<const std::string&>() : ""));
            return Json();
          });
  on_node("set_icon", {{"icon", ArgType::UInt32, false}}, true,
          [](MenuState& s, MenuNode& node, CommandCall& call) -> Result<Json> {
            // Stays null when no icon is given, and `draw_item` draws a node without an icon as
            // text. Otherwise the node shares the stored image instead of copying its pixels.
            std::shared_ptr<const ImageResource> icon;
            if (const Json* given = commands::optional_arg(call.args, "icon")) {
              auto image = ZM_TRY(s.shell.resources().get<ImageResource>(given->get<uint32_t>()));
              icon = image;
            }
            ZM_TRY(menu::set_icon(node, std::move(icon)));
            return Json();
          });

  // Registered as not changing the tree: it draws a separate widget menu from the node and leaves
  // the window bars alone.
  on_node("popup", {commands::label_arg(), {"at", ArgType::Object, false}}, false,
          [](MenuState& s, MenuNode& node, CommandCall& call) -> Result<Json> {
            if (!node.holds_items()) return Error{"only a menu or a submenu can pop up"};
            auto window = ZM_TRY(commands::find_target_window(s.shell, call));
            GtkWindow* native = window->native();
            GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(native));
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(native)));
            GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
            // A window that has not been realized has no GdkWindow to place the menu against, and
            // a display may offer no pointer device.
            if (!gdk || !pointer) return Error{"the window is not on screen"};

            // A one-pixel rectangle stands for the spot, in coordinates relative to the window.
            GdkRectangle at{0, 0, 1, 1};
            if (const Json* given = commands::optional_arg(call.args, "at")) {
              auto x = given->find("x"), y = given->find("y");
              if (x == given->end() || y == given->end() || !x->is_number() || !y->is_number())
                return Error{"`at` must be {x, y} in physical pixels"};
              // Pages give physical pixels while GTK places menus in logical ones, so both
              // coordinates are converted by the window's scale factor, taken as at least 1.
              const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(native)));
              at.x = logical_from_physical(x->get<double>(), scale);
              at.y = logical_from_physical(y->get<double>(), scale);
            } else {
              // Without `at`, the menu opens where the pointer is now.
              gdk_window_get_device_position(gdk, pointer, &at.x, &at.y, nullptr);
            }

            GtkWidget* menu = gtk_menu_new();
            // The null accelerator group means shortcuts are displayed but not bound; binding them
            // would tie keys to a menu that is soon destroyed.
            s.fill(GTK_MENU_SHELL(menu), node, window->label(), nullptr, 0);
            gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(native), nullptr);
            // The menu goes once it has closed; not at once, since the chosen
            // item is activated right after the menu deactivates.
            g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell_widget, gpointer) {
                               // The posted task takes its own reference, so the widget is still
                               // valid when the task runs, even if GTK has let go of it by then.
                               main_thread::post([menu = GRef<GtkWidget>::retain(GTK_WIDGET(shell_widget))] {
                                 gtk_widget_destroy(menu.get());
                               });
                             }),
                             nullptr);
            // A page's call carries no input event, but GTK needs one to place
            // the menu and take the pointer; a press at the spot stands in.
            g_autoptr(GdkEvent) trigger = gdk_event_new(GDK_BUTTON_PRESS);
            // Freeing the event also releases its window, so the event needs a reference of its
            // own; without it the window would lose one it still counts on.
            trigger->button.window = GDK_WINDOW(g_object_ref(gdk));
            trigger->button.time = GDK_CURRENT_TIME;
            trigger->button.x = at.x;
            trigger->button.y = at.y;
            trigger->button.button = GDK_BUTTON_SECONDARY;
            gdk_event_set_device(trigger, pointer);
            // The menu's top-left corner is put on the spot's top-left corner, so it opens down
            // and to the right where there is room.
            gtk_menu_popup_at_rect(GTK_MENU(menu), gdk, &at, GDK_GRAVITY_NORTH_WEST,
                                   GDK_GRAVITY_NORTH_WEST, trigger);
            return Json();
          });
  // Registered as not changing the tree, since the handler draws the one bar concerned itself. The
  // answer is the rid of the menu it replaces, or null for a window's first.
  on_node("set_as_window_menu", {commands::label_arg()}, false,
          [](MenuState& s, MenuNode& node, CommandCall& call) -> Result<Json> {
            if (node.menu_kind() != MenuKind::Menu) return Error{"only a menu can be a window menu"};
            auto window = ZM_TRY(commands::find_target_window(s.shell, call));
            auto self = ZM_TRY(node_arg(s.shell, call));  // the shared hold on `node`
            // Looked up after the steps that can fail, so an error leaves no half-filled entry
            // behind. A window that already has a menu reuses its entry, and the old bar is
            // replaced.
            WindowMenu& attached = s.window_menus[window->label()];
            // Must be read before `attached.menu` is overwritten below, or the new menu's rid
            // would be returned as the previous one.
            Json previous = attached.menu ? Json(attached.menu->rid) : Json();
            attached.window = window;
            attached.menu = std::move(self);
            s.draw_bar(*window, attached);
            return previous;
          });
  // These names are registered with the usual `rid` argument but go to the shared helper for
  // unsupported commands, so they do not touch `MenuState`.
  for (const char* name : {"set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"})
    c.push_back(commands::unsupported_command(name, {rid}));
  return group;
}

}  // namespace zm
