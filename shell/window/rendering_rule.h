#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zm {

// How the web views draw. The engine's default composites the page through
// GL; where GL is Mesa's software rasteriser that costs seconds before the
// page reaches the screen, and drawing without GL compositing is far quicker.
enum class RenderingPath {
  EngineDefault,  // leave the engine's hardware acceleration policy alone
  Software,       // no GL compositing: the engine's "never" policy
};

// What the machine's GL said when asked: the renderer's name (GL_RENDERER)
// when a context could be made, otherwise why not.
struct RendererAnswer {
  std::optional<std::string> renderer;
  std::string failure;
};

struct RenderingDecision {
  RenderingPath path = RenderingPath::EngineDefault;
  std::string reason;  // one sentence, for the debug log
};

// True for the names of renderers that draw on the CPU: Mesa's llvmpipe,
// softpipe and swrast (also behind zink or d3d12), SwiftShader and
// Windows' basic render driver behind WSL. Case does not matter.
bool is_software_renderer(std::string_view renderer);

// The rule: a software renderer, or no usable GL at all, takes the software
// path; every other answer, a renderer the rule does not know included,
// keeps the engine's default.
RenderingDecision decide_rendering_path(const RendererAnswer& answer);

// The engine's own switches, WEBKIT_DISABLE_COMPOSITING_MODE and
// WEBKIT_FORCE_COMPOSITING_MODE, as the engine reads them: set to anything
// but "0". Either one decides alone and the renderer is not asked: the
// engine already composites without GL, or the user wants GL whatever it is.
std::optional<RenderingDecision> decided_by_engine_switches(const char* disable_compositing,
                                                            const char* force_compositing);

// The device nodes through which a GPU's GL driver reaches the hardware:
// the names in /dev/dri (renderD128, card0, ...) and the vendor nodes found
// in /dev (nvidiactl for NVIDIA's own driver; mali0, galcore and pvrsrvkm
// for the vendor drivers of ARM boards).
struct GpuDeviceNodes {
  std::vector<std::string> dri;
  std::vector<std::string> vendor;
};

// Where no GPU device node exists, no GL driver can reach a GPU: the renderer
// can only be a software one, and the software path is taken without loading
// any GL. Otherwise nothing is decided yet: the renderer has to be asked (a
// node may belong to a GPU without 3D, or to one the user may not open).
std::optional<RenderingDecision> decided_by_device_nodes(const GpuDeviceNodes& nodes);

// The display systems the toolkit tries, in its order, for a GDK_BACKEND
// value (null when unset): a comma-separated list where "*" stands for the
// default order, Wayland before X11. Names the toolkit knows but this check
// does not reach (broadway, ...) are left out.
enum class DisplaySystem { Wayland, X11 };
std::vector<DisplaySystem> display_systems_to_try(const char* gdk_backend);

// The display named on the command line with the toolkit's --display option,
// which the toolkit prefers to the environment.
std::optional<std::string> display_option(int argc, char** argv);

}  // namespace zm
