/*
 * Plays the window and the application for tests, so that window state code runs without a
 * display. Apart from label and controls_position, the window's operations pass through query or
 * change, which log the call, fail it if its name is in failing, and otherwise read or alter the
 * public fields and then run after_call. A test sets the fields first, runs the code, and then
 * looks at the fields and the log. The mutex guards only the log, so the fields, failing and
 * after_call must not be changed while another thread uses the window.
 */
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "shell/app/extension.h"
#include "shell/window/window.h"

namespace zm::testing {

// A window that records every call in order, acts on its own small state, and
// fails any operation whose name is listed in `failing`.
class FakeWindow : public Window {
 public:
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}

  PhysicalSize size{1320, 860};
  PhysicalPosition position{300, 110};
  bool maximized = false;
  bool minimized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  // False plays a Wayland window, whose position the program neither learns
  // nor chooses.
  bool positions = true;
  std::vector<MonitorInfo> monitors{{"primary", {0, 0}, {1920, 1080}, 1.0}};

  // Holds bare names: "set_size" fails that operation whatever its arguments, while
  // "set_size(800,600)" would match nothing.
  std::set<std::string, std::less<>> failing;
  // Runs after the named operation succeeded, e.g. to deliver a notification
  // the way a window manager would while a restore is still running.
  std::function<void(std::string_view operation)> after_call;

  // Returns a copy made under the lock, so a test can walk it while other threads go on recording.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Entry i is the thread that made entry i of calls(), because record extends both lists under
  // one lock and clear_calls empties them together.
  std::vector<std::thread::id> call_threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  void clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    threads_.clear();
  }

  const std::string& label() const override { return label_; }
  // Only reports the flag: set_position still moves the window when it is false, so the log shows
  // whether the caller heeded the answer.
  bool controls_position() const override { return positions; }

  Result<PhysicalSize> inner_size() override { return query("inner_size", size); }
  Result<PhysicalPosition> outer_position() override { return query("outer_position", position); }
  Result<bool> is_maximized() override { return query("is_maximized", maximized); }
  Result<bool> is_minimized() override { return query("is_minimized", minimized); }
  Result<bool> is_visible() override { return query("is_visible", visible); }
  Result<bool> is_decorated() override { return query("is_decorated", decorated); }
  Result<bool> is_fullscreen() override { return query("is_fullscreen", fullscreen); }
  Result<std::vector<MonitorInfo>> available_monitors() override {
    return query("available_monitors", monitors);
  }

  Result<void> set_decorations(bool on) override {
    return change("set_decorations(" + flag(on) + ")", [&] { decorated = on; });
  }
  Result<void> set_position(PhysicalPosition to) override {
    return change("set_position(" + std::to_string(to.x) + "," + std::to_string(to.y) + ")",
                  [&] { position = to; });
  }
  Result<void> set_size(PhysicalSize to) override {
    return change("set_size(" + std::to_string(to.width) + "," + std::to_string(to.height) + ")",
                  [&] { size = to; });
  }
  Result<void> maximize() override { return change("maximize", [&] { maximized = true; }); }
  Result<void> set_fullscreen(bool on) override {
    return change("set_fullscreen(" + flag(on) + ")", [&] { fullscreen = on; });
  }
  Result<void> show() override { return change("show", [&] { visible = true; }); }
  // Focus has no field here, so the log is the only trace of it.
  Result<void> set_focus() override { return change("set_focus", [] {}); }

 private:
  static std::string flag(bool on) { return on ? "true" : "false"; }
  // Cuts "set_size(800,600)" to "set_size". Without a parenthesis find gives npos and the whole
  // text stays, as for "maximize".
  static std::string name_of(const std::string& call) { return call.substr(0, call.find('(')); }

  // Logs before looking at failing, so a call that fails is in the log too. Returns false when the
  // operation has to fail.
  bool record(const std::string& call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
      threads_.push_back(std::this_thread::get_id());
    }
    return !failing.contains(name_of(call));
  }

  template <class T>
  Result<T> query(const std::string& name, const T& value) {
    if (!record(name)) return Error{name + " failed"};
    // Copied before the hook runs: value refers to the window's own field, which the hook may
    // change, and the caller must get the state as it was when asked.
    T answer = value;
    if (after_call) after_call(name);
    return answer;
  }

  template <class Fn>
  Result<void> change(const std::string& call, Fn&& apply) {
    if (!record(call)) return Error{name_of(call) + " failed"};
    // The state changes before the hook runs, so the hook sees the new one. No lock is held by
    // then, so it may call the window again, but such a call runs the hook once more and needs a
    // condition that ends it.
    apply();
    if (after_call) after_call(name_of(call));
    return success();
  }

  std::string label_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::thread::id> threads_;
};

// An application with a fixed set of live windows and the real identifier.
class FakeApp : public AppHandle {
 public:
  FakeApp() { config_.identifier = "com.ambrelquorin.zelvomeridan"; }

  std::vector<std::shared_ptr<Window>> live;

  const AppConfig& config() const override { return config_; }
  std::vector<std::shared_ptr<Window>> windows() override { return live; }
  // The first window in live with this label wins; null when there is none.
  std::shared_ptr<Window> window(std::string_view label) override {
    for (auto& window : live)
      if (window->label() == label) return window;
    return nullptr;
  }

 private:
  AppConfig config_;
};

}  // namespace zm::testing
