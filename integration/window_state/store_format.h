#pragma once

#include <string>
#include <string_view>

#include "integration/window_state/geometry_record.h"
#include "base/result.h"

namespace zm {

// Reads the geometry store file. The file is trusted no more than any other
// user-editable input: one bad record, a key given twice, a number out of its
// field's range or with a fraction or exponent, or anything but whitespace
// after the top-level object rejects the whole file. Records are objects with
// all ten keys (unknown keys skipped) or arrays of the ten values in field
// order; when a label occurs twice the later record wins.
Result<GeometryRecords> parse_store_text(std::string_view text);

// Writes the store in its one canonical layout: "{", twelve lines per record,
// "}" with no newline after it; an empty store is "{}".
std::string format_store_text(const GeometryRecords& records);

}  // namespace zm
