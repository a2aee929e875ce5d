#include "shell/app/application.h"

#include <gdk/gdkx.h>

#include <algorithm>

#include "base/i18n.h"
#include "base/try.h"
#include "shell/app/app_builder.h"
#include "shell/bridge/bridge_message.h"
#include "shell/bridge/bridge_scripts.h"
#include "shell/browsing/web_view_behaviour.h"
#include "shell/commands/builtin_groups.h"
#include "base/fatal.h"
#include "base/main_thread.h"
#include "shell/window/close_requests.h"
#include "shell/window/web_view.h"

namespace zm {
namespace {

// One line that says what is wrong with the user's saved sign-in and what
// they can do; the folder and the technical detail go in the tooltip.
NoticeText storage_notice(StorageTrouble trouble, const std::string& dir, const std::string& detail) {
  NoticeText text;
  switch (trouble) {
    case StorageTrouble::CookiesNotCarried:
      text.line = _("Your sign-in could not be moved to its new place, so it may not be kept this time. "
                    "Free some space on the disk, then close this window and open it again.");
      text.name = _("Your sign-in may not be kept");
      break;
    case StorageTrouble::CookiesBusy:
      text.line = _("Another window of this program was still moving your sign-in to its new place, so it may not be "
                    "kept this time. Close this window and open it again.");
      text.name = _("Your sign-in may not be kept");
      break;
    case StorageTrouble::CookiesUnopenable:
      text.line = _("Your saved sign-in could not be opened, so changes to it may not be kept. Nothing was changed "
                    "or removed; the details say why.");
      text.name = _("Your saved sign-in could not be opened");
      break;
    case StorageTrouble::CookiesUnwritable:
      text.line = _("Your saved sign-in can be read but not changed, so a new sign-in will not be kept. Nothing was "
                    "changed or removed; the details say why.");
      text.name = _("Your sign-in will not be kept");
      break;
    case StorageTrouble::CookiesDamaged:
    case StorageTrouble::NoTrouble:
      text.line = _("Your saved sign-in was damaged and could not be read, so you need to sign in again. The damaged file was kept.");
      text.name = _("Your saved sign-in could not be read");
      break;
  }
  // Translators: a tooltip; %s is a folder.
  g_autofree gchar* where = g_strdup_printf(_("Folder: %s"), dir.c_str());
  text.detail = detail.empty() ? where : std::string(where) + "\n" + detail;
  return text;
}

}  // namespace

Application::Application(Context context, std::vector<std::unique_ptr<Extension>> extensions,
                         std::optional<CertificateAllowance> allowed_certificate,
                         BrowsingOptions browsing,
                         DesktopOptions desktop,
                         std::shared_ptr<RendererCheck> renderer_check)
    : context_(std::move(context)),
      allowed_certificate_(std::move(allowed_certificate)),
      access_(std::move(context_.grants)),
      extensions_(std::move(extensions)),
      browsing_(std::move(browsing)),
      desktop_options_(std::move(desktop)),
      renderer_check_(std::move(renderer_check)) {}

Result<void> Application::build(int& argc, char**& argv) {
  // Trying the web engine's sandbox takes a few process starts; it runs
  // while the toolkit and the shell are set up.
  sandbox_ = SandboxCheck::start();
  // The program name doubles as the X11 window class and the Wayland app id,
  // so docks match the window to the installed desktop entry. GDK would
  // otherwise capitalise the class, which no desktop entry name matches.
  g_set_prgname(context_.package.package_name.c_str());
  if (!gtk_init_check(&argc, &argv))
    fatal("Failed to initialize gtk backend!: Failed to initialize GTK (cannot open display)");
  gdk_set_program_class(context_.package.package_name.c_str());
  honour_close_requests();
  // The web engine's helper processes open the display from the environment,
  // not from our command line: hand them the one GTK opened, so --display
  // reaches them too.
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) g_setenv("DISPLAY", gdk_display_get_name(display), TRUE);

  // No application id: every start is its own process with its own window.
  gtk_app_ = GRef<GtkApplication>(gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS));
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(gtk_app_.get()), nullptr, &error))
    return Error{std::string("registering the application: ") + error->message};
  g_signal_connect(gtk_app_.get(), "activate", G_CALLBACK(on_activate), this);

  auto desktop = make_desktop_behaviour(desktop_options_, context_);
  if (!desktop) return Error{"desktop options: " + desktop.error().message};
  desktop_ = std::move(desktop.value());

  register_command_groups();
  for (auto& extension : extensions_) {
    if (auto setup = extension->setup(*this); !setup)
      return Error{"extension " + std::string(extension->name()) + ": " + setup.error().message};
  }
  std::vector<PageScript> page_scripts;
  for (auto& extension : extensions_)
    for (auto& script : extension->page_scripts()) page_scripts.push_back(script);
  popups_ = std::make_unique<PopupWindows>(browsing_, std::move(page_scripts), desktop_.notification_origins);
  return success();
}

int Application::run(const char* program) {
  // GTK has taken its own options out of the command line; nothing else on
  // it means anything to this program, so the loop sees only the name.
  char* args[] = {const_cast<char*>(program), nullptr};
  const int status = g_application_run(G_APPLICATION(gtk_app_.get()), 1, args);
  for (auto& extension : extensions_) extension->exit(*this);
  windows_.clear();
  popups_.reset();
  return status;
}

void Application::on_activate(GApplication*, gpointer data) {
  auto* self = static_cast<Application*>(data);
  if (self->activated_) return;
  self->activated_ = true;
  for (const WindowDefinition& definition : self->context_.config.app.windows) {
    if (!definition.create) continue;
    if (auto created = self->create_window(definition); !created)
      fatal("Failed to setup app: " + created.error().message);
  }
}

void Application::register_command_groups() {
  for (CommandGroup& group : builtin_command_groups(*this)) dispatcher_.add_group(std::move(group));
  // The channel facility: the host streams nothing to pages in this program,
  // so every fetch names an unknown channel.
  dispatcher_.add_group(CommandGroup{
      "__CHANNEL__",
      {CommandSpec{"fetch", {}, Execution::MainThread, [](CommandCall&) -> Result<Json> {
                     return Error{"channel not found"};
                   }}}});
  for (auto& extension : extensions_)
    if (auto group = extension->commands()) dispatcher_.add_group(std::move(*group));
}

void Application::on_bridge_message(const std::string& label, BridgeMessage message,
                                    BridgeAnswer answer) {
  // Each window has one web view, labelled like the window. The labels come
  // from the web view the message arrived on, the URL and the document from
  // the relay in the calling frame, the top-level address from the window.
  Caller caller{label, label, std::move(message.frame_url), std::move(message.document)};
  for (const auto& window : windows_)
    if (window->label() == label && window->web_view()) {
      caller.top_url = window->committed_uri();
      caller.local_secret = holds_local_secret(window->web_view(), message.local_secret);
    }
  dispatcher_.dispatch_message(*this, caller, message.message,
                               [answer = std::move(answer)](const Json& id, Result<Json> result) {
                                 Json reply{{"id", id}, {"ok", result.ok()}};
                                 if (result) reply["value"] = std::move(result.value());
                                 else reply["error"] = result.error().message;
                                 auto text = dump_bounded_json(reply);
                                 if (!text) {
                                   Json refused{{"id", id}, {"ok", false}, {"error", "result: " + text.error().message}};
                                   return answer(refused.dump());
                                 }
                                 answer(text.value());
                               });
}

Result<void> Application::create_window(const WindowDefinition& definition) {
  // The engine would end the whole program when it cannot start a web
  // process in its sandbox; and web content never runs unconfined. So no web
  // view is made unless the sandbox works.
  if (const SandboxTrouble trouble = sandbox_->trouble(); trouble != SandboxTrouble::NoTrouble) {
    show_sandbox_notice(definition, trouble);
    return success();
  }
  WebViewOptions options{context_.config.identifier, {}};
  options.assets = context_.assets;
  options.allowed_certificate = allowed_certificate_ ? &*allowed_certificate_ : nullptr;
  options.origin_of = [this](WebKitWebView* view) -> std::string {
    for (const auto& window : windows_)
      if (window->web_view() == view) return window->origin();
    return "null";
  };
  options.attach_desktop = [this](WebKitWebView* view, WebKitWebContext* web_context) {
    attach_desktop_behaviour(view, web_context, desktop_);
  };
  if (renderer_check_) options.rendering = renderer_check_->path();
  options.bridge = [this, label = definition.label](BridgeMessage message, BridgeAnswer answer) {
    on_bridge_message(label, std::move(message), std::move(answer));
  };
  // A file drop is the shell's, reported to the window's pages as an event
  // rather than handed to the page's own drop handling.
  options.on_file_drop = [this, label = definition.label](const FileDrop& drop) {
    emit_event("zelvo://drag-drop", Json{{"paths", drop.paths}, {"position", {{"x", drop.x}, {"y", drop.y}}}},
               label);
  };
  for (auto& extension : extensions_)
    for (auto& script : extension->page_scripts()) options.page_scripts.push_back(script);

  BrowsingOptions browsing = browsing_;
  options.on_storage_trouble = [&browsing](StorageTrouble trouble, const std::string& dir, const std::string& detail) {
    browsing.start_notice = storage_notice(trouble, dir, detail);
  };
  // The window's own watch of the room tells of a full disk, at the start
  // and while the program runs, and keeps the workspace from loading
  // without room.
  browsing.data_dir = definition.data_directory ? definition.data_directory
                                                : web_view_data_dir(context_.config.identifier);

  auto web_view = ZM_TRY(create_web_view(definition, options));
  // The window's description may still turn the developer tools off where
  // the build has them.
  browsing.developer_tools = browsing_.developer_tools && definition.devtools.value_or(true);
  browsing.zoom_keys = definition.zoom_hotkeys_enabled ? ZoomKeys::Enabled : ZoomKeys::Disabled;
  WebViewBehaviour::attach(web_view, browsing, *popups_);
  // Listeners belong to documents: when the view shows a new one, those of
  // the documents it replaced end.
  watch_documents(web_view, [this, label = definition.label] { events_.forget_webview(label); });
  auto window = WebViewWindow::create(
      definition, WindowIcon{context_.icon_rgba, context_.icon_width, context_.icon_height, context_.icon_sizes_png},
      web_view, gtk_app_.get(),
      [this](WebViewWindow& window, const WindowEvent& event) { on_window_event(window, event); });
  windows_.push_back(window);

  for (auto& extension : extensions_) extension->window_created(*this, window);
  window->present_and_load();
  return success();
}

void Application::show_sandbox_notice(const WindowDefinition& definition, SandboxTrouble trouble) {
  // One notice says it for every window the program would have opened.
  if (sandbox_notice_shown_) return;
  sandbox_notice_shown_ = true;
  const SandboxNoticeText text = sandbox_notice_text(trouble, definition.title, sandbox_->result());
  g_printerr("%s. %s%s%s\n", text.heading.c_str(), text.remedy.c_str(), text.detail.empty() ? "" : " ",
             text.detail.c_str());
  // Owned by the application's window list; closing it ends the program,
  // which then exits normally.
  auto* window = GTK_WINDOW(gtk_application_window_new(gtk_app_.get()));
  gtk_window_set_title(window, definition.title.c_str());
  gtk_window_set_default_size(window, int(definition.width), int(definition.height));
  gtk_container_add(GTK_CONTAINER(window), sandbox_notice_widget(text, definition.background_color));
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

void Application::on_window_event(WebViewWindow& window, const WindowEvent& event) {
  for (auto& extension : extensions_) extension->window_event(*this, window, event);
  if (event.kind == WindowEventKind::Destroyed) {
    events_.forget_webview(window.label());
    // The window is still inside its own signal handler: let go of it from
    // the loop, not from here.
    main_thread::post([this, gone = &window] {
      std::erase_if(windows_, [&](const auto& live) { return live.get() == gone; });
    });
  }
}

std::vector<std::shared_ptr<Window>> Application::windows() {
  auto live = live_windows();
  return {live.begin(), live.end()};
}

std::shared_ptr<Window> Application::window(std::string_view label) { return find_window(label); }

std::vector<std::shared_ptr<WebViewWindow>> Application::live_windows() {
  return main_thread::invoke([this] {
    std::vector<std::shared_ptr<WebViewWindow>> live;
    for (auto& window : windows_)
      if (window->native()) live.push_back(window);
    return live;
  });
}

std::shared_ptr<WebViewWindow> Application::find_window(std::string_view label) {
  return main_thread::invoke([this, label]() -> std::shared_ptr<WebViewWindow> {
    for (auto& live : windows_)
      if (live->label() == label && live->native()) return live;
    return nullptr;
  });
}

void Application::emit_event(const std::string& event, const Json& payload,
                             const std::optional<std::string>& target) {
  main_thread::invoke([&] {
    for (auto& live : windows_) {
      if (!live->web_view()) continue;
      if (target && live->label() != *target) continue;
      for (const EventHub::Listener& listener : events_.listeners(event, &live->label())) {
        Json message{{"handler", listener.handler},
                     {"event", {{"event", event}, {"id", listener.event_id}, {"payload", payload}}}};
        // Payloads from pages were bounded when they came in; one the host
        // made too deep is not delivered rather than overflowing the stack.
        auto text = dump_bounded_json(message);
        if (!text) continue;
        run_in_bridge_world(live->web_view(), event_delivery_script(listener.document, text.value()));
      }
    }
  });
}

Error AppBuilder::run(Context context) && {
  // The application lives until the process exits; extensions may keep
  // references to it from their hooks.
  static Application* application = nullptr;
  application = new Application(std::move(context), std::move(extensions_), std::move(allowed_certificate_),
                                std::move(browsing_),
                                std::move(desktop_), std::move(renderer_check_));
  ZM_TRY(application->build(argc_, argv_));
  const int status = application->run(argc_ > 0 ? argv_[0] : "zelvo-meridan");
  std::exit(status);
}

}  // namespace zm
