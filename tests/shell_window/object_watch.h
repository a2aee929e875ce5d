#pragma once

#include <glib-object.h>

#include <memory>
#include <string>
#include <vector>

namespace zm::testing {

// Watches GObjects a test creates and tells which of them outlive it, the way
// the engine's own API tests catch a leaked web view: a mark on each object,
// and a look after the main loop has run out of work. The mark is a piece of
// object data whose destroy notice runs when the object is finalized; unlike
// a weak reference, which fires already at dispose, it also catches a
// destroyed widget that someone still holds a reference to. The mark adds no
// reference, so watching never keeps an object alive.
//
// Main thread only. An object still alive when the watch goes away is simply
// no longer watched; the watch holds nothing of it.
class ObjectWatch {
 public:
  ObjectWatch() = default;
  ObjectWatch(const ObjectWatch&) = delete;
  ObjectWatch& operator=(const ObjectWatch&) = delete;
  ~ObjectWatch();

  // Watches `object` (any GObject, also a floating one) under the name `what`.
  void watch(gpointer object, std::string what);

  // Lets the default main context finish what it has queued (idle callbacks
  // that drop references, the web engine's replies), then names every
  // watched object still alive, as "<what> (<type>, <references> refs)".
  // Objects the engine releases on an answer from its helper processes may
  // need a few turns of the loop; the wait for them is bounded by `patience`
  // and ends as soon as nothing is left alive.
  std::vector<std::string> survivors(unsigned patience_ms = 5000);

  // Adds a non-fatal failure to the running test for every survivor.
  void expect_all_released(unsigned patience_ms = 5000);

 private:
  struct Entry {
    GObject* object;  // nulled when it is finalized
    GQuark mark;      // this entry's own key, so one object can be watched twice
    std::string what;
  };
  static void on_finalized(gpointer entry);
  std::vector<std::string> alive() const;

  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace zm::testing
