#include "shell/window/renderer_check.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <glib.h>
#include <wayland-client.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace zm {

namespace {

// A driver that has not answered by then is taken for a broken one. Loading
// Mesa's software rasteriser for the first time takes about a second of CPU
// on a busy two-core machine; a GPU driver a small part of that.
constexpr auto kPatience = std::chrono::seconds(4);

constexpr EGLenum kGlRenderer = 0x1F01;  // GL_RENDERER, without pulling in a GL header

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool has_extension(const char* extensions, const char* name) {
  if (!extensions) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
    if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

std::string egl_failure(const char* what) {
  g_autofree gchar* text = g_strdup_printf("%s failed (EGL error 0x%04x)", what, eglGetError());
  return text;
}

// The decision is a developer's question, not the user's: it is logged at
// debug level under a domain of its own.
constexpr const char kLogDomain[] = "zelvo-rendering";

// Asks one initialised EGL display for its renderer's name: a GLES context
// made current without a surface where the driver allows it, otherwise on a
// 1x1 pbuffer.
RendererAnswer read_renderer(EGLDisplay display) {
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return {std::nullopt, egl_failure("eglBindAPI")};
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  const bool surfaceless = has_extension(extensions, "EGL_KHR_surfaceless_context") &&
                           has_extension(extensions, "EGL_KHR_no_config_context");
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!surfaceless) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1)
      return {std::nullopt, "no pbuffer configuration for GLES 2"};
  }
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) return {std::nullopt, egl_failure("eglCreateContext")};
  EGLSurface surface = EGL_NO_SURFACE;
  if (!surfaceless) {
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
  }
  RendererAnswer answer;
  if (!surfaceless && surface == EGL_NO_SURFACE) {
    answer.failure = egl_failure("eglCreatePbufferSurface");
  } else if (!eglMakeCurrent(display, surface, surface, context)) {
    answer.failure = egl_failure("eglMakeCurrent");
  } else {
    using GetString = const unsigned char* (*)(EGLenum);
    auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
    if (name) answer.renderer = reinterpret_cast<const char*>(name);
    else answer.failure = "glGetString(GL_RENDERER) gave nothing";
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  eglDestroyContext(display, context);
  return answer;
}

RendererAnswer ask_display(EGLenum platform, void* native) {
  EGLDisplay display = eglGetPlatformDisplay(platform, native, nullptr);
  if (display == EGL_NO_DISPLAY) return {std::nullopt, egl_failure("eglGetPlatformDisplay")};
  if (!eglInitialize(display, nullptr, nullptr)) return {std::nullopt, egl_failure("eglInitialize")};
  RendererAnswer answer = read_renderer(display);
  eglTerminate(display);
  return answer;
}

// The check itself, on its own thread: the first display system of the
// toolkit's order that accepts a connection is the one asked, as the
// toolkit will open the first that does.
RendererAnswer ask_renderer(const std::vector<DisplaySystem>& systems, const std::optional<std::string>& name) {
  const char* display_name = name ? name->c_str() : nullptr;
  for (DisplaySystem system : systems) {
    if (system == DisplaySystem::Wayland) {
      wl_display* wayland = wl_display_connect(display_name);
      if (!wayland) continue;
      RendererAnswer answer = ask_display(EGL_PLATFORM_WAYLAND_KHR, wayland);
      wl_display_disconnect(wayland);
      return answer;
    }
    // libX11 1.8 makes Xlib thread-safe by itself, and this connection is
    // this thread's alone.
    Display* x11 = XOpenDisplay(display_name);
    if (!x11) continue;
    RendererAnswer answer = ask_display(EGL_PLATFORM_X11_KHR, x11);
    XCloseDisplay(x11);
    return answer;
  }
  return {std::nullopt, "no display to ask"};
}

// The GPU device nodes of this machine; a few directory entries, read in
// microseconds on the main thread.
GpuDeviceNodes gpu_device_nodes() {
  GpuDeviceNodes nodes;
  if (GDir* dri = g_dir_open("/dev/dri", 0, nullptr)) {
    while (const char* name = g_dir_read_name(dri)) nodes.dri.emplace_back(name);
    g_dir_close(dri);
  }
  for (const char* vendor : {"nvidiactl", "mali0", "galcore", "pvrsrvkm"}) {
    g_autofree gchar* path = g_build_filename("/dev", vendor, nullptr);
    if (g_file_test(path, G_FILE_TEST_EXISTS)) nodes.vendor.emplace_back(vendor);
  }
  return nodes;
}

}  // namespace

// Shared by the check's thread and the main thread; the thread may outlive
// the RendererCheck when its driver never answers.
struct RendererCheck::State {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  RendererAnswer answer;
  double wall_ms = 0;
  double cpu_ms = 0;
  // Decided at once, by an engine switch or by the device nodes; no thread
  // was started.
  std::optional<RenderingDecision> decided;
};

std::shared_ptr<RendererCheck> RendererCheck::start(int argc, char** argv) {
  auto state = std::make_shared<State>();
  const auto began = std::chrono::steady_clock::now();
  const double cpu_began = thread_cpu_ms();
  state->decided =
      decided_by_engine_switches(g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), g_getenv("WEBKIT_FORCE_COMPOSITING_MODE"));
  if (!state->decided) state->decided = decided_by_device_nodes(gpu_device_nodes());
  if (state->decided) {
    state->wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    state->cpu_ms = thread_cpu_ms() - cpu_began;
    return std::shared_ptr<RendererCheck>(new RendererCheck(state));
  }

  std::vector<DisplaySystem> systems = display_systems_to_try(g_getenv("GDK_BACKEND"));
  std::optional<std::string> name = display_option(argc, argv);
  std::thread([state, systems = std::move(systems), name = std::move(name)] {
    const auto began = std::chrono::steady_clock::now();
    const double cpu_began = thread_cpu_ms();
    RendererAnswer answer = ask_renderer(systems, name);
    // The thread ends here; EGL's per-thread state goes with it.
    eglReleaseThread();
    const double cpu = thread_cpu_ms() - cpu_began;
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    std::lock_guard lock(state->mutex);
    state->answer = std::move(answer);
    state->wall_ms = wall;
    state->cpu_ms = cpu;
    state->done = true;
    state->done_changed.notify_all();
  }).detach();
  return std::shared_ptr<RendererCheck>(new RendererCheck(std::move(state)));
}

RenderingPath RendererCheck::path() {
  if (decided_) return path_;
  decided_ = true;
  if (state_->decided) {
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG,
          "%s The renderer was not asked. The check took %.3f ms (%.3f ms of CPU) at start; the first web view "
          "waited 0.0 ms for it.",
          state_->decided->reason.c_str(), state_->wall_ms, state_->cpu_ms);
    path_ = state_->decided->path;
    return path_;
  }
  const auto began = std::chrono::steady_clock::now();
  std::unique_lock lock(state_->mutex);
  const bool answered = state_->done_changed.wait_for(lock, kPatience, [this] { return state_->done; });
  const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  const RendererAnswer answer =
      answered ? state_->answer : RendererAnswer{std::nullopt, "the GL driver did not answer in time"};
  const RenderingDecision decision = decide_rendering_path(answer);
  path_ = decision.path;
  if (answered)
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "%s The check took %.1f ms (%.1f ms of CPU) on its own thread; the first web view waited %.1f ms for it.",
            decision.reason.c_str(), state_->wall_ms, state_->cpu_ms, waited);
  else
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "%s The first web view waited %.1f ms for it.", decision.reason.c_str(), waited);
  return path_;
}

}  // namespace zm
