#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/app_origin/asset_source.h"
#include "shell/app_origin/app_scheme.h"
#include "shell/bridge/bridge.h"
#include "shell/window/certificate_allowance.h"
#include "shell/window/file_drop.h"
#include "shell/window/rendering_rule.h"
#include "shell/window/storage_room.h"
#include "shell/window/page_script.h"
#include "shell/window/window_definition.h"
#include "base/result.h"

namespace zm {

struct WebViewOptions {
  std::string identifier;  // names the per-user data directory
  std::vector<PageScript> page_scripts;
  BridgeHandler bridge;
  const AssetSource* assets = nullptr;  // served on the local app origin
  // The origin a web view's window answers for; see register_app_scheme.
  OriginOf origin_of;
  // A certificate the web view accepts for one host; test and demo builds only.
  const CertificateAllowance* allowed_certificate = nullptr;
  // Files dropped from other programs, when the window takes file drops.
  std::function<void(const FileDrop&)> on_file_drop;
  // Gives the view its downloads, permission requests and notifications,
  // once its web context exists; empty leaves them to the engine's defaults.
  std::function<void(WebKitWebView*, WebKitWebContext*)> attach_desktop;
  // How the web view draws; the software path turns GL compositing off.
  RenderingPath rendering = RenderingPath::EngineDefault;
  // Told, before the view exists, when its data directory may not keep the
  // user's sign-in: the directory, and the detail for a tooltip.
  std::function<void(StorageTrouble, const std::string& dir, const std::string& detail)> on_storage_trouble;
};

// Creates the web view of one window: its data directory and persistent
// cookies, the engine settings every window shares, the command bridge, the
// local app origin and the page's own window.close(). The returned widget is
// floating; the window that packs it takes ownership, and with it the side
// mouse buttons.
// Adds the extensions' `scripts` to `content`, each at document start in the
// page's own world: every web view the shell makes gets them this way.
void add_page_scripts(WebKitUserContentManager* content, const std::vector<PageScript>& scripts);

Result<WebKitWebView*> create_web_view(const WindowDefinition& definition,
                                       const WebViewOptions& options);

// Where the web view keeps its data, or nothing when no home directory is known
// (the engine's default storage is then used).
std::optional<std::string> web_view_data_dir(const std::string& identifier);

}  // namespace zm
