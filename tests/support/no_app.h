#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "shell/app/extension.h"

namespace zm::testing {

// An application with a default configuration and no windows, for running
// command groups and the bridge's routing outside a real shell.
class NoApp : public AppHandle {
 public:
  const AppConfig& config() const override { return config_; }
  std::vector<std::shared_ptr<Window>> windows() override { return {}; }
  std::shared_ptr<Window> window(std::string_view) override { return nullptr; }

 private:
  AppConfig config_;
};

}  // namespace zm::testing
