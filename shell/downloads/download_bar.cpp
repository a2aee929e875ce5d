#include "shell/downloads/download_bar.h"

#include "base/i18n.h"
#include "shell/browsing/page_focus.h"
#include "shell/downloads/download_progress.h"
#include "shell/window/screen_style.h"

namespace zm {
namespace {

// Fixed sizes keep the row's buttons where a user (and a test) finds them,
// whatever the theme's font: each row is kRowHeight tall, buttons
// right-aligned with fixed widths.
constexpr int kRowHeight = 44;
constexpr int kOpenWidth = 100;
constexpr int kRevealWidth = 140;
constexpr int kCloseWidth = 36;

// The area is a surface of its own below the page, so it takes the theme's
// colours and its buttons stay the theme's buttons (readable in light, dark
// and high-contrast themes alike). The focus ring is solid and thick enough
// to find at a glance, in the theme's accent lightened towards the text so
// that it stands out on dark themes too.
constexpr const char* kCss =
    ".zm-download-bar { background-color: @theme_bg_color; border-top: 1px solid @borders; }"
    ".zm-download-bar .zm-download-title { font-weight: bold; }"
    // Quieter than the file name, and still readable (a theme's own
    // dim-label falls below that on light themes).
    ".zm-download-bar .zm-download-status { color: alpha(@theme_fg_color, 0.8); }"
    // The theme's error colour alone is too dark to read on dark themes:
    // a tint of it on the text colour reads on every theme.
    ".zm-download-bar .zm-download-error { color: mix(@theme_fg_color, @error_color, 0.3); }"
    ".zm-download-bar button:focus, .zelvo-find-bar button:focus, .zelvo-find-bar entry:focus"
    " { outline-color: mix(@theme_selected_bg_color, @theme_fg_color, 0.3); outline-style: solid;"
    " outline-width: 2px; outline-offset: 1px; }";

enum RowAction { kRetry, kOpen, kReveal, kCancel, kRemove };

struct ButtonTarget {
  DownloadBar* bar;
  int row;
  int action;
};

void set_accessible(GtkWidget* widget, const std::string& name, AtkRole role = ATK_ROLE_INVALID) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  if (!accessible) return;
  atk_object_set_name(accessible, name.c_str());
  if (role != ATK_ROLE_INVALID) atk_object_set_role(accessible, role);
}

std::string printf_text(const char* format, const std::string& value) {
  g_autofree gchar* text = g_strdup_printf(format, value.c_str());
  return text;
}

GtkWidget* sized_button(const char* label, const char* icon, int width) {
  GtkWidget* button = icon ? gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON)
                           : gtk_button_new_with_label(label);
  gtk_widget_set_size_request(button, width, -1);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  gtk_widget_set_no_show_all(button, TRUE);
  return button;
}

}  // namespace

std::unique_ptr<DownloadBar> DownloadBar::create(GtkWidget* web_view, Actions actions) {
  GtkWidget* overlay = gtk_widget_get_ancestor(web_view, GTK_TYPE_OVERLAY);
  GtkWidget* box = overlay ? gtk_widget_get_parent(overlay) : nullptr;
  if (!box || !GTK_IS_BOX(box)) return nullptr;
  std::unique_ptr<DownloadBar> bar(new DownloadBar(std::move(actions)));
  bar->build(web_view);
  gtk_box_pack_end(GTK_BOX(box), bar->root_, FALSE, FALSE, 0);
  return bar;
}

void DownloadBar::build(GtkWidget* web_view) {
  root_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  root_ref_ = GRef<GtkWidget>::retain(root_);
  gtk_widget_set_no_show_all(root_, TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(root_), "zm-download-bar");
  set_accessible(root_, _("Downloads"), ATK_ROLE_PANEL);
  add_screen_style(web_view, kCss);

  // Escape anywhere in the area closes it and gives the page the focus back.
  g_signal_connect(root_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     if (event->keyval != GDK_KEY_Escape) return FALSE;
                     auto* bar = static_cast<DownloadBar*>(self);
                     bar->closed_by_user_ = true;
                     bar->show_or_hide();
                     return TRUE;
                   }),
                   this);

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_margin_start(header, 12);
  gtk_widget_set_margin_end(header, 12);
  gtk_widget_set_margin_top(header, 4);
  GtkWidget* title = gtk_label_new(_("Downloads"));
  gtk_style_context_add_class(gtk_widget_get_style_context(title), "zm-download-title");
  gtk_box_pack_start(GTK_BOX(header), title, FALSE, FALSE, 0);
  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(close, _("Close the downloads area"));
  set_accessible(close, _("Close the downloads area"));
  clear_ = gtk_button_new_with_label(_("Clear"));
  gtk_widget_set_tooltip_text(clear_, _("Remove finished downloads from the list"));
  set_accessible(clear_, _("Clear finished downloads"));
  gtk_box_pack_end(GTK_BOX(header), close, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(header), clear_, FALSE, FALSE, 0);
  g_signal_connect_swapped(clear_, "clicked", G_CALLBACK(+[](DownloadBar* self) { self->clear_ended(); }), this);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](DownloadBar* self) {
                             self->closed_by_user_ = true;
                             self->show_or_hide();
                           }),
                           this);
  gtk_box_pack_start(GTK_BOX(root_), header, FALSE, FALSE, 0);
  set_tab_order(GTK_CONTAINER(header), {clear_, close});
  gtk_widget_show_all(header);

  notice_ = gtk_label_new("");
  gtk_widget_set_halign(notice_, GTK_ALIGN_START);
  gtk_widget_set_margin_start(notice_, 12);
  gtk_widget_set_margin_end(notice_, 12);
  gtk_label_set_ellipsize(GTK_LABEL(notice_), PANGO_ELLIPSIZE_END);
  gtk_style_context_add_class(gtk_widget_get_style_context(notice_), "zm-download-error");
  gtk_widget_set_no_show_all(notice_, TRUE);
  gtk_box_pack_start(GTK_BOX(root_), notice_, FALSE, FALSE, 0);

  question_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_margin_start(question_, 12);
  gtk_widget_set_margin_end(question_, 12);
  question_text_ = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(question_text_), PANGO_ELLIPSIZE_END);
  gtk_widget_set_halign(question_text_, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(question_), question_text_, TRUE, TRUE, 0);
  GtkWidget* allow = gtk_button_new_with_label(_("Allow"));
  GtkWidget* deny = gtk_button_new_with_label(_("Deny"));
  set_accessible(allow, _("Allow this site to download several files"));
  set_accessible(deny, _("Do not allow this site to download several files"));
  gtk_box_pack_end(GTK_BOX(question_), allow, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(question_), deny, FALSE, FALSE, 0);
  g_signal_connect_swapped(allow, "clicked", G_CALLBACK(+[](DownloadBar* self) {
                             self->drop_question();
                             if (self->actions_.answer) self->actions_.answer(true);
                           }),
                           this);
  g_signal_connect_swapped(deny, "clicked", G_CALLBACK(+[](DownloadBar* self) {
                             self->drop_question();
                             if (self->actions_.answer) self->actions_.answer(false);
                           }),
                           this);
  gtk_widget_show_all(question_);
  gtk_widget_set_no_show_all(question_, TRUE);
  gtk_widget_hide(question_);
  gtk_box_pack_start(GTK_BOX(root_), question_, FALSE, FALSE, 0);

  // Many rows scroll inside at most kVisibleRows rows' height; the page keeps
  // the rest of the window.
  scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller_), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller_), kVisibleRows * kRowHeight);
  rows_box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  set_accessible(rows_box_, _("Downloads"), ATK_ROLE_LIST);
  gtk_container_add(GTK_CONTAINER(scroller_), rows_box_);
  // A row that takes the keyboard focus scrolls into view.
  gtk_container_set_focus_vadjustment(GTK_CONTAINER(rows_box_),
                                      gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_)));
  gtk_box_pack_start(GTK_BOX(root_), scroller_, FALSE, FALSE, 0);
  set_tab_order(GTK_CONTAINER(root_), {header, notice_, question_, scroller_});
  gtk_widget_show_all(scroller_);
}

DownloadBar::~DownloadBar() {
  if (pulse_timer_) g_source_remove(pulse_timer_);
  // When the window goes, the box that holds the area is walking its
  // children to destroy them, and this object goes with the page before it
  // (the web view is one of them): the box destroys the area itself. Taking
  // the area out here would pull a child out from under that walk.
  GtkWidget* parent = gtk_widget_get_parent(root_);
  if (parent && gtk_widget_in_destruction(parent)) return;
  gtk_widget_destroy(root_);
}

GtkWidget* DownloadBar::row_button(Row& row, const char* label, const char* icon, int id, int action) {
  static constexpr int kWidths[] = {kOpenWidth, kOpenWidth, kRevealWidth, kCloseWidth, kCloseWidth};
  GtkWidget* button = sized_button(label, icon, kWidths[action]);
  gtk_box_pack_start(GTK_BOX(row.box), button, FALSE, FALSE, 0);
  g_signal_connect_data(button, "clicked", G_CALLBACK(on_row_button), new ButtonTarget{this, id, action},
                        +[](gpointer data, GClosure*) { delete static_cast<ButtonTarget*>(data); }, GConnectFlags(0));
  return button;
}

int DownloadBar::add(const std::string& name) {
  const int id = next_row_++;
  Row row;
  row.file = name;
  row.box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_size_request(row.box, -1, kRowHeight);
  gtk_widget_set_margin_start(row.box, 12);
  gtk_widget_set_margin_end(row.box, 12);

  GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_valign(text, GTK_ALIGN_CENTER);
  row.name = gtk_label_new(nullptr);
  gtk_label_set_ellipsize(GTK_LABEL(row.name), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_single_line_mode(GTK_LABEL(row.name), TRUE);
  gtk_widget_set_halign(row.name, GTK_ALIGN_START);
  row.status = gtk_label_new(_("Starting…"));
  gtk_widget_set_halign(row.status, GTK_ALIGN_START);
  gtk_label_set_ellipsize(GTK_LABEL(row.status), PANGO_ELLIPSIZE_END);
  gtk_style_context_add_class(gtk_widget_get_style_context(row.status), "zm-download-status");
  gtk_box_pack_start(GTK_BOX(text), row.name, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(text), row.status, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row.box), text, TRUE, TRUE, 0);

  row.progress = gtk_progress_bar_new();
  gtk_widget_set_size_request(row.progress, 160, -1);
  gtk_widget_set_valign(row.progress, GTK_ALIGN_CENTER);
  gtk_widget_set_no_show_all(row.progress, TRUE);
  gtk_box_pack_start(GTK_BOX(row.box), row.progress, FALSE, FALSE, 0);

  row.retry = row_button(row, _("Try Again"), nullptr, id, kRetry);
  row.open = row_button(row, _("Open"), nullptr, id, kOpen);
  row.reveal = row_button(row, _("Show in Folder"), nullptr, id, kReveal);
  row.cancel = row_button(row, nullptr, "process-stop-symbolic", id, kCancel);
  row.remove = row_button(row, nullptr, "window-close-symbolic", id, kRemove);
  gtk_widget_show(row.progress);
  gtk_widget_show(row.cancel);

  gtk_box_pack_start(GTK_BOX(rows_box_), row.box, FALSE, FALSE, 0);
  gtk_widget_show_all(row.box);
  auto [it, inserted] = rows_.emplace(id, row);
  name_controls(it->second);
  closed_by_user_ = false;
  show_or_hide();
  return id;
}

void DownloadBar::name_controls(Row& row) {
  // The whole name, also where the label shows it shortened; the sanitised
  // name holds no direction overrides, so it reads as it is saved.
  gtk_label_set_text(GTK_LABEL(row.name), row.file.c_str());
  gtk_widget_set_tooltip_text(row.name, row.file.c_str());
  set_accessible(row.box, row.file, ATK_ROLE_LIST_ITEM);
  // Translators: the accessible name of a download's progress bar.
  set_accessible(row.progress, printf_text(_("Progress of %s"), row.file));
  // Translators: accessible names and tooltips of a download row's buttons; %s is the file name.
  set_accessible(row.retry, printf_text(_("Try downloading %s again"), row.file));
  set_accessible(row.open, printf_text(_("Open %s"), row.file));
  set_accessible(row.reveal, printf_text(_("Show %s in its folder"), row.file));
  const std::string cancel = printf_text(_("Cancel the download of %s"), row.file);
  set_accessible(row.cancel, cancel);
  gtk_widget_set_tooltip_text(row.cancel, cancel.c_str());
  const std::string remove = printf_text(_("Remove %s from the list"), row.file);
  set_accessible(row.remove, remove);
  gtk_widget_set_tooltip_text(row.remove, remove.c_str());
}

void DownloadBar::rename(int id, const std::string& name) {
  auto found = rows_.find(id);
  if (found == rows_.end() || found->second.file == name) return;
  found->second.file = name;
  name_controls(found->second);
}

void DownloadBar::progress(int id, double fraction, uint64_t done, std::optional<uint64_t> total,
                           std::optional<std::chrono::seconds> left) {
  auto found = rows_.find(id);
  if (found == rows_.end() || found->second.ended) return;
  Row& row = found->second;
  const std::string status = progress_text(done, total, left);
  gtk_label_set_text(GTK_LABEL(row.status), status.c_str());
  // Without a size there is no fraction to show: the bar pulses instead, so
  // a running download does not look stalled.
  row.unknown_size = !total;
  if (total) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row.progress), fraction);
  else start_pulse();
  if (AtkObject* accessible = gtk_widget_get_accessible(row.progress))
    atk_object_set_description(accessible, status.c_str());
}

void DownloadBar::start_pulse() {
  if (pulse_timer_) return;
  pulse_timer_ = g_timeout_add(kPulseMs, +[](gpointer data) -> gboolean {
    auto* self = static_cast<DownloadBar*>(data);
    bool any = false;
    for (auto& [id, row] : self->rows_) {
      if (row.ended || !row.unknown_size) continue;
      gtk_progress_bar_pulse(GTK_PROGRESS_BAR(row.progress));
      any = true;
    }
    if (any) return G_SOURCE_CONTINUE;
    self->pulse_timer_ = 0;
    return G_SOURCE_REMOVE;
  }, this);
}

void DownloadBar::completed(int id, const std::string& name) {
  auto found = rows_.find(id);
  if (found == rows_.end()) return;
  Row& row = found->second;
  row.ended = true;
  row.file = name;
  name_controls(row);
  gtk_label_set_text(GTK_LABEL(row.status), _("Saved in the download folder"));
  gtk_widget_hide(row.progress);
  gtk_widget_hide(row.cancel);
  gtk_widget_show(row.open);
  gtk_widget_show(row.reveal);
  gtk_widget_show(row.remove);
  announce(printf_text(_("%s has been downloaded."), name));
  show_or_hide();  // "Clear" has something to clear now
}

void DownloadBar::failed(int id, const std::string& reason, const std::string& detail, bool can_retry) {
  auto found = rows_.find(id);
  if (found == rows_.end()) return;
  Row& row = found->second;
  row.ended = true;
  gtk_label_set_text(GTK_LABEL(row.status), reason.c_str());
  gtk_widget_set_tooltip_text(row.status, detail.empty() ? nullptr : detail.c_str());
  if (AtkObject* accessible = gtk_widget_get_accessible(row.status))
    atk_object_set_description(accessible, detail.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(row.status), "zm-download-error");
  gtk_widget_hide(row.progress);
  gtk_widget_hide(row.cancel);
  gtk_widget_set_visible(row.retry, can_retry);
  gtk_widget_show(row.remove);
  // Translators: announced to a screen reader; %s is a file name, the second %s says why.
  g_autofree gchar* text = g_strdup_printf(_("%s could not be downloaded: %s"), row.file.c_str(), reason.c_str());
  announce(text);
  show_or_hide();
}

void DownloadBar::cancelled(int id) {
  auto found = rows_.find(id);
  if (found == rows_.end()) return;
  Row& row = found->second;
  row.ended = true;
  gtk_label_set_text(GTK_LABEL(row.status), _("Cancelled"));
  gtk_widget_hide(row.progress);
  gtk_widget_hide(row.cancel);
  gtk_widget_show(row.retry);
  gtk_widget_show(row.remove);
  show_or_hide();
}

void DownloadBar::remove(int id) {
  auto found = rows_.find(id);
  if (found == rows_.end()) return;
  // The focus must not vanish with the row: it moves to the next control.
  GtkWidget* toplevel = gtk_widget_get_toplevel(found->second.box);
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  const bool had_focus = focus && gtk_widget_is_ancestor(focus, found->second.box);
  gtk_widget_destroy(found->second.box);
  rows_.erase(found);
  show_or_hide();
  if (had_focus && gtk_widget_get_visible(root_)) gtk_widget_child_focus(root_, GTK_DIR_TAB_FORWARD);
}

void DownloadBar::clear_ended() {
  std::vector<int> ended;
  for (const auto& [id, row] : rows_)
    if (row.ended) ended.push_back(id);
  for (int id : ended)
    if (actions_.remove) actions_.remove(id);
}

void DownloadBar::notice(const std::string& message, const std::string& detail) {
  gtk_label_set_text(GTK_LABEL(notice_), message.c_str());
  gtk_widget_set_tooltip_text(notice_, detail.empty() ? nullptr : detail.c_str());
  if (AtkObject* accessible = gtk_widget_get_accessible(notice_))
    atk_object_set_description(accessible, detail.c_str());
  gtk_widget_set_visible(notice_, !message.empty());
  if (!message.empty()) {
    closed_by_user_ = false;
    announce(message);
  }
  show_or_hide();
}

void DownloadBar::ask_several(const std::string& site, size_t held) {
  // Translators: %s is a site such as "https://example.com"; %lu how many files wait.
  g_autofree gchar* text =
      g_strdup_printf(g_dngettext(GETTEXT_PACKAGE, "%s wants to download several files (%lu is waiting).",
                                  "%s wants to download several files (%lu are waiting).", held),
                      site.c_str(), static_cast<unsigned long>(held));
  const bool asked_before = gtk_widget_get_visible(question_);
  gtk_label_set_text(GTK_LABEL(question_text_), text);
  gtk_widget_set_tooltip_text(question_text_, text);
  gtk_widget_show(question_);
  closed_by_user_ = false;
  if (!asked_before) announce(text);
  show_or_hide();
}

void DownloadBar::reopen() {
  closed_by_user_ = false;
  show_or_hide();
}

void DownloadBar::drop_question() {
  gtk_widget_hide(question_);
  show_or_hide();
}

bool DownloadBar::is_shown() const { return gtk_widget_get_visible(root_); }

void DownloadBar::announce(const std::string& text) {
  // ATK's announcement reaches screen readers as an AT-SPI
  // object:announcement event, spoken without moving the focus.
  AtkObject* accessible = gtk_widget_get_accessible(root_);
  if (accessible && g_signal_lookup("announcement", G_OBJECT_TYPE(accessible)))
    g_signal_emit_by_name(accessible, "announcement", text.c_str());
}

void DownloadBar::show_or_hide() {
  bool has_ended = false;
  for (const auto& [id, row] : rows_) has_ended = has_ended || row.ended;
  gtk_widget_set_sensitive(clear_, has_ended);
  const bool content = !rows_.empty() || gtk_widget_get_visible(notice_) || gtk_widget_get_visible(question_);
  const bool show = content && !closed_by_user_;
  const bool was_shown = gtk_widget_get_visible(root_);
  gtk_widget_set_visible(root_, show);
  // Closing the area, by its button or by Escape, leaves the focus in the page.
  if (was_shown && !show) give_focus_to_page(root_);
}

void DownloadBar::on_row_button(GtkButton*, gpointer data) {
  const auto* target = static_cast<ButtonTarget*>(data);
  DownloadBar* bar = target->bar;
  const int id = target->row;
  if (!bar->rows_.contains(id)) return;
  // The handlers may remove the row, and with it this button and `target`:
  // nothing of either is read after the call.
  const Actions& actions = bar->actions_;
  switch (target->action) {
    case kRetry: if (actions.retry) actions.retry(id); break;
    case kOpen: if (actions.open) actions.open(id); break;
    case kReveal: if (actions.reveal) actions.reveal(id); break;
    case kCancel: if (actions.cancel) actions.cancel(id); break;
    case kRemove: if (actions.remove) actions.remove(id); break;
  }
}

}  // namespace zm
