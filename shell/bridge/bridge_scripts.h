#pragma once

#include <string>

namespace zm {

// The script world our relay lives in. Page scripts cannot reach it: the
// message handler exists only there, and `location` there is the frame's own.
inline constexpr const char* kBridgeWorld = "zelvo-bridge";
inline constexpr const char* kBridgeHandler = "zelvoBridge";

// Injected into every frame's page world at document start: defines the
// read-only, non-enumerable window.__shellBridge.
const std::string& bridge_page_script();

// Injected into every frame in kBridgeWorld at document start: bounds the
// page's requests, forwards them with the frame's real URL and its
// document's token, and hands back the answers.
const std::string& bridge_relay_script();

// Script run in kBridgeWorld to deliver an event to a page listener; only the
// document whose token is `document` receives it.
std::string event_delivery_script(const std::string& document, const std::string& message_json);

// Script run in kBridgeWorld of a local top-level document to hand it its
// secret (see hand_out_local_secrets); the first one it gets is kept.
std::string local_secret_script(const std::string& secret);

}  // namespace zm
