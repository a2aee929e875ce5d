#pragma once

#include <mutex>
#include <utility>

#include "integration/window_state/geometry_record.h"

namespace zm {

// The records of every window label seen in the file or during this run. One
// instance per run, shared between the main thread and command workers behind
// one lock. Records are added and updated, never removed, so labels whose
// window is not opened this run are written back unchanged.
class GeometryStore {
 public:
  // Access to the records for as long as this object lives; the store stays
  // locked meanwhile. Holders may call window operations while they hold it,
  // which is why only the main thread ever takes it (see the commands).
  class Locked {
   public:
    GeometryRecords& records() { return *records_; }
    GeometryRecords* operator->() { return records_; }

   private:
    friend class GeometryStore;
    Locked(std::mutex& mutex, GeometryRecords& records) : lock_(mutex), records_(&records) {}
    std::unique_lock<std::mutex> lock_;
    GeometryRecords* records_;
  };

  explicit GeometryStore(GeometryRecords records = {}) : records_(std::move(records)) {}
  GeometryStore(const GeometryStore&) = delete;
  GeometryStore& operator=(const GeometryStore&) = delete;

  Locked lock() { return Locked(mutex_, records_); }

  // A copy taken under the lock, for callers that only read.
  GeometryRecords snapshot() { return lock().records(); }

 private:
  std::mutex mutex_;
  GeometryRecords records_;
};

}  // namespace zm
