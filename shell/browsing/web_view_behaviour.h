#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "shell/browsing/browsing_options.h"
#include "shell/browsing/crash_recovery.h"
#include "shell/browsing/error_page.h"
#include "shell/browsing/find_bar.h"
#include "shell/browsing/load_progress.h"
#include "shell/browsing/navigation_guard.h"
#include "shell/page/navigation_rule.h"
#include "shell/browsing/notice_line.h"
#include "shell/browsing/origin_bar.h"
#include "shell/browsing/page_focus.h"
#include "shell/browsing/shortcut_keys.h"

namespace zm {

class PopupWindows;

// Whose window a web view fills: a window of the application's description
// (its home is the workspace site) or a pop-up a page opened.
enum class ViewRole { Described, Popup };

// What makes one web view behave like a desktop app's window: readable
// failures in place of the engine's invisible ones, recovery when its
// content process dies, pop-up windows for allowed origins, the usual
// window keys for keys the page leaves alone, a trimmed context menu,
// spell checking from the first key typed, the origin bar above pages of
// other sites, the guard on who may replace the top-level page (navigation_guard.h), links of
// other schemes handed to the desktop, and printing only when the user asked.
// It belongs to the web view and ends with it. Main thread only.
class WebViewBehaviour {
 public:
  // Gives `view` the behaviour and wraps it: an overlay that carries the find
  // bar, in a vertical box that gives the shell's lines their own room above
  // (the origin bar, the notice lines) and below (the downloads area) the
  // page. Returns the
  // box (floating) for the window to pack.
  static GtkWidget* attach(WebKitWebView* view, const BrowsingOptions& options, PopupWindows& popups,
                           ViewRole role = ViewRole::Described);

  ~WebViewBehaviour();
  WebViewBehaviour(const WebViewBehaviour&) = delete;
  WebViewBehaviour& operator=(const WebViewBehaviour&) = delete;

 private:
  WebViewBehaviour(WebKitWebView* view, GtkBox* box, GtkOverlay* overlay, const BrowsingOptions& options,
                   PopupWindows& popups, ViewRole role);

  void show_trouble(PageTrouble trouble, const std::string& message, const std::string& address,
                    LoadCause cause = LoadCause::Other, const std::string& proxy = "");
  void show_trouble(ErrorPageText text);
  // Shows `text` once the desktop's proxy resolver has said whether its
  // address goes through a proxy, naming the proxy on the page;
  // `unless_loading`: not over a load started meanwhile.
  void show_trouble_behind_proxy(ErrorPageText text, bool unless_loading);
  void watch_room();
  void check_room();
  void retry_when_online();
  void stop_retrying();
  void retry_trouble();
  void show_crash_notice(bool again = false);
  void watch_responsiveness(guint seconds);
  void reload_unresponsive();
  // Shows the error page for a main-frame HTTP error response with nothing
  // the engine can show (a declared empty body, a type it cannot show, as a
  // proxy's refusal comes); false for any other response.
  bool show_error_response(WebKitResponsePolicyDecision* decision);
  bool run_shortcut(ShortcutAction action);
  void open_find_bar();
  void print(PrintRequest request, WebKitPrintOperation* operation);
  void show_site();
  void choose_canvas();
  void page_committed();
  // The main frame's committed address, as the engine reported it to this
  // process; empty before the first commit.
  const std::string& committed() const;
  void update_title();
  bool take_external_link(const std::string& uri, WebKitNavigationAction* action);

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
  static gboolean on_input(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_title(WebKitWebView*, GParamSpec*, gpointer self);
  static void on_responsiveness(WebKitWebView*, GParamSpec*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  WebKitWebView* view_;
  GtkBox* box_;  // the overlay's parent, holding the shell's lines; owned by the window
  GtkOverlay* overlay_;  // the view's parent; owned by the box
  // A view can outlive its window (the window keeps one that was in a page's
  // fullscreen): the bars it may still build need their parents to exist.
  GRef<GtkWidget> box_ref_;
  GRef<GtkWidget> overlay_ref_;
  BrowsingOptions options_;
  PopupWindows& popups_;
  const ViewRole role_;
  LoadProgress progress_;
  CrashRecovery crashes_;
  std::unique_ptr<NoticeLine> crash_notice_;  // made when a page is first reloaded after its process ended
  std::unique_ptr<NoticeLine> start_notice_;  // the options' start notice, when there is one
  std::unique_ptr<FindBar> find_bar_;  // made when first asked for
  std::unique_ptr<OriginBar> origin_bar_;  // made when a page of another site first shows
  std::unique_ptr<NoticeLine> scheme_notice_;  // made when a link's scheme first has no program
  std::optional<std::string> scheme_notice_origin_;  // the site whose link the line is about
  std::unique_ptr<NoticeLine> unresponsive_line_;  // made when a page first stops responding
  guint unresponsive_timer_ = 0;  // the grace before the line, while the page does not respond
  guint retry_timer_ = 0;         // the next try of a page the network may mend
  guint room_timer_ = 0;          // the watch on the data directory's room
  bool disk_full_ = false;        // what the watch saw last
  std::unique_ptr<NoticeLine> disk_line_;  // made when the disk is first full
  gulong network_changed_ = 0;    // on the desktop's network monitor, while such a page stands
  unsigned commit_token_ = 0;
  std::unique_ptr<NavigationGuard> guard_;  // for windows of the description only
  // Whether the window shows a page of another site, and the window's own
  // title from before, given back when the page is the workspace's again.
  bool foreign_ = false;
  std::string home_title_;
  // Whether the page is drawn on the light canvas, and the view's own
  // colour from before, given back when it is not.
  bool light_canvas_ = false;
  GdkRGBA home_canvas_{};
  UserActivation activation_;  // real input this view received
  PageTabHandOff tab_hand_off_{GTK_WIDGET(view_)};
  bool print_dialog_open_ = false;
  // Shared with a print dialog's nested loop, which may outlive this object.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  double wheel_zoom_ = 0;  // smooth Ctrl+scroll not yet worth a zoom step
};

}  // namespace zm
