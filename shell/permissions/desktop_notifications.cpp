#include "shell/permissions/desktop_notifications.h"

#include <gio/gio.h>

#include <deque>
#include <map>
#include <memory>

#include "base/gobject_ptr.h"
#include "shell/permissions/permission_policy.h"

namespace zm {
namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 5000;
// Notifications the server still shows are remembered to route clicks back;
// beyond this many, the oldest are closed so the table stays small.
constexpr size_t kMaxLive = 32;

struct ViewState {
  NotificationIdentity identity;
  NotificationBudget budget;
};

struct Shown {
  GRef<WebKitNotification> notification;
  GRef<WebKitWebView> view;
  uint64_t order = 0;
};

// The one link to the notification server, shared by every web view of the
// process. Lives on the main thread; the bus delivers its signals there.
class NotificationServer {
 public:
  static NotificationServer& get() {
    static NotificationServer* server = new NotificationServer();  // lives until exit
    return *server;
  }

  void show(WebKitWebView* view, WebKitNotification* notification, const NotificationIdentity& identity);

 private:
  struct Pending {
    NotificationServer* server;
    GRef<WebKitNotification> notification;
    GRef<WebKitWebView> view;
    bool closed_by_page = false;
    gulong closed_handler = 0;
  };
  // A notification asked for before the link to the server was ready.
  struct Waiting {
    std::unique_ptr<Pending> pending;
    NotificationIdentity identity;
  };
  // The link is made on first use, without ever blocking the main loop: a
  // slow or hung session bus or notification server must not freeze the
  // windows. Notifications wait meanwhile, each for the call's timeout at
  // most.
  enum class Link { Unmade, Connecting, Ready, Failed };

  void connect();
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer self);
  void link_done(bool ready);
  std::unique_ptr<Pending> watch(WebKitWebView* view, WebKitNotification* notification);
  void send(std::unique_ptr<Pending> pending, const NotificationIdentity& identity);
  GVariant* notify_parameters(WebKitNotification* notification, const NotificationIdentity& identity) const;
  void close_on_server(uint32_t id);
  void forget(uint32_t id);
  void clicked(uint32_t id);
  static void on_notified(GObject* bus, GAsyncResult* result, gpointer data);
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* parameters, gpointer self);

  GRef<GDBusConnection> bus_;
  Link link_ = Link::Unmade;
  std::deque<Waiting> waiting_;
  bool body_markup_ = true;  // until the server says otherwise, page text is escaped
  std::map<uint32_t, Shown> shown_;
  std::map<WebKitNotification*, uint32_t> ids_;
  uint64_t next_order_ = 0;
};

void NotificationServer::connect() {
  if (link_ != Link::Unmade) return;
  link_ = Link::Connecting;
  // The server lives until exit, so the callbacks always find it.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, this);
}

void NotificationServer::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<NotificationServer*>(data);
  self->bus_ = GRef<GDBusConnection>(g_bus_get_finish(result, nullptr));
  if (!self->bus_) {
    self->link_done(false);
    return;
  }
  // Only the server itself may report clicks and closes: another peer on the
  // bus cannot fake them.
  g_dbus_connection_signal_subscribe(self->bus_.get(), kBusName, kInterface, nullptr, kObjectPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_signal, self, nullptr);
  // Page text goes into the body; a server that reads the body as markup gets
  // it escaped, one that does not gets it as it is. Asked once; a server
  // that does not answer in time gets it escaped.
  g_dbus_connection_call(self->bus_.get(), kBusName, kObjectPath, kInterface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, on_capabilities,
                         self);
}

void NotificationServer::on_capabilities(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<NotificationServer*>(data);
  g_autoptr(GVariant) capabilities = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (capabilities) {
    g_autofree const gchar** names = nullptr;
    g_variant_get(capabilities, "(^a&s)", &names);
    self->body_markup_ = names && g_strv_contains(names, "body-markup");
  }
  self->link_done(true);
}

void NotificationServer::link_done(bool ready) {
  link_ = ready ? Link::Ready : Link::Failed;
  std::deque<Waiting> waiting = std::move(waiting_);
  waiting_.clear();
  for (Waiting& entry : waiting) send(std::move(entry.pending), entry.identity);
}

std::unique_ptr<NotificationServer::Pending> NotificationServer::watch(WebKitWebView* view,
                                                                       WebKitNotification* notification) {
  auto pending = std::make_unique<Pending>(
      Pending{this, GRef<WebKitNotification>::retain(notification), GRef<WebKitWebView>::retain(view)});
  // The page may close it (or navigate away) before the server has answered.
  pending->closed_handler = g_signal_connect(notification, "closed", G_CALLBACK(+[](WebKitNotification*, gpointer data) {
                                               static_cast<Pending*>(data)->closed_by_page = true;
                                             }),
                                             pending.get());
  return pending;
}

GVariant* NotificationServer::notify_parameters(WebKitNotification* notification,
                                                const NotificationIdentity& identity) const {
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  g_autofree gchar* escaped = body_markup_ ? g_markup_escape_text(body ? body : "", -1) : g_strdup(body ? body : "");

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE_STRING_ARRAY);
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  if (!identity.icon_name.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identity.icon_name.c_str()));
  const size_t expected = size_t(identity.icon_width) * identity.icon_height * 4;
  if (expected && identity.icon_rgba.size() == expected) {
    // The icon itself travels along, so the notification carries the
    // program's mark even where its icon is not installed in the theme.
    GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, identity.icon_rgba.data(),
                                                 identity.icon_rgba.size(), 1);
    g_variant_builder_add(&hints, "{sv}", "image-data",
                          g_variant_new("(iiibii@ay)", int(identity.icon_width), int(identity.icon_height),
                                        int(identity.icon_width * 4), TRUE, 8, 4, pixels));
  }
  return g_variant_new("(susssasa{sv}i)", identity.app_name.c_str(), 0u, identity.icon_name.c_str(),
                       title && *title ? title : identity.app_name.c_str(), escaped, &actions, &hints, -1);
}

void NotificationServer::show(WebKitWebView* view, WebKitNotification* notification,
                              const NotificationIdentity& identity) {
  if (link_ == Link::Failed) {
    webkit_notification_close(notification);
    return;
  }
  auto pending = watch(view, notification);
  if (link_ == Link::Ready) {
    send(std::move(pending), identity);
    return;
  }
  // Each window's budget bounds what a page can queue here; this bounds the
  // sum of them.
  if (waiting_.size() >= kMaxLive) {
    g_signal_handler_disconnect(notification, pending->closed_handler);
    webkit_notification_close(notification);
    return;
  }
  waiting_.push_back(Waiting{std::move(pending), identity});
  connect();
}

void NotificationServer::send(std::unique_ptr<Pending> pending, const NotificationIdentity& identity) {
  WebKitNotification* notification = pending->notification.get();
  if (pending->closed_by_page || link_ != Link::Ready) {
    g_signal_handler_disconnect(notification, pending->closed_handler);
    if (!pending->closed_by_page) webkit_notification_close(notification);
    return;
  }
  g_dbus_connection_call(bus_.get(), kBusName, kObjectPath, kInterface, "Notify",
                         notify_parameters(notification, identity), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                         kCallTimeoutMs, nullptr, on_notified, pending.release());
}

void NotificationServer::on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  NotificationServer* self = pending->server;
  WebKitNotification* notification = pending->notification.get();
  g_signal_handler_disconnect(notification, pending->closed_handler);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (!reply) {
    if (!pending->closed_by_page) webkit_notification_close(notification);
    return;
  }
  uint32_t id = 0;
  g_variant_get(reply, "(u)", &id);
  if (pending->closed_by_page) {
    self->close_on_server(id);
    return;
  }
  self->shown_[id] = Shown{pending->notification, pending->view, self->next_order_++};
  self->ids_[notification] = id;
  g_signal_connect(notification, "closed", G_CALLBACK(+[](WebKitNotification* closed, gpointer server) {
                     auto* me = static_cast<NotificationServer*>(server);
                     auto found = me->ids_.find(closed);
                     if (found == me->ids_.end()) return;
                     const uint32_t gone = found->second;
                     me->forget(gone);
                     me->close_on_server(gone);
                   }),
                   self);
  while (self->shown_.size() > kMaxLive) {
    auto oldest = self->shown_.begin();
    for (auto it = self->shown_.begin(); it != self->shown_.end(); ++it)
      if (it->second.order < oldest->second.order) oldest = it;
    const uint32_t old_id = oldest->first;
    GRef<WebKitNotification> old = oldest->second.notification;
    self->forget(old_id);
    self->close_on_server(old_id);
    webkit_notification_close(old.get());
  }
}

void NotificationServer::close_on_server(uint32_t id) {
  if (!bus_) return;
  g_dbus_connection_call(bus_.get(), kBusName, kObjectPath, kInterface, "CloseNotification", g_variant_new("(u)", id),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
}

void NotificationServer::forget(uint32_t id) {
  auto found = shown_.find(id);
  if (found == shown_.end()) return;
  WebKitNotification* notification = found->second.notification.get();
  g_signal_handlers_disconnect_by_data(notification, this);
  ids_.erase(notification);
  shown_.erase(found);
}

void NotificationServer::clicked(uint32_t id) {
  auto found = shown_.find(id);
  if (found == shown_.end()) return;
  Shown entry = found->second;
  webkit_notification_clicked(entry.notification.get());
  // The user wants to see what the notification is about: the window comes
  // to the front, as long as the view still sits in one.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(entry.view.get()));
  if (GTK_IS_WINDOW(toplevel) && gtk_widget_is_toplevel(toplevel)) gtk_window_present(GTK_WINDOW(toplevel));
}

void NotificationServer::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                   GVariant* parameters, gpointer data) {
  auto* self = static_cast<NotificationServer*>(data);
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    uint32_t id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    self->clicked(id);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    uint32_t id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    auto found = self->shown_.find(id);
    if (found == self->shown_.end()) return;
    GRef<WebKitNotification> notification = found->second.notification;
    self->forget(id);
    // The page hears that its notification is gone.
    webkit_notification_close(notification.get());
  }
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  if (!state->budget.admit(NotificationBudget::Clock::now())) {
    webkit_notification_close(notification);
    return TRUE;
  }
  NotificationServer::get().show(view, notification, state->identity);
  return TRUE;
}

}  // namespace

void show_notifications_on_desktop(WebKitWebView* view, NotificationIdentity identity) {
  auto* state = new ViewState{std::move(identity), {}};
  g_signal_connect_data(view, "show-notification", G_CALLBACK(on_show_notification), state,
                        +[](gpointer data, GClosure*) { delete static_cast<ViewState*>(data); }, GConnectFlags(0));
}

}  // namespace zm
