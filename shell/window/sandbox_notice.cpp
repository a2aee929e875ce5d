/*
 * Tries the sandbox without holding up startup and builds the page shown when it fails.
 * SandboxCheck::start either settles the answer at once or leaves a child process running, and
 * result() collects that child on the first call and keeps what it said. After start, exactly one
 * of process_ and result_ is set, and result() relies on that when it waits. The widget builder
 * shares no state with the check: it only lays out words it is given.
 */
#include "shell/window/sandbox_notice.h"
#include "shell/window/screen_style.h"
#include "shell/window/css_value.h"

#include <cstdio>

namespace zm {

SandboxCheck SandboxCheck::start(const SandboxPrograms& programs) {
  SandboxCheck check;
  SandboxProbeResult result;
  result.bubblewrap_present = g_file_test(programs.bubblewrap.c_str(), G_FILE_TEST_IS_EXECUTABLE);
  result.dbus_proxy_present = g_file_test(programs.dbus_proxy.c_str(), G_FILE_TEST_IS_EXECUTABLE);
  // Inside a Flatpak the engine confines its processes through the Flatpak
  // portal instead, which the Flatpak itself guarantees.
  if (g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS)) {
    // Replaces the whole result, which puts the presence flags back to true: programs absent from
    // the paths tested above do not count as trouble here.
    result = SandboxProbeResult{.exit_status = 0};
    check.result_ = result;
    return check;
  }
  // The exit status stays empty, which does no harm: diagnose_sandbox looks at the presence flags
  // first.
  if (!result.bubblewrap_present || !result.dbus_proxy_present) {
    check.result_ = result;
    return check;
  }
  std::vector<std::string> argv = sandbox_probe_argv(programs);
  // These pointers borrow from argv, so argv must stay alive and unchanged until the spawn. The
  // null ends the array.
  std::vector<const gchar*> args;
  for (const std::string& arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  check.process_ = GRef<GSubprocess>(g_subprocess_newv(
      args.data(), GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
      &error));
  if (!check.process_) {
    // With no exit status the diagnosis becomes Refused, and GLib's message serves as its detail.
    result.error_output = error->message;
    check.result_ = result;
  }
  return check;
}

const SandboxProbeResult& SandboxCheck::result() {
  if (result_) return *result_;
  // Both presence flags default to true, which holds here: a child exists only if start found both
  // programs.
  SandboxProbeResult result;
  g_autofree gchar* errors = nullptr;
  g_autoptr(GError) error = nullptr;
  if (g_subprocess_communicate_utf8(process_.get(), nullptr, nullptr, nullptr, &errors, &error)) {
    // A child ended by a signal has no exit status; the empty value is diagnosed as Refused.
    if (g_subprocess_get_if_exited(process_.get())) result.exit_status = g_subprocess_get_exit_status(process_.get());
    if (errors) result.error_output = errors;
  } else {
    result.error_output = error->message;
  }
  process_ = {};
  result_ = result;
  return *result_;
}

namespace {

void add_line(GString* markup, const char* format, const std::string& text) {
  // Escapes the text but not the format, so a "<" or "&" in bubblewrap's output cannot break the
  // label's markup.
  g_autofree gchar* line = g_markup_printf_escaped(format, text.c_str());
  g_string_append(markup, line);
}

}  // namespace

GtkWidget* sandbox_notice_widget(const SandboxNoticeText& text, const std::optional<Rgba>& background) {
  // One label, so that selecting all and copying takes the whole notice.
  g_autoptr(GString) markup = g_string_new(nullptr);
  add_line(markup, "<span size=\"x-large\" weight=\"bold\">%s</span>\n\n", text.heading);
  add_line(markup, "%s\n\n", text.explanation);
  add_line(markup, "%s", text.remedy);
  if (!text.detail.empty()) add_line(markup, "\n\n<span size=\"small\">%s</span>", text.detail);

  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(label), markup->str);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_widget_set_halign(label, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(label, 40);
  gtk_widget_set_margin_end(label, 40);
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(page), label, TRUE, TRUE, 0);
  if (background) {
    // The window's own colour, with light text where it is dark: GTK's
    // theme would draw dark text on it.
    const Rgba& c = *background;
    // Weighted brightness, green counting most: 30, 31, 38 gives about 31, below 128, so the text
    // is light.
    const bool dark = (c.red * 299 + c.green * 587 + c.blue * 114) / 1000 < 128;
    const std::string css = ".zm-sandbox-notice { background-color: " + css_rgba(c) +
                            "; } .zm-sandbox-notice label { color: " + (dark ? "#e4e6f0" : "#1e1f26") + "; }";
    gtk_style_context_add_class(gtk_widget_get_style_context(page), "zm-sandbox-notice");
    add_screen_style(page, css.c_str());
  }
  // The label's accessible name is its text; the description says what it is.
  atk_object_set_description(gtk_widget_get_accessible(label), text.heading.c_str());
  gtk_widget_show_all(page);
  return page;
}

}  // namespace zm
