#include "shell/application.h"

#include <algorithm>

#include "shell/app_builder.h"
#include "shell/fatal.h"
#include "shell/main_thread.h"
#include "shell/web_view.h"

namespace zm {

Application::Application(Context context, std::vector<std::unique_ptr<Extension>> extensions)
    : context_(std::move(context)), extensions_(std::move(extensions)) {}

Result<void> Application::build(int& argc, char**& argv) {
  // The program name doubles as the X11 window class and the Wayland app id,
  // so docks match the window to the installed desktop entry. GDK would
  // otherwise capitalise the class, which no desktop entry name matches.
  g_set_prgname(context_.package.package_name.c_str());
  if (!gtk_init_check(&argc, &argv))
    fatal("Failed to initialize gtk backend!: Failed to initialize GTK (cannot open display)");
  gdk_set_program_class(context_.package.package_name.c_str());

  // No application id: every start is its own process with its own window.
  gtk_app_ = GRef<GtkApplication>(gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS));
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(gtk_app_.get()), nullptr, &error))
    return Error{std::string("registering the application: ") + error->message};
  g_signal_connect(gtk_app_.get(), "activate", G_CALLBACK(on_activate), this);

  for (auto& extension : extensions_) {
    if (auto setup = extension->setup(*this); !setup)
      return Error{"extension " + std::string(extension->name()) + ": " + setup.error().message};
  }
  return success();
}

int Application::run(const char* program) {
  // GTK has taken its own options out of the command line; nothing else on
  // it means anything to this program, so the loop sees only the name.
  char* args[] = {const_cast<char*>(program), nullptr};
  const int status = g_application_run(G_APPLICATION(gtk_app_.get()), 1, args);
  for (auto& extension : extensions_) extension->exit(*this);
  windows_.clear();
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

Result<void> Application::create_window(const WindowDefinition& definition) {
  WebViewOptions options{context_.config.identifier, {}};
  for (auto& extension : extensions_)
    for (auto& script : extension->page_scripts()) options.page_scripts.push_back(script);

  auto web_view = create_web_view(definition, options);
  if (!web_view) return web_view.error();
  auto window = WebViewWindow::create(
      definition, context_, web_view.value(), gtk_app_.get(),
      [this](WebViewWindow& window, const WindowEvent& event) { on_window_event(window, event); });
  windows_.push_back(window);

  for (auto& extension : extensions_) extension->window_created(*this, window);
  window->present_and_load(definition);
  return success();
}

void Application::on_window_event(WebViewWindow& window, const WindowEvent& event) {
  for (auto& extension : extensions_) extension->window_event(*this, window, event);
  if (event.kind == WindowEventKind::Destroyed) {
    // The window is still inside its own signal handler: let go of it from
    // the loop, not from here.
    main_thread::post([this, gone = &window] {
      std::erase_if(windows_, [&](const auto& live) { return live.get() == gone; });
    });
  }
}

std::vector<std::shared_ptr<Window>> Application::windows() {
  return main_thread::invoke([this] {
    return std::vector<std::shared_ptr<Window>>(windows_.begin(), windows_.end());
  });
}

std::shared_ptr<Window> Application::window(std::string_view label) {
  return main_thread::invoke([this, label]() -> std::shared_ptr<Window> {
    for (auto& live : windows_)
      if (live->label() == label) return live;
    return nullptr;
  });
}

Error AppBuilder::run(Context context) && {
  // The application lives until the process exits; extensions may keep
  // references to it from their hooks.
  static Application* application = nullptr;
  application = new Application(std::move(context), std::move(extensions_));
  if (auto built = application->build(argc_, argv_); !built) return built.error();
  const int status = application->run(argc_ > 0 ? argv_[0] : "zelvo-meridan");
  std::exit(status);
}

}  // namespace zm
