/*
 * Plays a file manager on the session bus so that tests can see which ShowItems calls arrive. The
 * constructor starts a thread running serve(), which connects, registers the object, takes the
 * name, reports that it is ready and then runs the main loop. Calls reach handle_method() on that
 * thread and are stored, and wait_for_call() picks them up from the test's thread. mutex_ guards
 * the ready flag and the stored calls, and changed_ announces both.
 */
#include "tests/opener/file_manager_stub.h"

namespace zm::testing_support {

namespace {

constexpr const char* kName = "org.freedesktop.FileManager1";
constexpr const char* kPath = "/org/freedesktop/FileManager1";
// GDBus turns away calls that do not fit this description, so handle_method() can unpack the
// arguments without checking their types.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)xml";

// org.freedesktop.DBus.RequestName's flag and answer.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

}  // namespace

// Returns once serve() has finished its setup, whether or not that worked, so a caller has to look
// at setup_error() before relying on the stub.
FileManagerStub::FileManagerStub(Reply reply)
    : reply_(reply), context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  thread_ = std::thread([this] { serve(); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ready_; });
}

FileManagerStub::~FileManagerStub() {
  // Quitting through the context rather than the loop cannot be lost if the
  // loop has not started running yet.
  g_main_context_invoke(
      context_, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  // serve() uses the context and the members up to its last line, so the thread must have ended
  // before anything is released.
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void FileManagerStub::serve() {
  // GDBus delivers an object's calls to the context that is the thread's default at registration.
  // Without this they would go to the global default context, which this thread does not run.
  g_main_context_push_thread_default(context_);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) connection = nullptr;
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  guint registration = 0;
  bool owns_name = false;

  // The connection is opened from the address because g_bus_get_sync would return the one shared
  // by the whole process.
  g_autofree gchar* address = node ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error) : nullptr;
  // Each step runs only if the one before it succeeded, so error is still null whenever it is
  // handed to the next call, as GLib requires.
  if (address)
    connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
  if (connection) {
    static const GDBusInterfaceVTable vtable = {&FileManagerStub::handle_method, nullptr, nullptr, {}};
    registration =
        g_dbus_connection_register_object(connection, kPath, node->interfaces[0], &vtable, this, nullptr, &error);
  }
  if (registration) {
    // Registered before the name is taken, so no call can find the name
    // without the object behind it.
    g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", kName, kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &error);
    // Stays 0 if the call failed, so the name does not count as owned.
    guint32 result = 0;
    if (answer) g_variant_get(answer, "(u)", &result);
    owns_name = result == kPrimaryOwner;
    if (answer && !owns_name) setup_error_ = "the name already has an owner";
  }
  if (error) setup_error_ = error->message;

  {
    // setup_error_ is written before this lock and not afterwards, so once the constructor has
    // seen ready_ the text can be read without locking.
    std::lock_guard lock(mutex_);
    ready_ = true;
  }
  changed_.notify_all();
  // Also entered after a failed setup; the thread then idles until the destructor quits the loop.
  g_main_loop_run(loop_);

  if (owns_name) {
    // Released and answered before the stub is gone, so a call made after
    // the destructor returns can no longer reach this owner.
    g_autoptr(GVariant) released = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", kName), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  }
  if (registration) g_dbus_connection_unregister_object(connection, registration);
  if (connection) g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_main_context_pop_thread_default(context_);
}

void FileManagerStub::handle_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<FileManagerStub*>(data);
  if (g_strcmp0(method, "ShowItems") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  g_autofree const gchar** uris = nullptr;
  const gchar* startup_id = nullptr;
  // This format allocates the array but borrows the strings from parameters, so the array is freed
  // here and the strings are copied into the Call.
  g_variant_get(parameters, "(^a&s&s)", &uris, &startup_id);
  Call call{.startup_id = startup_id};
  for (const gchar** uri = uris; uri && *uri; ++uri) call.uris.emplace_back(*uri);
  {
    std::lock_guard lock(self->mutex_);
    self->calls_.push_back(std::move(call));
  }
  self->changed_.notify_all();
  // The call is stored before the answer goes out, so a caller that has its reply, even a failure,
  // will find it recorded.
  if (self->reply_ == Reply::Failure)
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.FileManager1.Error.Failed",
                                               "the stub was told to fail");
  else
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Returns the oldest call and leaves it in place, so a second wait gets the same one at once.
// Gives nullopt if none arrives in time; a call recorded before the wait began counts too.
std::optional<FileManagerStub::Call> FileManagerStub::wait_for_call(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return !calls_.empty(); })) return std::nullopt;
  return calls_.front();
}

}  // namespace zm::testing_support
