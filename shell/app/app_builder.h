#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "shell/browsing/browsing_options.h"
#include "shell/description/context.h"
#include "shell/app/desktop_options.h"
#include "shell/app/extension.h"
#include "shell/window/renderer_check.h"
#include "base/result.h"

namespace zm {

// Assembles the window shell: extensions in registration order, then the run.
class AppBuilder {
 public:
  // The renderer check starts here, the first thing a program does, so that
  // it runs while the rest of the program and the toolkit start.
  AppBuilder(int argc, char** argv)
      : argc_(argc), argv_(argv), renderer_check_(RendererCheck::start(argc, argv)) {}

  AppBuilder& extension(std::unique_ptr<Extension> extension) {
    extensions_.push_back(std::move(extension));
    return *this;
  }

  // Makes every web view accept `allowance.pem` for its host. For test and
  // demo builds that stand in a local site for the real one; a release build
  // never calls it.
  AppBuilder& allow_certificate(CertificateAllowance allowance) {
    allowed_certificate_ = std::move(allowance);
    return *this;
  }

  // How every web view behaves as part of a desktop app (pop-ups, keys,
  // developer tools); the defaults open no pop-up.
  AppBuilder& browsing(BrowsingOptions options) {
    browsing_ = std::move(options);
    return *this;
  }

  // How the shell behaves as a desktop app: who may notify, under what name.
  AppBuilder& desktop(DesktopOptions options) {
    desktop_ = std::move(options);
    return *this;
  }

  // Builds the shell and runs its event loop. When the last window is gone
  // the process exits with status 0 from inside; the call returns only when
  // building the shell failed, with that error.
  Error run(Context context) &&;

 private:
  int argc_;
  char** argv_;
  std::vector<std::unique_ptr<Extension>> extensions_;
  std::optional<CertificateAllowance> allowed_certificate_;
  BrowsingOptions browsing_;
  DesktopOptions desktop_;
  std::shared_ptr<RendererCheck> renderer_check_;
};

}  // namespace zm
