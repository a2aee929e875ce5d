#pragma once

#include <string>

namespace zm {

// A certificate the web views accept for one host although no authority
// vouches for it. Only test and demo builds hand one to the shell; a release
// build has none, so the shell has no such trust unless it is given.
struct CertificateAllowance {
  std::string pem;
  std::string host;  // with an optional ":port", which the engine ignores
};

}  // namespace zm
