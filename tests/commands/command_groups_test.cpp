// The built-in groups as the bridge receives them, and the commands that need
// no window, run directly. Nothing here opens a display.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "config/app_config.h"
#include "config/default_window_icon.h"
#include "config/package_info.h"
#include "config/permission_catalog.h"
#include "integration/opener/opener_extension.h"
#include "integration/window_state/window_state_extension.h"
#include "shell/commands/builtin_groups.h"
#include "shell/bridge/event_hub.h"
#include "shell/app/extension.h"
#include "shell/bridge/resource_table.h"

namespace zm {
namespace {

// One object serves as both interfaces: the groups are built from it and each call is given it. It
// has real configuration, resources and events but no windows, so commands that need one fail at
// the lookup.
class FakeShell : public ShellServices, public AppHandle {
 public:
  // The order matters, because the package information is made from the version in the
  // configuration set just before. The icon is the program's real one, which lets a test compare
  // its pixels later.
  FakeShell() {
    context_.config = make_app_config();
    context_.package = make_package_info(context_.config.version).value();
    const RawIcon icon = default_window_icon();
    context_.icon_rgba = icon.bytes();
    context_.icon_width = icon.width;
    context_.icon_height = icon.height;
  }

  const Context& context() const override { return context_; }
  ResourceTable& resources() override { return resources_; }
  EventHub& events() override { return events_; }
  // Window queries find nothing, here and in the AppHandle versions below, which is what leads to
  // the "not found" answers the tests expect.
  std::vector<std::shared_ptr<WebViewWindow>> live_windows() override { return {}; }
  std::shared_ptr<WebViewWindow> find_window(std::string_view) override { return nullptr; }
  // Events are dropped, since no web view exists to receive them.
  void emit_event(const std::string&, const Json&, const std::optional<std::string>&) override {}

  const AppConfig& config() const override { return context_.config; }
  std::vector<std::shared_ptr<Window>> windows() override { return {}; }
  std::shared_ptr<Window> window(std::string_view) override { return nullptr; }

 private:
  Context context_;
  ResourceTable resources_;
  EventHub events_;
};

// The extensions the program adds, as src/main.cpp adds them.
std::vector<std::unique_ptr<Extension>> program_extensions() {
  std::vector<std::unique_ptr<Extension>> extensions;
  extensions.push_back(make_opener_extension());
  extensions.push_back(make_window_state_extension());
  return extensions;
}

// Gives each test a new shell with the built-in groups, and helpers that find and run a command
// without the bridge. Resources and listeners made in one test are therefore gone in the next.
class CommandGroups : public ::testing::Test {
 protected:
  CommandGroups() : groups_(builtin_command_groups(shell_)) {}

  // The pointer refers into groups_, which stays unchanged after construction. An unknown group or
  // command gives null, which call() turns into an error.
  const CommandSpec* find(std::string_view group, std::string_view command) const {
    for (const CommandGroup& g : groups_)
      if (g.name == group)
        for (const CommandSpec& spec : g.commands)
          if (spec.name == command) return &spec;
    return nullptr;
  }

  // The calling window is "main" in each case; the web view label can be changed to imitate a call
  // from elsewhere, which the listener test uses.
  Result<Json> call(std::string_view group, std::string_view command, Json args = Json::object(),
                    std::string webview = "main") {
    const CommandSpec* spec = find(group, command);
    if (!spec) return Error{"no such command"};
    CommandCall invocation{shell_, Caller{"main", std::move(webview), "app://localhost/index.html"},
                           std::move(args)};
    return spec->run(invocation);
  }

  // For commands expected to succeed. A failure is reported with its message, and the returned
  // placeholder lets the test go on without reading a missing value.
  Json ok(std::string_view group, std::string_view command, Json args = Json::object()) {
    auto result = call(group, command, std::move(args));
    EXPECT_TRUE(result) << group << "|" << command << ": " << result.error().message;
    return result ? result.value() : Json("<failed>");
  }

  // For commands expected to fail. An unexpected success is returned as text starting with
  // "accepted: ", so the comparison in the test fails and shows what the command gave.
  std::string refusal(std::string_view group, std::string_view command, Json args = Json::object()) {
    auto result = call(group, command, std::move(args));
    return result ? "accepted: " + result.value().dump() : result.error().message;
  }

  // The shell must be declared before the groups: members are initialized in this order and the
  // groups are built from the shell. Destruction runs the other way, so the shell also outlives
  // them.
  FakeShell shell_;
  std::vector<CommandGroup> groups_;
};

// Every group the program registers with the bridge, its extensions' included,
// against the permission catalog in both directions: each registered command
// is one the catalog names, once, and each catalog command is registered.
TEST_F(CommandGroups, EveryCatalogCommandIsRegisteredOnce) {
  std::vector<std::string> names;
  // The names are compared as a list, so the order of the groups is fixed as well as their
  // presence.
  for (const CommandGroup& group : groups_) names.push_back(group.name);
  EXPECT_EQ(names, (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                             "image", "menu"}));

  // The catalog key of each registered group: the shell's own groups are
  // "core:<name>", an extension's group goes by its own name.
  std::vector<std::pair<std::string, const CommandGroup*>> registered_groups;
  for (const CommandGroup& group : groups_) registered_groups.emplace_back("core:" + group.name, &group);
  // This vector is filled completely before pointers to its elements are taken below. Taking them
  // while it still grows would leave them dangling after a reallocation.
  std::vector<CommandGroup> extension_groups;
  for (const std::unique_ptr<Extension>& extension : program_extensions())
    if (std::optional<CommandGroup> group = extension->commands()) extension_groups.push_back(std::move(*group));
  for (const CommandGroup& group : extension_groups) registered_groups.emplace_back(group.name, &group);

  const PermissionCatalog catalog = make_permission_catalog();
  std::set<std::string> seen_keys;
  for (const auto& [key, group] : registered_groups) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(seen_keys.insert(key).second) << "registered twice";
    auto manifest = catalog.find(key);
    // Ends the test for a group the catalog does not have, since the iterator is dereferenced
    // next.
    ASSERT_NE(manifest, catalog.end());
    // A command may be allowed by several permissions, so the names are gathered in a set and
    // count once. Equality with the registered set then covers both directions: a missing command
    // and an extra one each fail.
    std::set<std::string> expected;
    for (const auto& [id, permission] : manifest->second.permissions)
      expected.insert(permission.allowed_commands.begin(), permission.allowed_commands.end());
    std::set<std::string> registered;
    for (const CommandSpec& spec : group->commands) {
      EXPECT_TRUE(registered.insert(spec.name).second) << "twice: " << spec.name;
      // Checks that a function is set without calling it. The extension objects are already
      // destroyed at this point.
      EXPECT_TRUE(spec.run) << spec.name;
    }
    EXPECT_EQ(registered, expected);
  }
  EXPECT_TRUE(seen_keys.contains("opener"));
  EXPECT_TRUE(seen_keys.contains("window-state"));

  // Catalog groups that name commands but have no registered group: only the
  // tray, which this shell does not have (its commands answer as unknown).
  std::set<std::string> unregistered;
  for (const auto& [key, manifest] : catalog) {
    // Catalog groups whose permissions name no commands have nothing to register, so they are
    // passed over.
    bool names_commands = false;
    for (const auto& [id, permission] : manifest.permissions)
      names_commands = names_commands || !permission.allowed_commands.empty();
    if (names_commands && !seen_keys.contains(key)) unregistered.insert(key);
  }
  EXPECT_EQ(unregistered, (std::set<std::string>{"core:tray"}));
}

TEST_F(CommandGroups, AppIdentity) {
  EXPECT_EQ(ok("app", "version"), "1.0.0");
  EXPECT_EQ(ok("app", "name"), "Zelvo Meridan");
  EXPECT_EQ(ok("app", "identifier"), "com.ambrelquorin.zelvomeridan");
  EXPECT_EQ(ok("app", "shell_version"), "1.0.0");
  EXPECT_EQ(ok("app", "supports_multiple_windows"), true);
  // A test build is made for no package.
  EXPECT_EQ(ok("app", "bundle_type"), Json());
}

// The same event and handler sent from the web view "other" must not remove the listener of
// "main". The removal by "main" that follows succeeds, which shows the failed attempt left it in
// place, and a second removal finds nothing.
TEST_F(CommandGroups, AppListenersBelongToTheCallingWebView) {
  const Json pair = {{"event", "app:resumed"}, {"handler", 4}};
  EXPECT_EQ(ok("app", "register_listener", pair), Json());
  EXPECT_EQ(call("app", "remove_listener", pair, "other").error().message, "listener not found");
  EXPECT_EQ(ok("app", "remove_listener", pair), Json());
  EXPECT_EQ(refusal("app", "remove_listener", pair), "listener not found");
  // The name is checked on registration; the space and the exclamation mark are what make this one
  // invalid.
  EXPECT_EQ(refusal("app", "register_listener", {{"event", "bad name!"}, {"handler", 1}}),
            "invalid event name `bad name!`: only alphanumeric characters, `-`, `/`, `:` and `_` are allowed");
}

TEST_F(CommandGroups, DefaultWindowIconIsAnImageResource) {
  const Json rid = ok("app", "default_window_icon");
  // The command answers with a resource id, not with pixels, and the image commands below take
  // that id.
  ASSERT_TRUE(rid.is_number_unsigned());
  EXPECT_EQ(ok("image", "size", {{"rid", rid}}), Json({{"width", 32}, {"height", 32}}));
  const Json rgba = ok("image", "rgba", {{"rid", rid}});
  // 32 x 32 pixels of 4 bytes each make 4096, so 4095 is the last index. Comparing the first and
  // last bytes catches a shifted or truncated copy without listing the whole icon.
  ASSERT_EQ(rgba.size(), 4096u);
  const RawIcon icon = default_window_icon();
  EXPECT_EQ(rgba[0], icon.rgba[0]);
  EXPECT_EQ(rgba[4095], icon.rgba[4095]);
}

TEST_F(CommandGroups, ImageNewRgbaSizeClose) {
  // Three pixels in RGBA order, 12 bytes, with alpha values 255, 128 and 0. Reading them back
  // unchanged shows that transparent pixels keep their colour.
  const Json bytes = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
  const Json rid = ok("image", "new", {{"rgba", bytes}, {"width", 3}, {"height", 1}});
  EXPECT_EQ(ok("image", "rgba", {{"rid", rid}}), bytes);
  EXPECT_EQ(ok("image", "size", {{"rid", rid}}), Json({{"width", 3}, {"height", 1}}));
  EXPECT_EQ(ok("resources", "close", {{"rid", rid}}), Json());
  // After closing, the id is unknown to every user of the table, so reading the image and closing
  // it again give the same message.
  const std::string gone = "resource id " + rid.dump() + " not found";
  EXPECT_EQ(refusal("image", "rgba", {{"rid", rid}}), gone);
  EXPECT_EQ(refusal("resources", "close", {{"rid", rid}}), gone);
  // The length must match the size exactly: 2 x 2 x 4 is 16, but 12 bytes are given.
  EXPECT_EQ(refusal("image", "new", {{"rgba", bytes}, {"width", 2}, {"height", 2}}),
            "image data has 12 bytes, expected 16 for 2x2 RGBA");
}

TEST_F(CommandGroups, ImageDecoding) {
  // A 2 x 1 PNG, made here: one opaque red pixel and one half-transparent blue one.
  const guint8 pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
  // The row stride is 8, two pixels of 4 bytes. The pixbuf refers to the array without copying it,
  // and the null destroy function fits memory it does not own, so the array has to outlive it.
  g_autoptr(GdkPixbuf) source =
      gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, 2, 1, 8, nullptr, nullptr);
  g_autofree gchar* png = nullptr;
  gsize png_size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(source, &png, &png_size, "png", nullptr, nullptr));
  Json encoded = Json::array();
  // The cast keeps the bytes unsigned. A PNG file starts with byte 137, which would become a
  // negative number where gchar is signed, and the command accepts 0 to 255.
  for (gsize i = 0; i < png_size; ++i) encoded.push_back(uint8_t(png[i]));

  const Json from_bytes = ok("image", "from_bytes", {{"bytes", encoded}});
  // PNG is lossless and stores colour and alpha separately, so even the half-transparent pixel
  // must come back exactly.
  EXPECT_EQ(ok("image", "rgba", {{"rid", from_bytes}}), Json({255, 0, 0, 255, 0, 0, 255, 128}));

  // The file goes into a new directory of its own, so parallel runs do not collide. It is deleted
  // before the directory, because g_rmdir removes empty directories and no others.
  g_autofree gchar* dir = g_dir_make_tmp("zelvo-image-XXXXXX", nullptr);
  ASSERT_NE(dir, nullptr);
  g_autofree gchar* path = g_build_filename(dir, "two.png", nullptr);
  ASSERT_TRUE(g_file_set_contents(path, png, gssize(png_size), nullptr));
  const Json from_path = ok("image", "from_path", {{"path", path}});
  EXPECT_EQ(ok("image", "size", {{"rid", from_path}}), Json({{"width", 2}, {"height", 1}}));
  g_unlink(path);
  g_rmdir(dir);

  // Searching backwards from position 0 can match at the very start or not at all, so this tests
  // for a prefix. The rest of the message is the decoder's text and is not compared.
  EXPECT_EQ(refusal("image", "from_bytes", {{"bytes", {1, 2, 3}}}).rfind("failed to decode image: ", 0), 0u);
  EXPECT_EQ(refusal("image", "from_bytes", {{"bytes", {1, 300}}}), "expected an array of bytes: 300 is not 0-255");
  EXPECT_EQ(refusal("image", "from_path", {{"path", "/nonexistent/zelvo.png"}}).rfind(
                "failed to read image /nonexistent/zelvo.png: ", 0),
            0u);
}

TEST_F(CommandGroups, WindowAndWebViewCommandsNeedAWindow) {
  // Without a label the command means the caller's own window, "main"; a label in the arguments
  // names another. Listing windows is no error when there are none and gives an empty array.
  EXPECT_EQ(refusal("window", "title"), "window not found: main");
  EXPECT_EQ(refusal("window", "is_visible", {{"label", "other"}}), "window not found: other");
  EXPECT_EQ(refusal("webview", "webview_size"), "webview not found: main");
  EXPECT_EQ(ok("window", "get_all_windows"), Json::array());
  EXPECT_EQ(ok("webview", "get_all_webviews"), Json::array());
}

TEST_F(CommandGroups, FeaturesLinuxLacks) {
  struct Case {
    const char* group;
    const char* command;
  };
  const Case cases[] = {
      {"window", "set_progress_bar"},      {"window", "set_badge_count"},
      {"window", "set_content_protected"}, {"window", "set_effects"},
      {"app", "set_dock_visibility"},      {"app", "fetch_data_store_identifiers"},
      {"menu", "set_as_app_menu"},         {"menu", "set_as_help_menu_for_nsapp"},
      {"menu", "set_as_windows_menu_for_nsapp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The rows share one set of arguments whether or not a command uses them, and the refusal must
    // name the command that was called.
    EXPECT_EQ(refusal(c.group, c.command, {{"value", true}, {"rid", 1}}),
              std::string(c.command) + " is not supported on this platform");
  }
}

// Follows one menu through its edits: save is appended, wrap goes before it, and a separator is
// inserted at position 1, giving wrap, separator, save. The later calls depend on that order and
// on the ids collected on the way.
TEST_F(CommandGroups, MenuCommandsEditTheTree) {
  const Json menu = ok("menu", "new", {{"kind", "Menu"}, {"options", {{"id", "root"}}}});
  ASSERT_TRUE(menu.is_object());
  EXPECT_EQ(menu["id"], "root");
  const Json rid = menu["rid"];
  const Json save = ok("menu", "new", {{"kind", "MenuItem"}, {"options", {{"id", "save"}, {"text", "Save"}}}});

  // Items may be given as the id of an existing resource, as here, or as a list of descriptions to
  // create, as in the next two calls.
  EXPECT_EQ(ok("menu", "append", {{"rid", rid}, {"items", save["rid"]}}), Json());
  EXPECT_EQ(ok("menu", "prepend", {{"rid", rid}, {"items", {{{"kind", "Check"}, {"id", "wrap"}, {"text", "Wrap"}}}}}),
            Json());
  EXPECT_EQ(ok("menu", "insert",
               {{"rid", rid}, {"items", {{{"kind", "Predefined"}, {"item", "Separator"}}}}, {"position", 1}}),
            Json());
  Json items = ok("menu", "items", {{"rid", rid}});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["id"], "wrap");
  EXPECT_EQ(items[1]["kind"], "Predefined");
  // The appended item keeps the id it was created with, so the menu holds the same item and not a
  // copy under a new id.
  EXPECT_EQ(items[2]["rid"], save["rid"]);

  // Wrap was created from a description, so its id is not known yet; looking it up by name
  // supplies the one the next calls need.
  const Json wrap = ok("menu", "get", {{"rid", rid}, {"id", "wrap"}});
  EXPECT_EQ(ok("menu", "set_checked", {{"rid", wrap["rid"]}, {"checked", true}}), Json());
  EXPECT_EQ(ok("menu", "is_checked", {{"rid", wrap["rid"]}}), true);
  EXPECT_EQ(ok("menu", "set_text", {{"rid", save["rid"]}, {"text", "Save As"}}), Json());
  EXPECT_EQ(ok("menu", "text", {{"rid", save["rid"]}}), "Save As");
  EXPECT_EQ(ok("menu", "set_enabled", {{"rid", save["rid"]}, {"enabled", false}}), Json());
  EXPECT_EQ(ok("menu", "is_enabled", {{"rid", save["rid"]}}), false);
  EXPECT_EQ(ok("menu", "set_accelerator", {{"rid", save["rid"]}, {"accelerator", "CmdOrCtrl+S"}}), Json());
  // The accelerator is reported as the script wrote it, not in the toolkit's notation.
  EXPECT_EQ(ok("menu", "get", {{"rid", rid}, {"id", "save"}})["accelerator"], "CmdOrCtrl+S");
  // An unknown name inside a menu answers null, unlike an unknown resource id, which is an error.
  EXPECT_EQ(ok("menu", "get", {{"rid", rid}, {"id", "absent"}}), Json());

  // Removing by position returns the removed item, here the separator. Once save is removed as
  // well, wrap is the one left.
  EXPECT_EQ(ok("menu", "remove_at", {{"rid", rid}, {"position", 1}})["kind"], "Predefined");
  EXPECT_EQ(ok("menu", "remove", {{"rid", rid}, {"item", save["rid"]}}), Json());
  EXPECT_EQ(ok("menu", "items", {{"rid", rid}}).size(), 1u);

  EXPECT_EQ(refusal("menu", "new", {{"kind", "Tray"}}), "unknown menu item kind: Tray");
  // Save has left the menu but its resource is still open, so the refusals below are about its
  // kind and not about an unknown id.
  EXPECT_EQ(refusal("menu", "set_checked", {{"rid", save["rid"]}, {"checked", true}}),
            "a menu item cannot be checked");
  EXPECT_EQ(refusal("menu", "append", {{"rid", save["rid"]}, {"items", wrap["rid"]}}),
            "a menu item cannot hold items");
  EXPECT_EQ(refusal("menu", "popup", {{"rid", save["rid"]}}), "only a menu or a submenu can pop up");
  // A real menu passes the check of its kind and fails at the window lookup, whereas the item
  // above is refused for its kind although there is no window either.
  EXPECT_EQ(refusal("menu", "popup", {{"rid", rid}}), "window not found: main");
  EXPECT_EQ(refusal("menu", "set_as_window_menu", {{"rid", rid}}), "window not found: main");

  const Json defaults = ok("menu", "create_default");
  // Counts the top-level entries of the default menu, so adding or removing one means changing
  // this number.
  EXPECT_EQ(ok("menu", "items", {{"rid", defaults["rid"]}}).size(), 5u);
}

}  // namespace
}  // namespace zm
