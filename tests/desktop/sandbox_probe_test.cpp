/*
 * Checks how the result of a sandbox trial run is turned into a diagnosis and then into the text
 * shown to the user. diagnose_sandbox() sorts the result into a SandboxTrouble, and
 * sandbox_notice_text() builds heading, remedy and detail from that trouble, the program's name
 * and the same result. No sandbox is started: the results are written out by hand.
 */
#include "shell/window/sandbox_probe.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

struct DiagnosisCase {
  const char* name;
  SandboxProbeResult result;
  SandboxTrouble expected;
  const char* remedy_mentions;  // nullptr: no remedy is shown
};

TEST(SandboxDiagnosis, NamesWhatToInstallOrEnable) {
  // Fields left out keep their defaults, which are both programs present and no exit status. That
  // is why the empty result comes out as Refused and not as a missing program.
  const DiagnosisCase cases[] = {
      {"works", {.exit_status = 0}, SandboxTrouble::NoTrouble, nullptr},
      {"no bubblewrap", {.bubblewrap_present = false}, SandboxTrouble::BubblewrapMissing,
       "Install the bubblewrap package"},
      {"no proxy", {.dbus_proxy_present = false}, SandboxTrouble::DbusProxyMissing,
       "Install the xdg-dbus-proxy package"},
      {"neither", {.bubblewrap_present = false, .dbus_proxy_present = false}, SandboxTrouble::BothMissing,
       "Install the bubblewrap and xdg-dbus-proxy packages"},
      {"namespaces refused",
       {.exit_status = 1, .error_output = "bwrap: No permissions to creating new namespace\n"},
       SandboxTrouble::Refused, "user namespaces"},
      // Ended by a signal, or never started: no better than refused.
      {"no exit status", {}, SandboxTrouble::Refused, "user namespaces"},
  };
  for (const DiagnosisCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SandboxTrouble trouble = diagnose_sandbox(c.result);
    EXPECT_EQ(trouble, c.expected);
    // A working sandbox has no notice to check.
    if (!c.remedy_mentions) continue;
    const SandboxNoticeText text = sandbox_notice_text(trouble, "Zelvo Meridan", c.result);
    EXPECT_EQ(text.heading, "Web content could not be started in its sandbox");
    // Searches for a part of the remedy, so the wording around it may change without breaking the
    // test.
    EXPECT_NE(text.remedy.find(c.remedy_mentions), std::string::npos) << text.remedy;
    EXPECT_NE(text.remedy.find("then start Zelvo Meridan again."), std::string::npos) << text.remedy;
  }
}

TEST(SandboxNotice, ShowsBubblewrapsFirstLineAsTheDetail) {
  // The leading blanks, the line break and the second line must all be gone from the detail.
  const SandboxProbeResult result{.exit_status = 1,
                                  .error_output = "  bwrap: Creating new namespace failed: Operation not permitted\n"
                                                  "second line\n"};
  const SandboxNoticeText text = sandbox_notice_text(SandboxTrouble::Refused, "Zelvo Meridan", result);
  EXPECT_EQ(text.detail, "bwrap: Creating new namespace failed: Operation not permitted");

  // With no error output to quote, the detail falls back to the exit status.
  const SandboxNoticeText silent =
      sandbox_notice_text(SandboxTrouble::Refused, "Zelvo Meridan", SandboxProbeResult{.exit_status = 3});
  EXPECT_EQ(silent.detail, "bubblewrap ended with status 3.");
  // A missing program needs no detail: the remedy names it.
  EXPECT_EQ(sandbox_notice_text(SandboxTrouble::BubblewrapMissing, "Zelvo Meridan",
                                SandboxProbeResult{.bubblewrap_present = false})
                .detail,
            "");
}

}  // namespace
}  // namespace zm
