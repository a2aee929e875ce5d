// The shell's window object with its web view, made through the shell's own
// code paths in a real (virtual) display, and watched for leaks: every test
// fails when a window, web view or other per-window object it made is still
// alive once the test is over and the main loop has drained.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "shell/description/context.h"
#include "shell/window/web_view.h"
#include "shell/window/webview_window.h"
#include "tests/shell_window/object_watch.h"
#include "tests/support/temp_dir.h"

namespace zm {
namespace {

using testing::ObjectWatch;

// The application every window of this process belongs to, registered as the
// shell registers its own (no id: no bus name, no single instance).
GtkApplication* test_application() {
  static GtkApplication* application = [] {
    GtkApplication* made = gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS);
    g_autoptr(GError) error = nullptr;
    if (!g_application_register(G_APPLICATION(made), nullptr, &error))
      ADD_FAILURE() << "registering the application: " << error->message;
    return made;
  }();
  return application;
}

// Runs the main loop until `done` holds or 10 s have passed; whether it held.
bool run_until(const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    guint tick = g_timeout_add(10, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    if (GSource* source = g_main_context_find_source_by_id(nullptr, tick)) g_source_destroy(source);
  }
  return true;
}

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(data_dir_.empty()); }

  void TearDown() override {
    // The test's own handles go first; what the shell made must then go with
    // the window.
    window_.reset();
    watch_.expect_all_released();
  }

  // A window with its web view, built the way the application builds each of
  // its windows, and every GObject made for it under watch.
  void open(WindowDefinition definition = {}) {
    if (definition.url.empty()) definition.url = "about:blank";
    definition.data_directory = data_dir_;
    WebViewOptions options{"com.example.shell-window-test", {}};
    options.bridge = [](BridgeMessage, BridgeAnswer answer) { answer("{}"); };
    auto view = create_web_view(definition, options);
    ASSERT_TRUE(view) << view.error().message;
    WebKitWebView* web_view = view.value();
    watch_.watch(web_view, "web view");
    watch_.watch(webkit_web_view_get_context(web_view), "web context");
    watch_.watch(webkit_web_view_get_user_content_manager(web_view), "user content manager");
    watch_.watch(webkit_web_view_get_website_data_manager(web_view), "website data manager");
    window_ = WebViewWindow::create(definition, WindowIcon{}, web_view, test_application(),
                                    [this](WebViewWindow&, const WindowEvent& event) {
                                      events_.push_back(event);
                                    });
    ASSERT_TRUE(window_);
    watch_.watch(window_->native(), "native window");
  }

  // Shows the window and waits until the display has mapped it.
  void show() {
    window_->present_and_load();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_->native())); }))
        << "the window was never mapped";
  }

  // Closes the window as the window manager's close button does.
  void close() {
    gtk_window_close(window_->native());
    ASSERT_TRUE(run_until([&] { return window_->native() == nullptr; })) << "the window was never destroyed";
  }

  bool saw(WindowEventKind kind) const {
    return std::any_of(events_.begin(), events_.end(), [&](const auto& event) { return event.kind == kind; });
  }
  // The size the last Resized event reported.
  std::optional<PhysicalSize> last_resize() const {
    for (auto event = events_.rbegin(); event != events_.rend(); ++event)
      if (event->kind == WindowEventKind::Resized) return event->size;
    return std::nullopt;
  }

  ObjectWatch watch_;
  zm::testing::TempDir scratch_;
  const std::string& data_dir_ = scratch_.path();
  std::shared_ptr<WebViewWindow> window_;
  std::vector<WindowEvent> events_;
};

TEST_F(ShellWindowTest, HoldsItsWebViewAndLetsEverythingGoOnClose) {
  open();
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window_->native())), GTK_WIDGET(window_->web_view()));
  EXPECT_EQ(window_->label(), "main");
  show();
  EXPECT_EQ(window_->is_visible().value(), true);

  close();
  EXPECT_TRUE(saw(WindowEventKind::CloseRequested));
  EXPECT_TRUE(saw(WindowEventKind::Destroyed));
  EXPECT_EQ(window_->web_view(), nullptr);
  // The object outlives its native window; every call on it now fails.
  auto size = window_->inner_size();
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error().message, "the window has been destroyed");
  EXPECT_FALSE(window_->set_size({100, 100}));
}

TEST_F(ShellWindowTest, MenuContainerTakesTheWebViewAndGoesWithTheWindow) {
  open();
  GtkBox* box = window_->menu_container();
  watch_.watch(box, "menu container");
  EXPECT_EQ(window_->menu_container(), box) << "made once, then reused";
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window_->native())), GTK_WIDGET(box));
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(window_->web_view())), GTK_WIDGET(box));
  show();
  close();
}

TEST_F(ShellWindowTest, WatchNamesAWebViewSomeoneStillHolds) {
  open();
  show();
  // As a handler that took a reference and never let go would.
  GRef<WebKitWebView> kept = GRef<WebKitWebView>::retain(window_->web_view());
  close();
  std::vector<std::string> left = watch_.survivors(200);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.front(), "web view (WebKitWebView, 1 refs)") << ::testing::PrintToString(left);
  kept = {};
}

// Requests in physical pixels, as pages and extensions make them, and what the
// window reports once the display has carried them out. The virtual display
// has scale 1 and no window manager, so a position is taken as asked.
struct GeometryCase {
  const char* name;
  PhysicalPosition position;
  PhysicalSize size;
};

const GeometryCase kGeometryCases[] = {
    {"ordinary", {120, 80}, {640, 480}},
    {"at_origin", {0, 0}, {320, 200}},
    {"partly_off_screen", {-50, -30}, {500, 400}},
    {"one_pixel", {10, 10}, {1, 1}},
};

class ShellWindowGeometryTest : public ShellWindowTest,
                                public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ShellWindowGeometryTest, MovesAndResizesInPhysicalPixels) {
  const GeometryCase& c = GetParam();
  open();
  show();
  ASSERT_TRUE(window_->set_size(c.size));
  ASSERT_TRUE(window_->set_position(c.position));
  // Done once the display has configured the window and the window has told
  // its listeners the new size.
  EXPECT_TRUE(run_until([&] {
    auto size = window_->inner_size();
    auto position = window_->outer_position();
    return size && size.value() == c.size && position && position.value() == c.position &&
           last_resize() == c.size;
  })) << "size " << window_->inner_size().value().width << "x" << window_->inner_size().value().height
      << ", position " << window_->outer_position().value().x << "," << window_->outer_position().value().y;
  close();
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellWindowGeometryTest, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sizes no window can take are refused before they reach the toolkit.
struct RefusedSizeCase {
  const char* name;
  PhysicalSize size;
};

const RefusedSizeCase kRefusedSizes[] = {
    {"zero_width", {0, 480}},
    {"zero_height", {640, 0}},
};

class ShellWindowRefusedSizeTest : public ShellWindowTest,
                                   public ::testing::WithParamInterface<RefusedSizeCase> {};

TEST_P(ShellWindowRefusedSizeTest, RefusesSizeAndKeepsTheOldOne) {
  open();
  show();
  auto before = window_->inner_size();
  ASSERT_TRUE(before);
  auto refused = window_->set_size(GetParam().size);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "window size must be greater than zero");
  EXPECT_EQ(window_->inner_size().value(), before.value());
  close();
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellWindowRefusedSizeTest, ::testing::ValuesIn(kRefusedSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellWindowTest, ReportsItsStateAsTheDisplaySeesIt) {
  open();
  EXPECT_EQ(window_->is_visible().value(), false) << "not shown before it is presented";
  show();
  EXPECT_EQ(window_->is_visible().value(), true);
  EXPECT_EQ(window_->is_maximized().value(), false);
  EXPECT_EQ(window_->is_minimized().value(), false);
  EXPECT_EQ(window_->is_fullscreen().value(), false);
  EXPECT_EQ(window_->is_decorated().value(), true);
  ASSERT_TRUE(window_->set_decorations(false));
  EXPECT_EQ(window_->is_decorated().value(), false);
  auto monitors = window_->available_monitors();
  ASSERT_TRUE(monitors);
  ASSERT_EQ(monitors.value().size(), 1u);
  EXPECT_EQ(monitors.value()[0].size, (PhysicalSize{1280, 1024}));
  EXPECT_EQ(monitors.value()[0].scale_factor, 1.0);
  close();
}

// The watch itself: it must name an object a test keeps, or the checks above
// prove nothing.
TEST(ObjectWatchTest, NamesAnObjectThatIsStillReferenced) {
  ObjectWatch watch;
  GRef<GObject> kept(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  watch.watch(kept.get(), "kept object");
  EXPECT_NONFATAL_FAILURE(watch.expect_all_released(50), "still alive after the test: kept object (GObject, 1 refs)");
  kept = {};
  EXPECT_TRUE(watch.survivors(0).empty());
}

TEST(ObjectWatchTest, NamesALeakedWindowWithItsWebView) {
  ObjectWatch watch;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  watch.watch(window, "window");
  watch.watch(view, "web view");
  // The toplevel list holds the window until it is destroyed, and the window
  // its web view: forgetting to destroy the window leaks both.
  EXPECT_EQ(watch.survivors(50),
            (std::vector<std::string>{"window (GtkWindow, 1 refs)", "web view (WebKitWebView, 1 refs)"}));
  gtk_widget_destroy(window);
  EXPECT_EQ(watch.survivors(), std::vector<std::string>{});
}

TEST(ObjectWatchTest, IsQuietWhenEverythingWasReleased) {
  ObjectWatch watch;
  {
    GRef<GObject> released(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
    watch.watch(released.get(), "released object");
  }
  // The reference is dropped from the loop, as the shell drops its windows.
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  watch.watch(object, "released from an idle callback");
  g_idle_add([](gpointer data) {
    g_object_unref(data);
    return G_SOURCE_REMOVE;
  }, object);
  EXPECT_EQ(watch.survivors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zm

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "no display: run these tests through run-with-display\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
