/*
 * Collects the X.509 certificates that PKCS#11 tokens hold and hands them, sorted by name, to a
 * callback on the main thread. A worker walks the modules, their slots and the objects found
 * there; a certificate that parses becomes an entry of display texts and URIs, so no module handle
 * outlives the walk. Sessions are opened without logging in, so only public objects are seen.
 */
#include "shell/sign_in/token_certificates.h"

#include <gio/gio.h>
#include <p11-kit/p11-kit.h>
#include <p11-kit/uri.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/main_thread.h"
#include "base/task_pool.h"
#include "shell/sign_in/certificate_text.h"

namespace zm {
namespace {

// More than anyone keeps on a card; a module that reports more is cut off.
constexpr size_t kMaxCertificates = 200;
constexpr CK_ULONG kMaxAttributeBytes = 64 * 1024;

// Asks twice, as PKCS#11 expects: with a null buffer for the length, then with a buffer of that
// size for the bytes. A failed call, a withheld attribute, an oversized one and a truly empty one
// all come back as an empty string, so callers cannot tell them apart.
std::string attribute_of(CK_FUNCTION_LIST* module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                         CK_ATTRIBUTE_TYPE type) {
  CK_ATTRIBUTE attribute{type, nullptr, 0};
  if (module->C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK ||
      attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION || attribute.ulValueLen > kMaxAttributeBytes)
    return "";
  std::string value(attribute.ulValueLen, '\0');
  attribute.pValue = value.data();
  if (module->C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK) return "";
  // The second call may report fewer bytes than the first promised; without the cut the value
  // would end in stray zeros.
  value.resize(attribute.ulValueLen);
  return value;
}

std::string uri_for(const CK_TOKEN_INFO& token, const std::string& id, CK_OBJECT_CLASS object_class) {
  P11KitUri* uri = p11_kit_uri_new();
  std::memcpy(p11_kit_uri_get_token_info(uri), &token, sizeof token);
  CK_ATTRIBUTE class_attribute{CKA_CLASS, &object_class, sizeof object_class};
  p11_kit_uri_set_attribute(uri, &class_attribute);
  std::string id_bytes = id;
  CK_ATTRIBUTE id_attribute{CKA_ID, id_bytes.data(), id_bytes.size()};
  p11_kit_uri_set_attribute(uri, &id_attribute);
  char* text = nullptr;
  std::string formatted;
  if (p11_kit_uri_format(uri, P11_KIT_URI_FOR_OBJECT_ON_TOKEN, &text) == P11_KIT_URI_OK && text) formatted = text;
  std::free(text);
  p11_kit_uri_free(uri);
  return formatted;
}

// The names and the last valid day, read from the certificate itself.
bool describe(const std::string& der, TokenCertificate& certificate) {
  g_autofree gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(der.data()), der.size());
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  // PEM wants lines of at most 64 characters: 1000 bytes of DER make 1336 of base64, so 20 full
  // lines and one of 56.
  for (size_t at = 0, size = std::strlen(base64); at < size; at += 64) pem.append(base64 + at, std::min<size_t>(64, size - at)).push_back('\n');
  pem += "-----END CERTIFICATE-----\n";
  g_autoptr(GTlsCertificate) parsed = g_tls_certificate_new_from_pem(pem.c_str(), -1, nullptr);
  if (!parsed) return false;
  g_autofree gchar* subject = g_tls_certificate_get_subject_name(parsed);
  g_autofree gchar* issuer = g_tls_certificate_get_issuer_name(parsed);
  g_autoptr(GDateTime) until = g_tls_certificate_get_not_valid_after(parsed);
  certificate.name = common_name_of(subject ? subject : "");
  certificate.issuer = common_name_of(issuer ? issuer : "");
  if (until) {
    // The day depends on the time zone: 23:30 UTC on the 31st is already the 1st two hours further
    // east.
    g_autoptr(GDateTime) local = g_date_time_to_local(until);
    g_autofree gchar* day = g_date_time_format(local, "%x");
    if (day) certificate.expires = day;
  }
  return true;
}

void read_token(CK_FUNCTION_LIST* module, CK_SLOT_ID slot, std::vector<TokenCertificate>& found) {
  CK_TOKEN_INFO token;
  if (module->C_GetTokenInfo(slot, &token) != CKR_OK || !(token.flags & CKF_TOKEN_INITIALIZED)) return;
  CK_SESSION_HANDLE session;
  if (module->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session) != CKR_OK) return;
  // PKCS#11 pads labels with blanks to a fixed width and does not end them with a zero, so the
  // field cannot be read as a C string.
  g_autofree char* label = p11_kit_space_strdup(token.label, sizeof token.label);
  CK_OBJECT_CLASS certificate_class = CKO_CERTIFICATE;
  CK_CERTIFICATE_TYPE x509 = CKC_X_509;
  CK_ATTRIBUTE match[] = {{CKA_CLASS, &certificate_class, sizeof certificate_class},
                          {CKA_CERTIFICATE_TYPE, &x509, sizeof x509}};
  if (module->C_FindObjectsInit(session, match, 2) == CKR_OK) {
    CK_OBJECT_HANDLE objects[32];
    CK_ULONG count = 0;
    // A count of zero ends the search. The cap covers the whole list, not this token alone, since
    // `found` is carried from token to token.
    while (found.size() < kMaxCertificates && module->C_FindObjects(session, objects, 32, &count) == CKR_OK &&
           count > 0) {
      for (CK_ULONG i = 0; i < count && found.size() < kMaxCertificates; ++i) {
        TokenCertificate certificate;
        if (!describe(attribute_of(module, session, objects[i], CKA_VALUE), certificate)) continue;
        const std::string id = attribute_of(module, session, objects[i], CKA_ID);
        certificate.token = label ? label : "";
        if (id.empty()) {
          // Without an id only the label tells it apart; GIO finds the key.
          certificate.certificate_uri = uri_for(token, "", CKO_CERTIFICATE);
        } else {
          certificate.certificate_uri = uri_for(token, id, CKO_CERTIFICATE);
          // By PKCS#11 convention a certificate and its key share the id. Whether the key exists
          // is not checked here; private objects usually show only after a login.
          certificate.key_uri = uri_for(token, id, CKO_PRIVATE_KEY);
        }
        if (!certificate.certificate_uri.empty()) found.push_back(std::move(certificate));
      }
    }
    module->C_FindObjectsFinal(session);
  }
  module->C_CloseSession(session);
}

std::vector<TokenCertificate> read_tokens() {
  std::vector<TokenCertificate> found;
  CK_FUNCTION_LIST** modules = p11_kit_modules_load_and_initialize(0);
  if (!modules) return found;
  for (CK_FUNCTION_LIST** module = modules; *module; ++module) {
    // The system's trust anchors are authorities, not the user's certificates.
    if (p11_kit_module_get_flags(*module) & P11_KIT_MODULE_TRUSTED) continue;
    CK_ULONG count = 0;
    if ((*module)->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK || count == 0) continue;
    std::vector<CK_SLOT_ID> slots(count);
    // This call sets `count` to the slots it filled, which can be fewer than before if a card was
    // pulled in between, hence the resize.
    if ((*module)->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK) continue;
    slots.resize(count);
    for (CK_SLOT_ID slot : slots) read_token(*module, slot, found);
  }
  p11_kit_modules_finalize_and_release(modules);
  std::stable_sort(found.begin(), found.end(), [](const TokenCertificate& a, const TokenCertificate& b) {
    return g_utf8_collate(a.name.c_str(), b.name.c_str()) < 0;
  });
  return found;
}

}  // namespace

void find_token_certificates(std::shared_ptr<bool> alive, std::function<void(std::vector<TokenCertificate>)> done) {
  task_pool::spawn([alive = std::move(alive), done = std::move(done)]() mutable {
    auto found = std::make_shared<std::vector<TokenCertificate>>(read_tokens());
    // `alive` is read only here, on the main thread; the search itself runs to its end regardless.
    // The list sits behind a shared pointer because this lambda's captures are const, yet the
    // vector is moved out.
    main_thread::post([alive = std::move(alive), done = std::move(done), found] {
      if (*alive) done(std::move(*found));
    });
  });
}

}  // namespace zm
