#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zm {

// The engine starts every web content process through bubblewrap, with a
// filtering D-Bus proxy beside it, both from fixed paths. When either cannot
// start, the engine ends the whole program on the spot (it does not report a
// failed load or an ended process), so the shell tries the sandbox itself
// before any web process exists and shows a notice instead of a web view.
struct SandboxPrograms {
  std::string bubblewrap = "/usr/bin/bwrap";
  std::string dbus_proxy = "/usr/bin/xdg-dbus-proxy";
};

// A bubblewrap run with the namespaces the engine asks for (its own user
// namespace when bubblewrap is not set-user-ID, and UTS, PID, IPC and network
// namespaces) that starts the D-Bus proxy inside, as the engine does.
std::vector<std::string> sandbox_probe_argv(const SandboxPrograms& programs);

// What the probe found.
struct SandboxProbeResult {
  bool bubblewrap_present = true;
  bool dbus_proxy_present = true;
  // The probe's exit status; nothing when it could not be started at all.
  std::optional<int> exit_status;
  std::string error_output;  // what bubblewrap wrote on standard error
};

enum class SandboxTrouble {
  NoTrouble,
  BubblewrapMissing,
  DbusProxyMissing,
  BothMissing,
  Refused,  // bubblewrap is there but the system refuses what it needs
};

SandboxTrouble diagnose_sandbox(const SandboxProbeResult& result);

// The words of the notice shown in the window in place of the web view.
struct SandboxNoticeText {
  std::string heading;
  std::string explanation;
  std::string remedy;  // what to install or enable
  std::string detail;  // bubblewrap's own words, or empty
};

SandboxNoticeText sandbox_notice_text(SandboxTrouble trouble, const std::string& program_name,
                                      const SandboxProbeResult& result);

}  // namespace zm
