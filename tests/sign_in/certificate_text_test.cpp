/*
 * Checks the wording and limits behind certificate sign-in by calling each helper with plain
 * values, so no token, dialog or file takes part. Two of the tests run over tables and mark each
 * row through SCOPED_TRACE; the row checks are EXPECTs, so one bad row does not hide the next.
 */
#include "shell/sign_in/certificate_text.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(CertificateText, CommonNameOfADistinguishedName) {
  struct Case {
    const char* name;
    const char* dn;
    const char* common_name;
  };
  // The doubled backslash is a single one to the function: it receives `CN=Example\, Ann,O=U` and
  // must end the name at the second comma and drop the backslash. A name without a CN attribute
  // comes back whole.
  const Case cases[] = {
      {"first", "CN=Ann Example,O=Example University", "Ann Example"},
      {"after others, with spaces", "O=Example, OU=Staff, CN=Ann Example", "Ann Example"},
      {"lower case attribute", "cn=ann", "ann"},
      {"escaped comma stays in the name", "CN=Example\\, Ann,O=U", "Example, Ann"},
      {"multi-valued attribute", "CN=Ann+UID=a17,O=U", "Ann"},
      {"an attribute that only starts like one", "CNX=nope,O=U", "CNX=nope,O=U"},
      {"no common name: the whole name", "O=Example University,C=DE", "O=Example University,C=DE"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(common_name_of(c.dn), c.common_name);
  }
}

TEST(CertificateText, SiteNameShowsAPortOnlyWhereItIsNotHttps) {
  EXPECT_EQ(site_name("example.org", 443), "example.org");
  // Port 0 is treated like 443: the host stands alone.
  EXPECT_EQ(site_name("example.org", 0), "example.org");
  EXPECT_EQ(site_name("127.0.0.1", 8443), "127.0.0.1:8443");
}

TEST(CertificateText, PinTriesFollowTheTokensAnswer) {
  struct Case {
    unsigned flags;
    const char* says;  // nullptr: nothing to say
  };
  const Case cases[] = {
      {G_TLS_PASSWORD_NONE, nullptr},
      {G_TLS_PASSWORD_PKCS11_USER, nullptr},
      {G_TLS_PASSWORD_RETRY, "The PIN was not right. Try again."},
      {G_TLS_PASSWORD_RETRY | G_TLS_PASSWORD_MANY_TRIES, "several times now"},
      // The last try outweighs everything else the token says.
      {G_TLS_PASSWORD_RETRY | G_TLS_PASSWORD_MANY_TRIES | G_TLS_PASSWORD_FINAL_TRY, "This is the last try"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const std::string text = pin_tries_text(c.flags);
    if (!c.says) {
      EXPECT_EQ(text, "");
    } else {
      // A row holds only a fragment, so the rest of the message may change freely; a nullptr row
      // demands exactly empty text.
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
  }
}

TEST(CertificateText, CertificateFilesOfNoSizeOrFarTooLargeAreRefusedBeforeReading) {
  EXPECT_TRUE(check_certificate_file_size(3 * 1024).ok());
  // The limit itself is still accepted.
  EXPECT_TRUE(check_certificate_file_size(kMaxCertificateFileBytes).ok());
  const Result<void> huge = check_certificate_file_size(50ull * 1024 * 1024);
  // Stops the test on success, because the next line reads the error.
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().message, "This file is too large to be a certificate file.");
  EXPECT_FALSE(check_certificate_file_size(0).ok());
}

}  // namespace
}  // namespace zm
