/*
 * Checks the choice between software rendering and the engine's default through tables of inputs
 * and expected answers. Separate suites feed in renderer names, engine switches and device nodes,
 * each calling its rule directly with literal values, so no result depends on the machine running
 * the tests. The switch and device-node rules may return no decision, and the tables check that as
 * strictly as the decisions themselves. The remaining tests cover which display systems are tried,
 * in which order, and how the display is read from the command line.
 */
#include "shell/window/rendering_rule.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace zm {
namespace {

struct RendererCase {
  const char* name;
  RendererAnswer answer;
  RenderingPath path;
};

// GoogleTest finds this overload by argument type and prints the row's name beside a failure;
// without it the parameter would appear as raw bytes.
void PrintTo(const RendererCase& c, std::ostream* os) { *os << c.name; }

// Builds the answer of a query that succeeded, with no failure text. An empty `text` still gives a
// present name, which differs from the nullopt in the failure rows.
RendererAnswer renderer(const char* text) { return {std::string(text), ""}; }

class RendererRule : public testing::TestWithParam<RendererCase> {};

TEST_P(RendererRule, ChoosesThePath) {
  const RendererCase& c = GetParam();
  const RenderingDecision decision = decide_rendering_path(c.answer);
  EXPECT_EQ(decision.path, c.path) << decision.reason;
  // Holds for every row, including those that keep the default and the failure that came without
  // words.
  EXPECT_FALSE(decision.reason.empty());
}

constexpr auto kSoftware = RenderingPath::Software;
constexpr auto kDefault = RenderingPath::EngineDefault;

// Several rows guard against matching too loosely or too strictly. The AMD name contains "LLVM
// 15.0.6" yet keeps the default, so "LLVM" alone must not count as software. The zink and D3D12
// rows show that the part in parentheses can settle the answer: "D3D12" appears with both
// outcomes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererRule,
    testing::Values(
        // What Mesa reports where there is no GPU, or no working driver for it.
        RendererCase{"llvmpipe", renderer("llvmpipe (LLVM 15.0.6, 256 bits)"), kSoftware},
        RendererCase{"softpipe", renderer("softpipe"), kSoftware},
        RendererCase{"old swrast", renderer("Software Rasterizer"), kSoftware},
        RendererCase{"swrast by name", renderer("Mesa swrast"), kSoftware},
        RendererCase{"zink over llvmpipe", renderer("zink (llvmpipe (LLVM 15.0.6, 256 bits))"), kSoftware},
        RendererCase{"upper case", renderer("LLVMPIPE (LLVM 17.0.0, 128 bits)"), kSoftware},
        RendererCase{"SwiftShader", renderer("Google SwiftShader"), kSoftware},
        RendererCase{"WSL without a GPU", renderer("D3D12 (Microsoft Basic Render Driver)"), kSoftware},
        // No usable GL at all.
        RendererCase{"no display for EGL", {std::nullopt, "no EGL display for this display system"}, kSoftware},
        RendererCase{"initialisation failed", {std::nullopt, "eglInitialize failed (0x3001)"}, kSoftware},
        RendererCase{"empty renderer name", renderer(""), kSoftware},
        RendererCase{"failure without words", {std::nullopt, ""}, kSoftware},
        // Real GPUs keep the engine's default.
        RendererCase{"Intel", renderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), kDefault},
        RendererCase{"AMD", renderer("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"),
                     kDefault},
        RendererCase{"NVIDIA", renderer("NVIDIA GeForce RTX 3060/PCIe/SSE2"), kDefault},
        RendererCase{"virgl in a VM with a GPU", renderer("virgl (Mesa Intel(R) Xe Graphics (TGL GT2))"), kDefault},
        RendererCase{"WSL with a GPU", renderer("D3D12 (NVIDIA GeForce RTX 3060)"), kDefault},
        // A name the rule does not know is not guessed at.
        RendererCase{"unknown", renderer("Frobnicator 9000"), kDefault},
        RendererCase{"software-sounding but unknown", renderer("Soft GPU"), kDefault}));

struct SwitchCase {
  const char* name;
  const char* disable;
  const char* force;
  // False means the rule returns nullopt and leaves the choice open, not that it picks software.
  bool decides;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class EngineSwitches : public testing::TestWithParam<SwitchCase> {};

TEST_P(EngineSwitches, DecideAloneWhenSet) {
  const SwitchCase& c = GetParam();
  const auto decision = decided_by_engine_switches(c.disable, c.force);
  ASSERT_EQ(decision.has_value(), c.decides);
  // Where a switch decides, the engine's own handling stays untouched.
  if (decision) EXPECT_EQ(decision->path, RenderingPath::EngineDefault);
}

// Null stands for a variable that is not set, which differs from one set to nothing: disable ""
// decides, while disable "0" and null do not.
INSTANTIATE_TEST_SUITE_P(Cases, EngineSwitches,
                         testing::Values(SwitchCase{"neither", nullptr, nullptr, false},
                                         SwitchCase{"disable", "1", nullptr, true},
                                         SwitchCase{"disable empty", "", nullptr, true},
                                         SwitchCase{"disable 0", "0", nullptr, false},
                                         SwitchCase{"force", nullptr, "1", true},
                                         SwitchCase{"force 0", nullptr, "0", false},
                                         SwitchCase{"both", "1", "1", true}));

// The parameterised suite is registered as "Cases/EngineSwitches", so this plain test can share
// the name without a clash.
TEST(EngineSwitches, DisablingWinsOverForcing) {
  const auto decision = decided_by_engine_switches("1", "1");
  ASSERT_TRUE(decision);
  // Either switch yields the same path, so only the reason can show which of them won.
  EXPECT_NE(decision->reason.find("WEBKIT_DISABLE_COMPOSITING_MODE"), std::string::npos);
}

struct NodesCase {
  const char* name;
  GpuDeviceNodes nodes;
  // True expects a decision for software; false expects no decision at all, so a visible node does
  // not by itself promise a working GPU.
  bool software_without_asking;
};

void PrintTo(const NodesCase& c, std::ostream* os) { *os << c.name; }

class DeviceNodes : public testing::TestWithParam<NodesCase> {};

TEST_P(DeviceNodes, DecideOnlyWhereNoGpuCanBeReached) {
  const auto decision = decided_by_device_nodes(GetParam().nodes);
  ASSERT_EQ(decision.has_value(), GetParam().software_without_asking);
  if (decision) EXPECT_EQ(decision->path, RenderingPath::Software);
}

// An entry such as "by-path" does not count as a device, but a lone "card0" does. The second list
// matters even when the first is empty: "nvidiactl" or "mali0" is enough to withhold the software
// decision.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceNodes,
    testing::Values(NodesCase{"no /dev/dri at all", {}, true},
                    NodesCase{"only the by-path links", {{"by-path"}, {}}, true},
                    NodesCase{"render node", {{"by-path", "card0", "renderD128"}, {}}, false},
                    NodesCase{"card node only", {{"card0"}, {}}, false},
                    NodesCase{"NVIDIA without its DRM module", {{}, {"nvidiactl"}}, false},
                    NodesCase{"ARM vendor driver", {{}, {"mali0"}}, false}));

struct BackendCase {
  const char* name;
  const char* gdk_backend;
  std::vector<DisplaySystem> order;
};

void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.name; }

class DisplayOrder : public testing::TestWithParam<BackendCase> {};

TEST_P(DisplayOrder, FollowsTheToolkit) {
  // Vector equality compares order as well as content, so the same systems in the wrong sequence
  // fail.
  EXPECT_EQ(display_systems_to_try(GetParam().gdk_backend), GetParam().order);
}

constexpr auto kWayland = DisplaySystem::Wayland;
constexpr auto kX11 = DisplaySystem::X11;

// "*" adds the systems not yet named, so "x11,*" gives X11 then Wayland, with X11 listed once.
// Spaces around names are ignored, an empty value acts like an unset one, and a list naming
// neither system yields an empty order.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayOrder,
                         testing::Values(BackendCase{"unset", nullptr, {kWayland, kX11}},
                                         BackendCase{"empty", "", {kWayland, kX11}},
                                         BackendCase{"x11", "x11", {kX11}},
                                         BackendCase{"wayland", "wayland", {kWayland}},
                                         BackendCase{"x11 then any", "x11,*", {kX11, kWayland}},
                                         BackendCase{"any", "*", {kWayland, kX11}},
                                         BackendCase{"spaces", " x11 , wayland ", {kX11, kWayland}},
                                         BackendCase{"only others", "broadway", {}}));

// The counts passed leave out the closing null, as argc does.
TEST(DisplayOption, TakesTheLastBeforeTheEndOfOptions) {
  const char* none[] = {"zelvo", "--sync", nullptr};
  EXPECT_EQ(display_option(2, const_cast<char**>(none)), std::nullopt);
  // Both spellings are accepted and the later one wins: ":3" is replaced by ":7", then "--" ends
  // the options, so ":9" is never considered.
  const char* both[] = {"zelvo", "--display", ":3", "--display=:7", "--", "--display=:9", nullptr};
  EXPECT_EQ(display_option(6, const_cast<char**>(both)), ":7");
  // An option with no value after it counts as absent; the null behind it must not be read as a
  // value.
  const char* dangling[] = {"zelvo", "--display", nullptr};
  EXPECT_EQ(display_option(2, const_cast<char**>(dangling)), std::nullopt);
}

}  // namespace
}  // namespace zm
