/*
 * Holds the parts of the sandbox trial that start no process: the command to run, the reading of
 * its outcome and the words for the user. A probe result goes through diagnose_sandbox to become a
 * SandboxTrouble, and sandbox_notice_text turns that into a notice, taking the result again for
 * the detail of a refusal.
 */
#include "shell/window/sandbox_probe.h"

#include <glib.h>

#include "base/i18n.h"

namespace zm {

// The proxy is only asked for its help text, so it ends by itself; exit status 0 then means that
// the namespaces were set up and the proxy could run inside them.
std::vector<std::string> sandbox_probe_argv(const SandboxPrograms& programs) {
  // The whole file system read-only: the probe tests the namespaces, not
  // the engine's choice of what to show the process.
  return {programs.bubblewrap, "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
          "--unshare-uts", "--unshare-pid", "--unshare-ipc", "--unshare-net", "--die-with-parent",
          "--", programs.dbus_proxy, "--help"};
}

SandboxTrouble diagnose_sandbox(const SandboxProbeResult& result) {
  // Has to come before the single checks, or two absent programs would be reported as bubblewrap
  // alone.
  if (!result.bubblewrap_present && !result.dbus_proxy_present) return SandboxTrouble::BothMissing;
  if (!result.bubblewrap_present) return SandboxTrouble::BubblewrapMissing;
  if (!result.dbus_proxy_present) return SandboxTrouble::DbusProxyMissing;
  if (result.exit_status && *result.exit_status == 0) return SandboxTrouble::NoTrouble;
  // Reached with a non-zero status and also with none at all.
  return SandboxTrouble::Refused;
}

namespace {

// The first line bubblewrap wrote, without surrounding space: its error.
std::string first_line(const std::string& text) {
  // g_strstrip edits in place, hence the copy. Stripping before the cut matters: "\nbwrap: x\ny"
  // gives "bwrap: x", not an empty line.
  g_autofree gchar* copy = g_strdup(text.c_str());
  g_strstrip(copy);
  std::string line = copy;
  if (auto end = line.find('\n'); end != std::string::npos) line.resize(end);
  // Whatever the process wrote is shown as text; invalid bytes are replaced.
  g_autofree gchar* valid = g_utf8_make_valid(line.c_str(), static_cast<gssize>(line.size()));
  return valid;
}

}  // namespace

SandboxNoticeText sandbox_notice_text(SandboxTrouble trouble, const std::string& program_name,
                                      const SandboxProbeResult& result) {
  SandboxNoticeText text;
  text.heading = _("Web content could not be started in its sandbox");
  g_autofree gchar* explanation = g_strdup_printf(
      // Translators: %s is the program's name.
      _("%s shows web pages only inside a sandbox that keeps them away from your files, and that "
        "sandbox could not be set up on this computer. Nothing was loaded."),
      program_name.c_str());
  text.explanation = explanation;
  const char* remedy = nullptr;
  switch (trouble) {
    case SandboxTrouble::BothMissing:
      remedy = _("Install the bubblewrap and xdg-dbus-proxy packages, then start %s again.");
      break;
    case SandboxTrouble::BubblewrapMissing:
      remedy = _("Install the bubblewrap package, then start %s again.");
      break;
    case SandboxTrouble::DbusProxyMissing:
      remedy = _("Install the xdg-dbus-proxy package, then start %s again.");
      break;
    case SandboxTrouble::Refused:
    case SandboxTrouble::NoTrouble:
      // NoTrouble shares this text so that remedy is never null when it is used as a format below.
      remedy =
          _("Allow programs to create user namespaces on this system (the kernel setting "
            "user.max_user_namespaces, or kernel.unprivileged_userns_clone where it exists; inside a "
            "container, the container's security profile), then start %s again.");
      break;
  }
  g_autofree gchar* remedy_text = g_strdup_printf(remedy, program_name.c_str());
  text.remedy = remedy_text;
  if (trouble == SandboxTrouble::Refused) {
    text.detail = first_line(result.error_output);
    // Falls back step by step: with nothing on standard error and status 1 the detail names that
    // status, and without a status the fixed sentence below is used.
    if (text.detail.empty() && result.exit_status) {
      g_autofree gchar* status = g_strdup_printf(_("bubblewrap ended with status %d."), *result.exit_status);
      text.detail = status;
    }
    if (text.detail.empty()) text.detail = _("bubblewrap could not be started.");
  }
  return text;
}

}  // namespace zm
