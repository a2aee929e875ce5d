#include "shell/downloads/download_bar.h"

namespace zm {
namespace {

// Fixed sizes keep the row's buttons where a user (and a test) finds them,
// whatever the theme's font: the bar is a strip of kRowHeight per row along
// the window's bottom edge, buttons right-aligned.
constexpr int kRowHeight = 44;
constexpr int kOpenWidth = 100;
constexpr int kRevealWidth = 140;
constexpr int kCloseWidth = 36;

constexpr const char* kCss =
    ".zm-download-bar { background-color: #1b1d2a; border-top: 1px solid #2c2f45; }"
    ".zm-download-bar label { color: #e4e6f0; }"
    ".zm-download-bar .zm-download-status { color: #8a8fa8; }"
    ".zm-download-bar .zm-download-error { color: #ff8a8a; }";

enum class ButtonAction { Open, Reveal, Close };

struct ButtonTarget {
  DownloadBar* bar;
  int row;
  ButtonAction action;
};

GtkWidget* fixed_button(const char* label, int width) {
  GtkWidget* button = gtk_button_new_with_label(label);
  gtk_widget_set_size_request(button, width, -1);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  gtk_widget_set_no_show_all(button, TRUE);
  return button;
}

}  // namespace

std::unique_ptr<DownloadBar> DownloadBar::create(GtkWidget* web_view, Actions actions) {
  GtkWidget* overlay = gtk_widget_get_ancestor(web_view, GTK_TYPE_OVERLAY);
  if (!overlay) return nullptr;

  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_valign(root, GTK_ALIGN_END);
  gtk_widget_set_halign(root, GTK_ALIGN_FILL);
  GtkStyleContext* style = gtk_widget_get_style_context(root);
  gtk_style_context_add_class(style, "zm-download-bar");
  g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
  // The provider goes on the screen once: the bar's labels inherit it.
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(web_view), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  GtkWidget* notice = gtk_label_new("");
  gtk_widget_set_halign(notice, GTK_ALIGN_START);
  gtk_widget_set_margin_start(notice, 12);
  gtk_widget_set_margin_top(notice, 6);
  gtk_label_set_ellipsize(GTK_LABEL(notice), PANGO_ELLIPSIZE_END);
  gtk_style_context_add_class(gtk_widget_get_style_context(notice), "zm-download-error");
  gtk_widget_set_no_show_all(notice, TRUE);
  gtk_box_pack_start(GTK_BOX(root), notice, FALSE, FALSE, 0);

  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(root), rows, FALSE, FALSE, 0);
  gtk_widget_show(rows);

  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), root);
  return std::unique_ptr<DownloadBar>(new DownloadBar(root, rows, notice, std::move(actions)));
}

DownloadBar::~DownloadBar() {
  if (GTK_IS_WIDGET(root_)) gtk_widget_destroy(root_);
}

int DownloadBar::add(const std::string& name) {
  const int id = next_row_++;
  Row row;
  row.box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_size_request(row.box, -1, kRowHeight);
  gtk_widget_set_margin_start(row.box, 12);
  gtk_widget_set_margin_end(row.box, 12);

  GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_valign(text, GTK_ALIGN_CENTER);
  row.name = gtk_label_new(name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(row.name), PANGO_ELLIPSIZE_MIDDLE);
  gtk_widget_set_halign(row.name, GTK_ALIGN_START);
  row.status = gtk_label_new("Starting…");
  gtk_widget_set_halign(row.status, GTK_ALIGN_START);
  gtk_label_set_ellipsize(GTK_LABEL(row.status), PANGO_ELLIPSIZE_END);
  gtk_style_context_add_class(gtk_widget_get_style_context(row.status), "zm-download-status");
  gtk_box_pack_start(GTK_BOX(text), row.name, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(text), row.status, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row.box), text, TRUE, TRUE, 0);

  row.progress = gtk_progress_bar_new();
  gtk_widget_set_size_request(row.progress, 160, -1);
  gtk_widget_set_valign(row.progress, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(row.box), row.progress, FALSE, FALSE, 0);

  row.open = fixed_button("Open", kOpenWidth);
  row.reveal = fixed_button("Show in folder", kRevealWidth);
  row.close = fixed_button("×", kCloseWidth);
  gtk_widget_set_tooltip_text(row.close, "Cancel");
  gtk_widget_show(row.close);
  const std::pair<GtkWidget*, ButtonAction> buttons[] = {
      {row.open, ButtonAction::Open}, {row.reveal, ButtonAction::Reveal}, {row.close, ButtonAction::Close}};
  for (auto [button, action] : buttons) {
    gtk_box_pack_start(GTK_BOX(row.box), button, FALSE, FALSE, 0);
    g_signal_connect_data(button, "clicked", G_CALLBACK(on_button), new ButtonTarget{this, id, action},
                          +[](gpointer data, GClosure*) { delete static_cast<ButtonTarget*>(data); },
                          GConnectFlags(0));
  }

  gtk_box_pack_start(GTK_BOX(rows_box_), row.box, FALSE, FALSE, 0);
  gtk_widget_show_all(row.box);
  rows_.emplace(id, row);
  show_or_hide();
  return id;
}

void DownloadBar::progress(int id, double fraction, uint64_t bytes) {
  auto found = rows_.find(id);
  if (found == rows_.end() || found->second.ended) return;
  Row& row = found->second;
  g_autofree gchar* size = g_format_size(bytes);
  g_autofree gchar* status = fraction > 0 ? g_strdup_printf("%d %% · %s", int(fraction * 100), size)
                                          : g_strdup_printf("%s", size);
  gtk_label_set_text(GTK_LABEL(row.status), status);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row.progress), fraction);
}

void DownloadBar::completed(int id, const std::string& name) {
  auto found = rows_.find(id);
  if (found == rows_.end()) return;
  Row& row = found->second;
  row.ended = true;
  gtk_label_set_text(GTK_LABEL(row.name), name.c_str());
  gtk_label_set_text(GTK_LABEL(row.status), "Saved in the download folder");
  gtk_widget_hide(row.progress);
  gtk_widget_show(row.open);
  gtk_widget_show(row.reveal);
  gtk_widget_set_tooltip_text(row.close, "Dismiss");
}

void DownloadBar::failed(int id, const std::string& message) {
  auto found = rows_.find(id);
  if (found == rows_.end()) return;
  Row& row = found->second;
  row.ended = true;
  gtk_label_set_text(GTK_LABEL(row.status), message.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(row.status), "zm-download-error");
  gtk_widget_hide(row.progress);
  gtk_widget_set_tooltip_text(row.close, "Dismiss");
}

void DownloadBar::remove(int id) {
  auto found = rows_.find(id);
  if (found == rows_.end()) return;
  gtk_widget_destroy(found->second.box);
  rows_.erase(found);
  show_or_hide();
}

void DownloadBar::notice(const std::string& message) {
  gtk_label_set_text(GTK_LABEL(notice_), message.c_str());
  gtk_widget_set_visible(notice_, !message.empty());
  show_or_hide();
}

void DownloadBar::show_or_hide() {
  const bool has_notice = gtk_widget_get_visible(notice_);
  gtk_widget_set_visible(root_, !rows_.empty() || has_notice);
}

void DownloadBar::on_button(GtkButton*, gpointer data) {
  const auto* target = static_cast<ButtonTarget*>(data);
  DownloadBar* bar = target->bar;
  const int id = target->row;
  auto found = bar->rows_.find(id);
  if (found == bar->rows_.end()) return;
  // The handlers may remove the row, and with it this button and `target`:
  // nothing of either is read after the call.
  switch (target->action) {
    case ButtonAction::Open:
      if (bar->actions_.open) bar->actions_.open(id);
      break;
    case ButtonAction::Reveal:
      if (bar->actions_.reveal) bar->actions_.reveal(id);
      break;
    case ButtonAction::Close: {
      const bool ended = found->second.ended;
      auto& action = ended ? bar->actions_.dismiss : bar->actions_.cancel;
      if (action) action(id);
      break;
    }
  }
}

}  // namespace zm
