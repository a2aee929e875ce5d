/*
 * Builds the modal dialog that asks for a PIN or password and hands over one answer. The
 * "response" and "destroy" handlers share one heap-allocated record, and both report through the
 * same function, which lets only the first answer pass. Destroying the dialog is the one way
 * everything ends: that handler empties the field, reports a cancel if nothing was answered, and
 * frees the record.
 */
#include "shell/sign_in/secret_dialog.h"

#include "base/i18n.h"

namespace zm {
namespace {

// Made once for each dialog and freed by its "destroy" handler; the entry is borrowed from the
// dialog.
struct Asked {
  std::function<void(const char*)> answered;
  GtkWidget* entry = nullptr;
  bool done = false;
};

void answer(Asked* asked, const char* secret) {
  if (asked->done) return;
  // Set before the callback runs, so a "destroy" it sets off finds the question answered and
  // doesn't report a cancel as well.
  asked->done = true;
  // Moved out first: the answer may end the dialog, and this with it.
  auto answered = std::move(asked->answered);
  // On accept, the secret points into the entry's own text, so the callback must use or copy it
  // before it returns.
  answered(secret);
}

}  // namespace

GtkWidget* dialog_text(const std::string& text, bool heading) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 56);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  if (heading) {
    PangoAttrList* bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), bold);
    // The label holds its own reference to the list, so ours is dropped here.
    pango_attr_list_unref(bold);
  }
  return label;
}

GtkWidget* ask_secret(GtkWindow* parent, const SecretQuestion& question,
                      std::function<void(const char* secret)> answered) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      question.title.c_str(), parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      _("_Cancel"), GTK_RESPONSE_CANCEL, question.accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 18);
  gtk_box_set_spacing(GTK_BOX(area), 10);
  gtk_box_pack_start(GTK_BOX(area), dialog_text(question.heading, true), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), dialog_text(question.text), FALSE, FALSE, 0);
  if (!question.warning.empty()) gtk_box_pack_start(GTK_BOX(area), dialog_text(question.warning), FALSE, FALSE, 0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  GtkWidget* label = gtk_label_new_with_mnemonic(question.field_name.c_str());
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
  // Enter in the field triggers the default response set above, the same path as clicking the
  // accept button.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
  // Named as its label reads, without the mnemonic's mark or the colon.
  std::string name = gtk_label_get_text(GTK_LABEL(label));
  // With "_PIN:" the label's text is "PIN:", and the accessible name becomes "PIN".
  if (!name.empty() && name.back() == ':') name.pop_back();
  atk_object_set_name(gtk_widget_get_accessible(entry), name.c_str());
  gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), entry, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(area), row, FALSE, FALSE, 0);
  gtk_widget_show_all(area);

  auto* asked = new Asked{std::move(answered), entry};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     auto* asked = static_cast<Asked*>(data);
                     if (response == GTK_RESPONSE_ACCEPT) {
                       answer(asked, gtk_entry_get_text(GTK_ENTRY(asked->entry)));
                     } else {
                       answer(asked, nullptr);
                     }
                     // Touches only the dialog: if the callback already destroyed it, the record
                     // is gone by now.
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   asked);
  // Also reached without any response, when the parent window takes the dialog down; the callback
  // then gets nullptr.
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* asked = static_cast<Asked*>(data);
                     // Cleared before it goes: the buffer held the secret.
                     if (asked->entry) gtk_entry_set_text(GTK_ENTRY(asked->entry), "");
                     asked->entry = nullptr;
                     answer(asked, nullptr);
                     delete asked;
                   }),
                   asked);
  gtk_widget_grab_focus(entry);
  gtk_widget_show(dialog);
  return dialog;
}

}  // namespace zm
