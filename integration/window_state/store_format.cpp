#include "integration/window_state/store_format.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace zm {
namespace {

using Json = nlohmann::json;

enum class FieldKind { Unsigned32, Signed32, Boolean };

struct FieldInfo {
  std::string_view key;
  FieldKind kind;
};

// The ten fields in file order; the array form and the writer both follow it.
constexpr std::array<FieldInfo, 10> kFields{{
    {"width", FieldKind::Unsigned32},
    {"height", FieldKind::Unsigned32},
    {"x", FieldKind::Signed32},
    {"y", FieldKind::Signed32},
    {"prev_x", FieldKind::Signed32},
    {"prev_y", FieldKind::Signed32},
    {"maximized", FieldKind::Boolean},
    {"visible", FieldKind::Boolean},
    {"decorated", FieldKind::Boolean},
    {"fullscreen", FieldKind::Boolean},
}};
constexpr uint32_t kAllFieldsSeen = (1u << kFields.size()) - 1;

std::optional<size_t> field_index(std::string_view key) {
  for (size_t i = 0; i < kFields.size(); ++i)
    if (kFields[i].key == key) return i;
  return std::nullopt;
}

void set_integer(GeometryRecord& record, size_t index, int64_t value) {
  switch (index) {
    case 0: record.width = static_cast<uint32_t>(value); break;
    case 1: record.height = static_cast<uint32_t>(value); break;
    case 2: record.x = static_cast<int32_t>(value); break;
    case 3: record.y = static_cast<int32_t>(value); break;
    case 4: record.prev_x = static_cast<int32_t>(value); break;
    case 5: record.prev_y = static_cast<int32_t>(value); break;
  }
}

void set_boolean(GeometryRecord& record, size_t index, bool value) {
  switch (index) {
    case 6: record.maximized = value; break;
    case 7: record.visible = value; break;
    case 8: record.decorated = value; break;
    case 9: record.fullscreen = value; break;
  }
}

// Follows the parser's events with a small state machine rather than building
// a DOM, because a DOM would silently merge duplicate keys and turn 1.0 into a
// number indistinguishable from 1; both must reject the file. Returning false
// from any event stops the parse, which sax_parse then reports as failure.
class StoreReader final : public nlohmann::json_sax<Json> {
 public:
  GeometryRecords take_records() { return std::move(records_); }
  const std::string& failure() const { return failure_; }

  bool null() override { return scalar_value(Scalar::Other, 0, false); }
  bool boolean(bool value) override { return scalar_value(Scalar::Boolean, 0, value); }
  bool number_integer(number_integer_t value) override {
    return scalar_value(Scalar::Integer, value, false);
  }
  bool number_unsigned(number_unsigned_t value) override {
    // Anything above INT64_MAX is out of every field's range anyway.
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return skipping() ? skip_scalar() : fail("number out of range");
    return scalar_value(Scalar::Integer, static_cast<int64_t>(value), false);
  }
  bool number_float(number_float_t, const string_t&) override {
    return scalar_value(Scalar::Other, 0, false);
  }
  bool string(string_t&) override { return scalar_value(Scalar::Other, 0, false); }
  bool binary(binary_t&) override { return fail("binary value"); }

  bool start_object(std::size_t) override {
    if (skipping()) return skip_open();
    switch (level_) {
      case Level::Start: level_ = Level::Store; return true;
      case Level::Store: begin_record(Level::RecordObject); return true;
      default: return fail("nested value in a record");
    }
  }

  bool key(string_t& key) override {
    if (skip_depth_ > 0) return true;
    if (level_ == Level::Store) {
      label_ = key;
      return true;
    }
    // Only keys of a record object reach here.
    auto index = field_index(key);
    if (!index) {
      skip_next_value_ = true;
      return true;
    }
    const uint32_t bit = 1u << *index;
    if (seen_ & bit) return fail("key given twice: " + key);
    seen_ |= bit;
    current_field_ = *index;
    return true;
  }

  bool end_object() override {
    if (skip_depth_ > 0) return skip_close();
    if (level_ == Level::RecordObject) {
      if (seen_ != kAllFieldsSeen) return fail("record lacks a key");
      return finish_record();
    }
    level_ = Level::Done;  // the top-level object; strict parsing checks the rest
    return true;
  }

  bool start_array(std::size_t) override {
    if (skipping()) return skip_open();
    if (level_ == Level::Store) {
      begin_record(Level::RecordArray);
      return true;
    }
    return fail(level_ == Level::Start ? "top level is not an object" : "nested value in a record");
  }

  bool end_array() override {
    if (skip_depth_ > 0) return skip_close();
    if (current_field_ != kFields.size()) return fail("record array needs exactly ten values");
    return finish_record();
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    return fail(error.what());
  }

 private:
  enum class Level { Start, Store, RecordObject, RecordArray, Done };
  enum class Scalar { Integer, Boolean, Other };

  bool fail(std::string message) {
    if (failure_.empty()) failure_ = std::move(message);
    return false;
  }

  bool skipping() const { return skip_depth_ > 0 || skip_next_value_; }
  bool skip_scalar() {
    if (skip_depth_ == 0) skip_next_value_ = false;
    return true;
  }
  bool skip_open() {
    skip_next_value_ = false;
    ++skip_depth_;
    return true;
  }
  bool skip_close() {
    --skip_depth_;
    return true;
  }

  void begin_record(Level level) {
    level_ = level;
    record_ = GeometryRecord{};
    seen_ = 0;
    current_field_ = 0;
  }

  bool finish_record() {
    records_[label_] = record_;  // a later record under the same label wins
    level_ = Level::Store;
    return true;
  }

  bool scalar_value(Scalar kind, int64_t integer, bool boolean) {
    if (skipping()) return skip_scalar();
    size_t index = 0;
    if (level_ == Level::RecordObject) {
      index = current_field_;
    } else if (level_ == Level::RecordArray) {
      if (current_field_ >= kFields.size()) return fail("record array longer than ten values");
      index = current_field_++;
    } else {
      return fail(level_ == Level::Start ? "top level is not an object" : "record is not an object or array");
    }
    const FieldInfo& field = kFields[index];
    switch (field.kind) {
      case FieldKind::Boolean:
        if (kind != Scalar::Boolean) return fail(std::string(field.key) + " must be true or false");
        set_boolean(record_, index, boolean);
        return true;
      case FieldKind::Unsigned32:
        if (kind != Scalar::Integer || integer < 0 || integer > std::numeric_limits<uint32_t>::max())
          return fail(std::string(field.key) + " must be an integer from 0 to 4294967295");
        set_integer(record_, index, integer);
        return true;
      case FieldKind::Signed32:
        if (kind != Scalar::Integer || integer < std::numeric_limits<int32_t>::min() ||
            integer > std::numeric_limits<int32_t>::max())
          return fail(std::string(field.key) + " must be an integer from -2147483648 to 2147483647");
        set_integer(record_, index, integer);
        return true;
    }
    return fail("unknown field");
  }

  Level level_ = Level::Start;
  std::string label_;
  GeometryRecord record_;
  uint32_t seen_ = 0;
  size_t current_field_ = 0;  // object form: the key just read; array form: the next index
  bool skip_next_value_ = false;
  size_t skip_depth_ = 0;  // nesting inside the value of an unknown key
  GeometryRecords records_;
  std::string failure_;
};

}  // namespace

Result<GeometryRecords> parse_store_text(std::string_view text) {
  // The JSON library would skip a UTF-8 byte order mark silently; the file is
  // plain JSON, where that mark is not whitespace.
  if (text.starts_with("\xEF\xBB\xBF")) return Error{"byte order mark before the store"};
  // It also takes a NUL byte for the end of the input, which would let
  // anything follow one. JSON has no place for a raw NUL, not even in strings.
  if (text.find('\0') != std::string_view::npos) return Error{"NUL byte in the store"};
  StoreReader reader;
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text, &reader, Json::input_format_t::json, /*strict=*/true,
                             /*ignore_comments=*/false);
  } catch (const std::exception& error) {
    return Error{error.what()};
  }
  if (!parsed) return Error{reader.failure().empty() ? "invalid store" : reader.failure()};
  return reader.take_records();
}

std::string format_store_text(const GeometryRecords& records) {
  if (records.empty()) return "{}";
  std::string out = "{\n";
  const auto field_line = [&out](std::string_view key, const std::string& value, bool last) {
    out += "    \"";
    out += key;
    out += "\": ";
    out += value;
    out += last ? "\n" : ",\n";
  };
  const auto boolean = [](bool value) { return std::string(value ? "true" : "false"); };
  size_t remaining = records.size();
  for (const auto& [label, record] : records) {
    out += "  ";
    // Window labels are not validated UTF-8; replace bad bytes rather than
    // letting the serializer throw at exit.
    out += Json(label).dump(-1, ' ', false, Json::error_handler_t::replace);
    out += ": {\n";
    field_line("width", std::to_string(record.width), false);
    field_line("height", std::to_string(record.height), false);
    field_line("x", std::to_string(record.x), false);
    field_line("y", std::to_string(record.y), false);
    field_line("prev_x", std::to_string(record.prev_x), false);
    field_line("prev_y", std::to_string(record.prev_y), false);
    field_line("maximized", boolean(record.maximized), false);
    field_line("visible", boolean(record.visible), false);
    field_line("decorated", boolean(record.decorated), false);
    field_line("fullscreen", boolean(record.fullscreen), true);
    out += --remaining > 0 ? "  },\n" : "  }\n";
  }
  out += "}";
  return out;
}

}  // namespace zm
