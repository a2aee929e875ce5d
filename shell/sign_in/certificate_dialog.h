#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace zm {

// A certificate the user chose to identify themselves to a site, and where
// it lies (a token's label, or the file's name), for the PIN question.
struct ChosenCertificate {
  GTlsCertificate* certificate = nullptr;  // borrowed for the call; nullptr: none was chosen
  std::string place;
};

// The dialog that asks which certificate identifies the user to `site`: the
// certificates on the user's smartcards and software tokens, as p11-kit's
// modules list them (looked up off the main thread), or a certificate file
// (PKCS #12) with its password. `chosen` runs once, with nullptr as the
// certificate on Cancel, Escape, or when the dialog goes with its window.
// Returns the dialog, which ends itself.
GtkWidget* ask_for_certificate(GtkWindow* parent, const std::string& site,
                               std::function<void(const ChosenCertificate&)> chosen);

}  // namespace zm
