/*
 * Asks the user for a client certificate, taken either from a smartcard or token or from a PKCS
 * #12 file, and hands the choice to a callback. One heap record ties the dialog, its file chooser,
 * its password dialog and the running searches and reads together. Token certificates arrive later
 * and fill the list; a file is checked for size, read, tried without a password and, if need be,
 * tried again with one. Both paths end in finish and then destroy the dialog, whose destroy
 * handler frees the record. Work that may end after that checks a shared flag before it touches
 * the record.
 */
#include "shell/sign_in/certificate_dialog.h"

#include <memory>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/i18n.h"
#include "shell/sign_in/certificate_text.h"
#include "shell/sign_in/secret_dialog.h"
#include "shell/sign_in/token_certificates.h"

namespace zm {
namespace {

// GTK's own response codes are negative, so a positive one cannot be mistaken for Cancel, Accept
// or the closing of the window.
constexpr int kChooseFileResponse = 1;

// The state of one open dialog, made by ask_for_certificate and deleted by the dialog's destroy
// handler. The plain widget pointers are borrowed from GTK; only the chooser is held by a
// reference.
struct CertificateAsk {
  std::function<void(const ChosenCertificate&)> chosen;
  GtkWidget* dialog = nullptr;
  GtkWidget* list = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* problem = nullptr;
  GtkWidget* use = nullptr;
  GtkWidget* choose_file = nullptr;
  GtkWidget* password_dialog = nullptr;  // while a file's password is asked
  GRef<GtkFileChooserNative> chooser;
  // Kept in the order of the list's rows: a row's index is the index of its certificate here.
  std::vector<TokenCertificate> found;
  // Copies of this pointer outlive the record. The destroy handler sets the value to false, which
  // tells late callbacks that their raw pointer to the record no longer holds.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  bool done = false;
};

// Gives the answer at most once. The destroy handler calls this too, with an empty choice, so
// after a real choice that second call must do nothing. The flag is set before the callback runs,
// so a call made from within the callback also returns at once.
void finish(CertificateAsk* ask, const ChosenCertificate& choice) {
  if (ask->done) return;
  ask->done = true;
  auto chosen = std::move(ask->chosen);
  chosen(choice);
}

// Shows a reason in the dialog and leaves it open for another try. The text is set before the
// state change is announced, so that a screen reader finds the new text and not the one before.
// The response handler hides the label again when the user next chooses a file or uses a
// certificate.
void show_problem(CertificateAsk* ask, const std::string& text) {
  gtk_label_set_text(GTK_LABEL(ask->problem), text.c_str());
  gtk_widget_show(ask->problem);
  // Heard at once: the problem is the answer to what the user just did.
  atk_object_notify_state_change(gtk_widget_get_accessible(ask->problem), ATK_STATE_SHOWING, TRUE);
}

GtkWidget* certificate_row(const TokenCertificate& certificate) {
  GtkWidget* row = gtk_list_box_row_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_container_set_border_width(GTK_CONTAINER(box), 8);
  GtkWidget* name = gtk_label_new(certificate.name.c_str());
  gtk_label_set_xalign(GTK_LABEL(name), 0);
  // Translators: the second line of a certificate in a list: its issuer, the card or token it is on.
  g_autofree gchar* where = g_strdup_printf(_("Issued by %s, on %s"), certificate.issuer.c_str(),
                                            certificate.token.c_str());
  std::string detail = where;
  if (!certificate.expires.empty()) {
    // Translators: %s is a date.
    g_autofree gchar* until = g_strdup_printf(_("Valid until %s"), certificate.expires.c_str());
    detail.append(" · ").append(until);
  }
  GtkWidget* more = gtk_label_new(detail.c_str());
  gtk_label_set_xalign(GTK_LABEL(more), 0);
  gtk_label_set_ellipsize(GTK_LABEL(more), PANGO_ELLIPSIZE_END);
  gtk_style_context_add_class(gtk_widget_get_style_context(more), "dim-label");
  gtk_box_pack_start(GTK_BOX(box), name, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), more, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(row), box);
  // The row holds two labels but takes the focus as one item, so their text is repeated on the row
  // itself for assistive technology.
  AtkObject* accessible = gtk_widget_get_accessible(row);
  atk_object_set_name(accessible, certificate.name.c_str());
  atk_object_set_description(accessible, detail.c_str());
  gtk_widget_show_all(row);
  return row;
}

// Takes the result of the token search, which may come when the user has already turned to a file.
// With nothing found, the list stays hidden, no row is selected and the use button stays
// insensitive, which leaves the file as the way on.
void show_found(CertificateAsk* ask, std::vector<TokenCertificate> found) {
  ask->found = std::move(found);
  if (ask->found.empty()) {
    gtk_label_set_text(GTK_LABEL(ask->status),
                       _("No certificate was found on this computer's smartcards or tokens. Choose a certificate "
                         "file instead."));
    gtk_widget_hide(ask->list);
    // A password dialog may be open by now; taking the focus then would pull it away from someone
    // who is typing.
    if (!ask->password_dialog) gtk_widget_grab_focus(ask->choose_file);
    return;
  }
  gtk_widget_hide(ask->status);
  for (const TokenCertificate& certificate : ask->found)
    gtk_container_add(GTK_CONTAINER(ask->list), certificate_row(certificate));
  gtk_widget_show(ask->list);
  GtkListBoxRow* first = gtk_list_box_get_row_at_index(GTK_LIST_BOX(ask->list), 0);
  // Selecting the row runs the row-selected handler, which makes the use button sensitive.
  gtk_list_box_select_row(GTK_LIST_BOX(ask->list), first);
  if (!ask->password_dialog) gtk_widget_grab_focus(GTK_WIDGET(first));
}

// Loads the selected certificate through its PKCS #11 address. On failure the reason is shown and
// the dialog stays, so that another certificate or a file can still be chosen.
void use_token_certificate(CertificateAsk* ask) {
  GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(ask->list));
  if (!row) return;
  const int index = gtk_list_box_row_get_index(row);
  if (index < 0 || static_cast<size_t>(index) >= ask->found.size()) return;
  const TokenCertificate& certificate = ask->found[index];
  g_autoptr(GError) error = nullptr;
  // An empty key address goes in as null, meaning that none is given, and not as an empty string
  // that would be read as an address.
  g_autoptr(GTlsCertificate) loaded = g_tls_certificate_new_from_pkcs11_uris(
      certificate.certificate_uri.c_str(), certificate.key_uri.empty() ? nullptr : certificate.key_uri.c_str(),
      &error);
  if (!loaded) {
    // Translators: %s is the reason, from the system's certificate library (often in English).
    g_autofree gchar* text = g_strdup_printf(_("This certificate cannot be used: %s"), error->message);
    show_problem(ask, text);
    return;
  }
  // The answer comes before the destroy: the other way round, the destroy handler would report an
  // empty choice first. The destroy also deletes the record, and with it the certificate referred
  // to here, so nothing after it may use either.
  finish(ask, {loaded, certificate.token});
  gtk_widget_destroy(ask->dialog);
}

// Declared ahead because the two functions call each other: a wrong password in use_file leads
// back to the question, and its answer leads to use_file again.
void ask_file_password(CertificateAsk* ask, GRef<GFile> file, std::shared_ptr<std::string> data,
                       const std::string& warning);

// Opens the file's bytes with the password, where null means none. A wrong password asks again
// with a warning, as often as it takes; any other failure shows a problem and ends the attempt,
// and success answers and closes the dialog.
void use_file(CertificateAsk* ask, GRef<GFile> file, std::shared_ptr<std::string> data, const char* password) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GTlsCertificate) loaded =
      g_tls_certificate_new_from_pkcs12(reinterpret_cast<const guint8*>(data->data()), data->size(), password, &error);
  // This comes before the general failure check, which would otherwise report a mistyped password
  // as an unusable file. With no error set, g_error_matches is false and the code goes on.
  if (g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD)) {
    ask_file_password(ask, file, data, _("The password is not right. Try again."));
    return;
  }
  if (!loaded) {
    show_problem(ask, _("This file is not a certificate file this program can use (PKCS #12, with its private key)."));
    return;
  }
  g_autofree gchar* name = g_file_get_basename(file.get());
  finish(ask, {loaded, name ? name : ""});
  gtk_widget_destroy(ask->dialog);
}

// Asks for the password in a dialog on top of this one. The callback holds the file and its bytes,
// so each new try works on what was read the first time and the file is not read again.
void ask_file_password(CertificateAsk* ask, GRef<GFile> file, std::shared_ptr<std::string> data,
                       const std::string& warning) {
  g_autofree gchar* name = g_file_get_basename(file.get());
  // Translators: %s is a file's name.
  g_autofree gchar* heading = g_strdup_printf(_("Enter the password of “%s”"), name ? name : "");
  SecretQuestion question{_("Password Required"),
                          heading,
                          _("The certificate file is protected by a password, which whoever gave you the file "
                            "chose."),
                          warning,
                          _("_Password:"),
                          _("_Open")};
  // Held weakly, so the waiting question does not itself keep the flag in existence. The callback
  // then has to allow for both a flag that is gone and one that is false.
  std::weak_ptr<bool> alive = ask->alive;
  ask->password_dialog = ask_secret(GTK_WINDOW(ask->dialog), question, [ask, alive, file, data](const char* secret) {
    if (alive.expired() || !*alive.lock()) return;
    // Cleared before use_file, not after: a wrong password makes use_file open a new dialog and
    // store it here, and clearing later would lose that pointer.
    ask->password_dialog = nullptr;
    // A null secret ends only the password question; the certificate dialog stays open.
    if (secret) use_file(ask, file, data, secret);
  });
}

// Reads the file without blocking the main loop, in two steps: query its size and type, then load
// it. One Reading record goes through both. Each callback takes it into a unique_ptr, so every
// early return frees it, and the first releases it to the second only when the load starts.
void read_file(CertificateAsk* ask, GRef<GFile> file) {
  struct Reading {
    std::shared_ptr<bool> alive;
    CertificateAsk* ask;
    GRef<GFile> file;
  };
  // The size first: a file far too large is refused before anything of it is read.
  GFile* asked = file.get();
  // The raw pointer is taken beforehand because the last argument moves the reference away, and
  // C++ does not fix the order in which arguments are evaluated.
  g_file_query_info_async(
      asked, G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE,
      G_PRIORITY_DEFAULT, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GFileInfo) info = g_file_query_info_finish(G_FILE(source), result, &error);
        // The dialog may have been closed during the query, and the record deleted with it. The
        // flag is held by Reading itself, so it can be read even then.
        if (!*reading->alive) return;
        if (!info) {
          show_problem(reading->ask, error->message);
          return;
        }
        const Result<void> size = check_certificate_file_size(static_cast<std::uint64_t>(g_file_info_get_size(info)));
        if (g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR || !size) {
          // An oversized entry gets the size message whatever its type; "This is not a file" is
          // for one of acceptable size that is not regular, such as a folder.
          show_problem(reading->ask, size ? _("This is not a file.") : size.error().message);
          return;
        }
        // Taken before the call for the same reason as above: reading.release() among the
        // arguments may run first and leave the unique_ptr empty.
        GFile* file = reading->file.get();
        g_file_load_contents_async(
            file, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
              std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
              g_autoptr(GError) error = nullptr;
              char* contents = nullptr;
              gsize length = 0;
              const bool read = g_file_load_contents_finish(G_FILE(source), result, &contents, &length, nullptr, &error);
              // Takes ownership before the checks below, so the loaded bytes are freed on each
              // return, including the one for a closed dialog.
              g_autofree char* owned = contents;
              if (!*reading->alive) return;
              if (!read) {
                show_problem(reading->ask, error->message);
                return;
              }
              // It may have grown since its size was read.
              const Result<void> size = check_certificate_file_size(length);
              if (!size) {
                show_problem(reading->ask, size.error().message);
                return;
              }
              auto data_copy = std::make_shared<std::string>(owned, length);
              // Tried without a password first: a file that is no
              // certificate file is told at once, before a password is
              // asked for, and one without a password needs none.
              g_autoptr(GError) parse_error = nullptr;
              g_autoptr(GTlsCertificate) open = g_tls_certificate_new_from_pkcs12(
                  reinterpret_cast<const guint8*>(data_copy->data()), data_copy->size(), nullptr, &parse_error);
              // Only a bad-password error leads to the question. A file that opened, or failed in
              // another way, goes to use_file, which parses it again without a password and either
              // answers or shows the problem.
              if (open || !g_error_matches(parse_error, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD)) {
                use_file(reading->ask, reading->file, data_copy, nullptr);
                return;
              }
              ask_file_password(reading->ask, reading->file, data_copy, "");
            },
            reading.release());
      },
      new Reading{ask->alive, ask, std::move(file)});
}

void choose_file(CertificateAsk* ask) {
  // A native chooser is not a widget and no parent owns it, so the record holds the reference that
  // keeps it in existence while it is shown.
  ask->chooser = GRef<GtkFileChooserNative>(gtk_file_chooser_native_new(
      _("Choose a Certificate File"), GTK_WINDOW(ask->dialog), GTK_FILE_CHOOSER_ACTION_OPEN, _("_Open"),
      _("_Cancel")));
  GtkFileFilter* certificates = gtk_file_filter_new();
  gtk_file_filter_set_name(certificates, _("Certificate files (PKCS #12)"));
  // The patterns are case-sensitive, hence both spellings. A name such as "my.Pfx" matches neither
  // and shows under "All files".
  gtk_file_filter_add_pattern(certificates, "*.p12");
  gtk_file_filter_add_pattern(certificates, "*.pfx");
  gtk_file_filter_add_pattern(certificates, "*.P12");
  gtk_file_filter_add_pattern(certificates, "*.PFX");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(ask->chooser.get()), certificates);
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, _("All files"));
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(ask->chooser.get()), all);
  // Opens in the home folder rather than the recent files, where a
  // certificate file someone was given seldom shows.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(ask->chooser.get()), g_get_home_dir());
  g_signal_connect(ask->chooser.get(), "response", G_CALLBACK(+[](GtkNativeDialog* chooser, gint response, gpointer data) {
                     auto* ask = static_cast<CertificateAsk*>(data);
                     // Cancelling the chooser changes nothing: the certificate dialog is still
                     // open beneath it.
                     if (response != GTK_RESPONSE_ACCEPT) return;
                     GRef<GFile> file(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser)));
                     if (file) read_file(ask, std::move(file));
                   }),
                   ask);
  // Modal like the dialog it comes from, whose grab would otherwise keep
  // every key and click from it.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(ask->chooser.get()), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(ask->chooser.get()));
}

}  // namespace

// Builds and shows the dialog, then returns without waiting for an answer. The callback runs
// exactly once, with an empty choice if the user cancels, the window is closed or the parent takes
// the dialog down with it. The returned pointer is borrowed, since the dialog destroys itself
// after the answer.
GtkWidget* ask_for_certificate(GtkWindow* parent, const std::string& site,
                               std::function<void(const ChosenCertificate&)> chosen) {
  auto* ask = new CertificateAsk{std::move(chosen)};
  ask->dialog = gtk_dialog_new_with_buttons(_("Certificate Required"), parent,
                                            GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            nullptr, nullptr);
  gtk_dialog_add_button(GTK_DIALOG(ask->dialog), _("_Cancel"), GTK_RESPONSE_CANCEL);
  ask->choose_file = gtk_dialog_add_button(GTK_DIALOG(ask->dialog), _("Choose _File…"), kChooseFileResponse);
  ask->use = gtk_dialog_add_button(GTK_DIALOG(ask->dialog), _("_Use Certificate"), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(ask->dialog), GTK_RESPONSE_ACCEPT);
  // Nothing is selected yet; the row-selected handler below turns the button on.
  gtk_widget_set_sensitive(ask->use, FALSE);
  gtk_window_set_default_size(GTK_WINDOW(ask->dialog), 480, -1);

  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(ask->dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 18);
  gtk_box_set_spacing(GTK_BOX(area), 10);
  // Translators: %s is a site, such as example.org or example.org:8443.
  g_autofree gchar* heading_text = g_strdup_printf(_("%s asks for a certificate"), site.c_str());
  gtk_box_pack_start(GTK_BOX(area), dialog_text(heading_text, true), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area),
                     dialog_text(_("Choose the certificate that identifies you to this site. It is used for this "
                                     "site until you close the program.")),
                     FALSE, FALSE, 0);
  ask->status = dialog_text(_("Looking for certificates on smartcards and tokens…"));
  gtk_box_pack_start(GTK_BOX(area), ask->status, FALSE, FALSE, 0);
  ask->list = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(ask->list), GTK_SELECTION_BROWSE);
  atk_object_set_name(gtk_widget_get_accessible(ask->list), _("Certificates on smartcards and tokens"));
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_add(GTK_CONTAINER(frame), ask->list);
  gtk_box_pack_start(GTK_BOX(area), frame, FALSE, FALSE, 0);
  ask->problem = dialog_text("");
  gtk_box_pack_start(GTK_BOX(area), ask->problem, FALSE, FALSE, 0);
  gtk_widget_show_all(area);
  // Hidden after show_all, which would show them again, and before the binding below, which copies
  // the list's visibility to the frame as soon as it is made.
  gtk_widget_hide(ask->list);
  gtk_widget_hide(ask->problem);
  // The frame shows and hides with the list.
  g_object_bind_property(ask->list, "visible", frame, "visible", G_BINDING_SYNC_CREATE);

  g_signal_connect(ask->list, "row-selected", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow* row, gpointer data) {
                     gtk_widget_set_sensitive(static_cast<CertificateAsk*>(data)->use, row != nullptr);
                   }),
                   ask);
  // A double click or Enter on a row goes through the same response as the button, so both share
  // one path.
  g_signal_connect(ask->list, "row-activated", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow*, gpointer data) {
                     gtk_dialog_response(GTK_DIALOG(static_cast<CertificateAsk*>(data)->dialog), GTK_RESPONSE_ACCEPT);
                   }),
                   ask);
  // Choosing a file or using a certificate leaves the dialog open here; it closes only once a
  // certificate has loaded. Everything else, Cancel and closing the window alike, falls to the
  // last branch and answers with an empty choice.
  g_signal_connect(ask->dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     auto* ask = static_cast<CertificateAsk*>(data);
                     if (response == kChooseFileResponse) {
                       gtk_widget_hide(ask->problem);
                       choose_file(ask);
                     } else if (response == GTK_RESPONSE_ACCEPT) {
                       gtk_widget_hide(ask->problem);
                       use_token_certificate(ask);
                     } else {
                       finish(ask, {});
                       gtk_widget_destroy(GTK_WIDGET(dialog));
                     }
                   }),
                   ask);
  // The one place where the record is deleted, whichever way the dialog goes. The flag turns false
  // first, so that callbacks set off by closing the two child dialogs already see it. The empty
  // answer counts only if none was given before, and the delete comes last because every step
  // above still uses the record.
  g_signal_connect(ask->dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* ask = static_cast<CertificateAsk*>(data);
                     *ask->alive = false;
                     if (ask->password_dialog) gtk_widget_destroy(ask->password_dialog);
                     if (ask->chooser) gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(ask->chooser.get()));
                     finish(ask, {});
                     delete ask;
                   }),
                   ask);
  // Started once all the widgets exist, since show_found changes the list, the status text and the
  // focus. The callback holds the record by raw pointer, which is why the flag goes along with it.
  find_token_certificates(ask->alive, [ask](std::vector<TokenCertificate> found) { show_found(ask, std::move(found)); });
  gtk_widget_show(ask->dialog);
  return ask->dialog;
}

}  // namespace zm
