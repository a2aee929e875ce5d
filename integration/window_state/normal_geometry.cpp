/*
 * Feeds each reported position or size through one state machine, Stream::report, which writes
 * straight into the caller's record. The of and put helpers snapshot and restore the record's
 * fields around a run, while apply records a new value. Positions and sizes use separate Stream
 * instances, so neither verdict affects the other.
 */
#include "integration/window_state/normal_geometry.h"

namespace zm {

NormalGeometryRule::PositionFields NormalGeometryRule::PositionFields::of(const GeometryRecord& record) {
  return {record.x, record.y, record.prev_x, record.prev_y};
}

void NormalGeometryRule::PositionFields::put(GeometryRecord& record) const {
  record.x = x;
  record.y = y;
  record.prev_x = prev_x;
  record.prev_y = prev_y;
}

void NormalGeometryRule::PositionFields::apply(GeometryRecord& record, PhysicalPosition position) {
  // The old position is saved first; after the overwrite, prev_x would merely equal x.
  record.prev_x = record.x;
  record.prev_y = record.y;
  record.x = position.x;
  record.y = position.y;
}

NormalGeometryRule::SizeFields NormalGeometryRule::SizeFields::of(const GeometryRecord& record) {
  return {record.width, record.height};
}

void NormalGeometryRule::SizeFields::put(GeometryRecord& record) const {
  record.width = width;
  record.height = height;
}

void NormalGeometryRule::SizeFields::apply(GeometryRecord& record, PhysicalSize size) {
  record.width = size.width;
  record.height = size.height;
}

template <class Value, class Fields>
void NormalGeometryRule::Stream<Value, Fields>::report(GeometryRecord& record, const Value& value,
                                                       WindowMode mode) {
  switch (mode) {
    case WindowMode::Minimized:
      return;

    case WindowMode::Expanded:
      if (last != WindowMode::Expanded) {
        last = WindowMode::Expanded;
        verdict = Verdict::Open;
      }
      if (run && verdict == Verdict::Open) {
        // With 800x600 recorded, a normal report of 1920x1080 is applied and becomes the run; the
        // same size reported as expanded puts 800x600 back.
        if (value == *run) {
          before_run.put(record);
          expanded = value;
        } else if (!(value == before_run.value())) {
          verdict = Verdict::Users;
          // An earlier report equal to the run may have rolled the record back, so the run's
          // result is written again.
          after_run.put(record);
          expanded = value;
        }
        return;
      }
      // The geometry the record holds is the normal one, announced early.
      if (!(value == Fields::of(record).value())) expanded = value;
      return;

    case WindowMode::Normal:
      if (last == WindowMode::Expanded) {
        // The run was judged against the final expanded geometry and the
        // record holds that verdict; what follows starts afresh.
        last = WindowMode::Normal;
        run.reset();
        verdict = Verdict::Open;
        lagging = expanded;
        expanded.reset();
      }
      if (lagging) {
        if (*lagging == value) return;
        lagging.reset();
      }
      // Repeats must not retake before_run: it would then hold the run's own value, and a rollback
      // would change nothing.
      if (!run || !(*run == value)) {
        before_run = Fields::of(record);
        run = value;
      }
      Fields::apply(record, value);
      after_run = Fields::of(record);
      return;
  }
}

void NormalGeometryRule::moved(GeometryRecord& record, PhysicalPosition position, WindowMode mode) {
  position_.report(record, position, mode);
}

void NormalGeometryRule::resized(GeometryRecord& record, PhysicalSize size, WindowMode mode) {
  size_.report(record, size, mode);
}

}  // namespace zm
