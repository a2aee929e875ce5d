#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zm {

// A certificate on one of the user's smartcards or software tokens, as the
// PKCS#11 modules that p11-kit knows report it, with the addresses
// (PKCS#11 URIs) GIO signs in with: the certificate and its private key,
// which stays on the token.
struct TokenCertificate {
  std::string name;    // the subject's common name
  std::string issuer;  // the issuer's common name
  std::string token;   // the token's label
  std::string expires;  // the last day it is valid, in the user's date format; empty: unknown
  std::string certificate_uri;
  std::string key_uri;  // empty: the certificate has no id; GIO looks for the key itself
};

// Looks on a worker, since a module may talk to a card reader and a token
// may take its time; `done` runs on the main thread with what was found
// (empty when nothing was, or p11-kit knows no module), unless `alive` has
// gone false by then.
void find_token_certificates(std::shared_ptr<bool> alive, std::function<void(std::vector<TokenCertificate>)> done);

}  // namespace zm
