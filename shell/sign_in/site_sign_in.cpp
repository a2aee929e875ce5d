#include "shell/sign_in/site_sign_in.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/i18n.h"
#include "shell/sign_in/certificate_dialog.h"
#include "shell/sign_in/certificate_text.h"
#include "shell/sign_in/secret_dialog.h"
#include "shell/sign_in/secret_service.h"

namespace zm {
namespace {

// The engine proposes the password the keyring holds for the site, yet shows
// its dialog all the same: it is used once without asking. When the site
// refuses it, the engine asks again as a retry, and then the dialog asks.
bool use_saved_password(WebKitAuthenticationRequest* request) {
  WebKitCredential* saved = webkit_authentication_request_get_proposed_credential(request);
  const bool use = saved && webkit_credential_has_password(saved) && !webkit_authentication_request_is_retry(request);
  if (use) webkit_authentication_request_authenticate(request, saved);
  if (saved) webkit_credential_free(saved);
  if (use) return true;
  // Without a keyring a ticked "remember" would be lost without a word.
  if (!secret_service_present()) webkit_authentication_request_set_can_save_credentials(request, FALSE);
  return false;
}

// The certificate the user chose for a site ("host:port"), kept for the rest
// of the run in every window, and only in memory.
struct KeptCertificate {
  GRef<GTlsCertificate> certificate;
  std::string place;
};

std::map<std::string, KeptCertificate>& kept_certificates() {
  static auto* kept = new std::map<std::string, KeptCertificate>();
  return *kept;
}

// The sites the user gave no certificate when they last asked.
std::set<std::string>& declined_sites() {
  static auto* declined = new std::set<std::string>();
  return *declined;
}

std::string site_of(WebKitAuthenticationRequest* request) {
  const char* host = webkit_authentication_request_get_host(request);
  return site_name(host ? host : "", webkit_authentication_request_get_port(request));
}

// One question at a time per site: connections the engine opens side by side
// ask together, and are all answered by the one answer.
struct Question {
  GtkWidget* dialog = nullptr;
  std::vector<GRef<WebKitAuthenticationRequest>> requests;
};

class SiteSignIn {
 public:
  explicit SiteSignIn(WebKitWebView* view) : view_(view) {
    g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), this);
    g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       delete static_cast<SiteSignIn*>(self);
                     }),
                     this);
  }

  ~SiteSignIn() {
    // The questions go with the view; their requests are cancelled.
    for (auto* questions : {&certificates_, &pins_}) {
      auto asked = std::move(*questions);
      for (auto& [site, question] : asked) {
        if (question.dialog) gtk_widget_destroy(question.dialog);
        for (auto& request : question.requests) webkit_authentication_request_cancel(request.get());
      }
    }
  }

 private:
  static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    auto* self = static_cast<SiteSignIn*>(data);
    switch (webkit_authentication_request_get_scheme(request)) {
      case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
        self->choose_certificate(request);
        return TRUE;
      case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED:
        self->ask_pin(request);
        return TRUE;
      case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED:
        return FALSE;
      default:
        return use_saved_password(request);
    }
  }

  GtkWindow* window() const {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  }

  // Joins the site's open question, if there is one; false when this is the first.
  static bool join(std::map<std::string, Question>& questions, const std::string& site,
                   WebKitAuthenticationRequest* request) {
    Question& question = questions[site];
    question.requests.push_back(GRef<WebKitAuthenticationRequest>::retain(request));
    return question.dialog != nullptr;
  }

  void choose_certificate(WebKitAuthenticationRequest* request) {
    const std::string site = site_of(request);
    auto& kept = kept_certificates();
    auto known = kept.find(site);
    // The site refused the kept certificate, or asks again after it: the
    // user chooses anew.
    if (known != kept.end() && webkit_authentication_request_is_retry(request)) {
      kept.erase(known);
      known = kept.end();
    }
    if (known != kept.end()) {
      answer_with(request, known->second.certificate.get());
      return;
    }
    if (join(certificates_, site, request)) return;
    certificates_[site].dialog = ask_for_certificate(window(), site, [this, site](const ChosenCertificate& choice) {
      auto asked = certificates_.extract(site);
      if (asked.empty()) return;
      if (choice.certificate) {
        kept_certificates()[site] =
            KeptCertificate{GRef<GTlsCertificate>::retain(choice.certificate), choice.place};
        declined_sites().erase(site);
      } else {
        declined_sites().insert(site);
      }
      for (auto& request : asked.mapped().requests) {
        if (choice.certificate) {
          answer_with(request.get(), choice.certificate);
        } else {
          // The handshake goes on without one (cancelling would stop the
          // load without a word); the site then refuses it, and the page
          // says the site needs a certificate.
          webkit_authentication_request_authenticate(request.get(), nullptr);
        }
      }
    });
  }

  static void answer_with(WebKitAuthenticationRequest* request, GTlsCertificate* certificate) {
    WebKitCredential* credential = webkit_credential_new_for_certificate(certificate, WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
  }

  void ask_pin(WebKitAuthenticationRequest* request) {
    const std::string site = site_of(request);
    if (join(pins_, site, request)) return;
    auto kept = kept_certificates().find(site);
    const std::string place = kept != kept_certificates().end() ? kept->second.place : "";
    // Translators: %s is a smartcard's or token's name.
    g_autofree gchar* text =
        place.empty() ? g_strdup(_("The certificate is on a smartcard or token, which a PIN protects."))
                      : g_strdup_printf(_("The certificate is on “%s”, which a PIN protects."), place.c_str());
    // Translators: %s is a site, such as example.org.
    g_autofree gchar* heading = g_strdup_printf(_("Enter the PIN of your certificate for %s"), site.c_str());
    SecretQuestion question{_("PIN Required"),
                            heading,
                            text,
                            pin_tries_text(webkit_authentication_request_get_certificate_pin_flags(request)),
                            _("_PIN:"),
                            _("_Unlock")};
    pins_[site].dialog = ask_secret(window(), question, [this, site](const char* pin) {
      auto asked = pins_.extract(site);
      if (asked.empty()) return;
      for (auto& request : asked.mapped().requests) {
        if (!pin) {
          webkit_authentication_request_authenticate(request.get(), nullptr);
          continue;
        }
        WebKitCredential* credential = webkit_credential_new_for_certificate_pin(pin, WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
        webkit_authentication_request_authenticate(request.get(), credential);
        webkit_credential_free(credential);
      }
    });
  }

  WebKitWebView* view_;
  std::map<std::string, Question> certificates_;
  std::map<std::string, Question> pins_;
};

std::string site_of_address(const std::string& address) {
  g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri || !g_uri_get_host(uri)) return "";
  const int port = g_uri_get_port(uri);
  return site_name(g_uri_get_host(uri), port > 0 ? static_cast<unsigned>(port) : 443);
}

}  // namespace

bool certificate_declined_for(const std::string& address) {
  const std::string site = site_of_address(address);
  return !site.empty() && declined_sites().count(site) > 0;
}

bool forget_certificate_for(const std::string& address) {
  const std::string site = site_of_address(address);
  return !site.empty() && kept_certificates().erase(site) > 0;
}

void attach_site_sign_in(WebKitWebView* view) {
  // Asked now, so the answer is there before a site first asks.
  secret_service_present();
  new SiteSignIn(view);  // ends with the view
}

}  // namespace zm
