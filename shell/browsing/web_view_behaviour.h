#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "base/gobject_ptr.h"
#include "shell/browsing/browsing_options.h"
#include "shell/browsing/crash_recovery.h"
#include "shell/browsing/error_page.h"
#include "shell/browsing/find_bar.h"
#include "shell/browsing/shortcut_keys.h"

namespace zm {

class PopupWindows;

// What makes one web view behave like a desktop app's window: readable
// failures in place of the engine's invisible ones, recovery when its
// content process dies, pop-up windows for allowed origins, the usual
// window keys for keys the page leaves alone, a trimmed context menu, and
// spell checking from the first key typed. It belongs to the web view and
// ends with it. Main thread only.
class WebViewBehaviour {
 public:
  // Gives `view` the behaviour and wraps it: an overlay that carries the find
  // bar, in a vertical box that gives the shell's lines their own room above
  // (the crash notice) and below (the downloads area) the page. Returns the
  // box (floating) for the window to pack.
  static GtkWidget* attach(WebKitWebView* view, const BrowsingOptions& options, PopupWindows& popups);

  ~WebViewBehaviour();
  WebViewBehaviour(const WebViewBehaviour&) = delete;
  WebViewBehaviour& operator=(const WebViewBehaviour&) = delete;

 private:
  WebViewBehaviour(WebKitWebView* view, GtkBox* box, GtkOverlay* overlay, const BrowsingOptions& options,
                   PopupWindows& popups);

  // How long the notice over a page that was reloaded after its process
  // ended stays, unless the user dismisses it first.
  static constexpr guint kCrashNoticeSeconds = 12;

  void show_trouble(PageTrouble trouble, const std::string& message, const std::string& address);
  void show_crash_notice();
  void hide_crash_notice();
  bool run_shortcut(ShortcutAction action);
  void open_find_bar();
  void print();

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors,
                                gpointer self);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_unhandled_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  WebKitWebView* view_;
  GtkOverlay* overlay_;  // the view's parent; owned by the window
  GtkWidget* crash_notice_ = nullptr;  // in the box above the page; owned by it
  GRef<GtkWidget> crash_notice_ref_;  // keeps it readable when the box went first
  guint crash_notice_timer_ = 0;
  BrowsingOptions options_;
  PopupWindows& popups_;
  CrashRecovery crashes_;
  // The address whose trouble page is being loaded, and the one whose
  // trouble page is showing: reloading that page loads the address again.
  std::string trouble_loading_;
  std::string trouble_shown_;
  std::unique_ptr<FindBar> find_bar_;  // made when first asked for
  double wheel_zoom_ = 0;  // smooth Ctrl+scroll not yet worth a zoom step
};

}  // namespace zm
