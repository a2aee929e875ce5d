/*
 * Decides whether the web views keep the engine's default drawing or go without GL compositing,
 * from facts the caller has gathered. RendererCheck::start tries the engine switches first, then
 * the device nodes; only when both give nullopt is the renderer asked, and decide_rendering_path
 * judges that answer. The last two functions work out which display the question goes to. Nothing
 * here reads the environment or opens a device.
 */
#include "shell/window/rendering_rule.h"

#include <glib.h>

#include <cstring>

namespace zm {

namespace {

// Only unset and exactly "0" count as off; "false" counts as on.
bool switch_on(const char* value) { return value && std::strcmp(value, "0") != 0; }

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  // Hardware names never contain these words; the software ones always do,
  // also when a layer such as zink or d3d12 reports the device underneath
  // ("zink (llvmpipe (LLVM 15.0.6, 256 bits))",
  // "D3D12 (Microsoft Basic Render Driver)").
  static constexpr const char* kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                              "swiftshader", "basic render driver"};
  // The table is matched against this lowered copy, so its entries must stay lower-case. The
  // length is passed because a string_view need not end in a null byte.
  g_autofree gchar* lower = g_ascii_strdown(renderer.data(), static_cast<gssize>(renderer.size()));
  for (const char* name : kSoftware)
    if (std::strstr(lower, name)) return true;
  return false;
}

RenderingDecision decide_rendering_path(const RendererAnswer& answer) {
  // Comes first because the lines below dereference the name. A driver that timed out arrives here
  // too, with its failure text.
  if (!answer.renderer || answer.renderer->empty())
    return {RenderingPath::Software,
            "No usable GL (" + (answer.failure.empty() ? std::string("no renderer name") : answer.failure) +
                "): the web views draw without GL compositing."};
  if (is_software_renderer(*answer.renderer))
    return {RenderingPath::Software,
            "The GL renderer \"" + *answer.renderer + "\" draws in software: the web views draw without GL compositing."};
  return {RenderingPath::EngineDefault,
          "The GL renderer \"" + *answer.renderer + "\" is not a known software one: the engine's default stays."};
}

// Both switches yield EngineDefault, since the engine obeys them by itself; nullopt means neither
// is on.
std::optional<RenderingDecision> decided_by_engine_switches(const char* disable_compositing,
                                                            const char* force_compositing) {
  // The engine looks at the disabling switch first, so it wins when both are set.
  if (switch_on(disable_compositing))
    return RenderingDecision{RenderingPath::EngineDefault,
                             "WEBKIT_DISABLE_COMPOSITING_MODE is set: the engine draws without GL compositing by itself."};
  if (switch_on(force_compositing))
    return RenderingDecision{RenderingPath::EngineDefault,
                             "WEBKIT_FORCE_COMPOSITING_MODE is set: the engine composites through GL."};
  return std::nullopt;
}

std::optional<RenderingDecision> decided_by_device_nodes(const GpuDeviceNodes& nodes) {
  // A node only leaves the question open: nullopt here means the renderer must be asked, not that
  // GL works.
  if (!nodes.vendor.empty()) return std::nullopt;
  // Other entries, such as the by-path directory, do not count as a device.
  for (const std::string& name : nodes.dri)
    if (name.starts_with("renderD") || name.starts_with("card")) return std::nullopt;
  return RenderingDecision{RenderingPath::Software,
                           "No GPU device node (/dev/dri/renderD*, /dev/dri/card*, /dev/nvidiactl, ...): "
                           "the GL renderer can only be a software one, and the web views draw without GL "
                           "compositing."};
}

std::vector<DisplaySystem> display_systems_to_try(const char* gdk_backend) {
  static constexpr DisplaySystem kDefault[] = {DisplaySystem::Wayland, DisplaySystem::X11};
  std::vector<DisplaySystem> order;
  // Keeps the first mention of each system, so "x11,*" gives X11, then Wayland.
  auto add = [&order](DisplaySystem system) {
    for (DisplaySystem known : order)
      if (known == system) return;
    order.push_back(system);
  };
  if (!gdk_backend || !*gdk_backend) {
    for (DisplaySystem system : kDefault) add(system);
    return order;
  }
  g_auto(GStrv) names = g_strsplit(gdk_backend, ",", -1);
  // Unknown names are skipped. A list of nothing else returns an empty order, and ask_renderer
  // then reports that there is no display to ask.
  for (gchar** name = names; *name; ++name) {
    g_strstrip(*name);
    if (std::strcmp(*name, "*") == 0) {
      for (DisplaySystem system : kDefault) add(system);
    } else if (std::strcmp(*name, "wayland") == 0) {
      add(DisplaySystem::Wayland);
    } else if (std::strcmp(*name, "x11") == 0) {
      add(DisplaySystem::X11);
    }
  }
  return order;
}

std::optional<std::string> display_option(int argc, char** argv) {
  // The toolkit takes the last --display it sees and stops at "--".
  std::optional<std::string> display;
  for (int i = 1; i < argc && argv[i]; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--display" && i + 1 < argc && argv[i + 1]) {
      // Steps over the value too, so it is not read as an option itself. A trailing --display
      // without a value leaves an earlier one standing: "--display :1 --display" gives ":1".
      display = argv[++i];
    } else if (arg.starts_with("--display=")) {
      display = std::string(arg.substr(std::strlen("--display=")));
    }
  }
  return display;
}

}  // namespace zm
