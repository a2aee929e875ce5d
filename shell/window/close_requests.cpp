#include "shell/window/close_requests.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/gobject_ptr.h"
#include "shell/window/close_rule.h"

namespace zm {
namespace {

// Windows are main-thread objects; both sets are read and written there only.
// An entry leaves its set when its window is destroyed.
std::set<GtkWindow*>& taking_requests() {
  static auto* windows = new std::set<GtkWindow*>;
  return *windows;
}

// The shell's own dependent windows, with how each goes.
std::map<GtkWindow*, std::function<void()>>& dependents() {
  static auto* windows = new std::map<GtkWindow*, std::function<void()>>;
  return *windows;
}

// The vetoes of each window that has any, in the order they were added.
struct Veto {
  unsigned token;
  std::shared_ptr<std::function<bool()>> keeps;
};
std::map<GtkWindow*, std::vector<Veto>>& vetoes() {
  static auto* windows = new std::map<GtkWindow*, std::vector<Veto>>;
  return *windows;
}

template <class Set>
void forget_when_destroyed(GtkWindow* window, Set& set) {
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                     static_cast<Set*>(data)->erase(GTK_WINDOW(widget));
                   }),
                   &set);
}

bool belongs_to(GtkWindow* window, GtkWindow* owner) {
  for (GtkWindow* parent = gtk_window_get_transient_for(window); parent;
       parent = gtk_window_get_transient_for(parent))
    if (parent == owner) return true;
  return false;
}

OtherWindow describe(GtkWindow* window, GtkWindow* owner) {
  GtkWindowType type = GTK_WINDOW_TOPLEVEL;
  g_object_get(window, "type", &type, nullptr);
  return OtherWindow{.belongs_to_closing = belongs_to(window, owner),
                     .made_by_shell = dependents().contains(window),
                     .modal_dialog = type == GTK_WINDOW_TOPLEVEL && gtk_window_get_modal(window),
                     .toolkit_popup = type == GTK_WINDOW_POPUP};
}

void deliver(GtkWindow* window, GdkEvent* event) {
  // As GTK does for a close request, without its check of the grab; the
  // window may be destroyed by its own handlers meanwhile.
  GRef<GtkWidget> keep = GRef<GtkWidget>::retain(GTK_WIDGET(window));
  gboolean kept = FALSE;
  g_signal_emit_by_name(keep.get(), "delete-event", event, &kept);
  if (!kept) gtk_widget_destroy(keep.get());
}

void on_event(GdkEvent* event, gpointer) {
  if (event->type == GDK_DELETE && event->any.window) {
    gpointer data = nullptr;
    gdk_window_get_user_data(event->any.window, &data);
    if (data && GTK_IS_WINDOW(data) && taking_requests().contains(GTK_WINDOW(data))) {
      deliver(GTK_WINDOW(data), event);
      return;
    }
  }
  gtk_main_do_event(event);
}

}  // namespace

void honour_close_requests() { gdk_event_handler_set(on_event, nullptr, nullptr); }

void take_close_requests(GtkWindow* window) {
  if (taking_requests().insert(window).second) forget_when_destroyed(window, taking_requests());
}

void mark_as_dependent(GtkWindow* window, std::function<void()> close) {
  if (!close) close = [window] { gtk_widget_destroy(GTK_WIDGET(window)); };
  auto [entry, added] = dependents().insert_or_assign(window, std::move(close));
  if (added) forget_when_destroyed(window, dependents());
}

void request_close(GtkWindow* window) {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) event->any.window = GDK_WINDOW(g_object_ref(gdk));
  event->any.send_event = TRUE;
  deliver(window, event);
  gdk_event_free(event);
}

void close_dependents(GtkWindow* owner) {
  // The list holds no references; take them before anything is destroyed,
  // as destroying one window may destroy others of the list.
  std::vector<GRef<GtkWidget>> going;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next)
    if (fate_on_close(describe(GTK_WINDOW(item->data), owner)) == OnClose::ClosesWithIt)
      going.push_back(GRef<GtkWidget>::retain(GTK_WIDGET(item->data)));
  g_list_free(toplevels);
  for (const auto& widget : going) {
    // A window destroyed meanwhile with another of the list has left the
    // table, and destroying it again does nothing.
    auto own = dependents().find(GTK_WINDOW(widget.get()));
    if (own != dependents().end()) {
      // A copy: closing may forget the entry while it runs.
      std::function<void()> close = own->second;
      close();
    } else if (GTK_IS_DIALOG(widget.get())) {
      // A dialog may be running a loop of its own for whoever opened it (the
      // engine's print dialog does), which destroys it once its loop returns:
      // destroyed here, it would be destroyed a second time after it was
      // freed. Answered as closed, it goes the way its owner lets it go.
      gtk_dialog_response(GTK_DIALOG(widget.get()), GTK_RESPONSE_DELETE_EVENT);
    } else {
      gtk_widget_destroy(widget.get());
    }
  }
}

unsigned add_close_veto(GtkWindow* window, std::function<bool()> keeps) {
  static unsigned last_token = 0;
  auto& all = vetoes();
  if (!all.contains(window)) forget_when_destroyed(window, all);
  all[window].push_back(Veto{++last_token, std::make_shared<std::function<bool()>>(std::move(keeps))});
  return last_token;
}

void forget_close_veto(GtkWindow* window, unsigned token) {
  auto found = vetoes().find(window);
  if (found == vetoes().end()) return;
  std::erase_if(found->second, [token](const Veto& veto) { return veto.token == token; });
}

bool close_vetoed(GtkWindow* window) {
  auto found = vetoes().find(window);
  if (found == vetoes().end()) return false;
  // A copy: a veto may forget itself, or others, while it is asked.
  const std::vector<Veto> round = found->second;
  for (const Veto& veto : round)
    if ((*veto.keeps)()) return true;
  return false;
}

}  // namespace zm
