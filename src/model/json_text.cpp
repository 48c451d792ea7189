/*
 * Writes a JSON value as text with the outer members one per line, nested values inline, and
 * floats in the files' general number form. JsonLines lays out the outer level and hands each
 * member to AppendValue, which recurses through the rest. Only the outer member's own object can
 * break lines between its members, because the recursion always passes the default ", " separator.
 */
#include "model/json_text.h"

#include <cmath>

#include "model/str_util.h"

namespace model {

namespace {

std::string Quoted(const std::string& text) {
  // Dumping with no indent and the replace handler escapes the key and turns invalid UTF-8 into
  // U+FFFD instead of throwing.
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `breakAt` is put between the members of an object, ", " between everything else.
void AppendValue(std::string& out, const Json& value, std::string_view breakAt = ", ") {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto member = value.begin(); member != value.end(); ++member) {
        if (!first) out += breakAt;
        first = false;
        out += Quoted(member.key());
        out += ": ";
        AppendValue(out, member.value());
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value) {
        if (!first) out += ", ";
        first = false;
        AppendValue(out, item);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float: {
      const double number = value.get<double>();
      out += std::isfinite(number) ? FloatToGeneral(number) : "null";
      break;
    }
    case Json::value_t::string:
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
    default:  // null, true, false and integers as the library writes them
      out += value.dump();
  }
}

}  // namespace

std::string JsonLines(const Json& document, std::string_view indent) {
  std::string out;
  // A scalar, {} or [] has no members to lay out and goes on one line. For example, an empty
  // object gives "{}" and a line end.
  if (!document.is_structured() || document.empty()) {
    AppendValue(out, document);
    return out + '\n';
  }
  const bool object = document.is_object();
  // An object in the outer one that holds objects (the sweep's modes) has a line per member.
  const std::string breakAt = ",\n" + std::string(indent) + std::string(indent);
  // True only for an object with at least one object member. For example, {"a": {}, "b": 1} holds
  // objects, while {"a": [1]} does not.
  auto holdsObjects = [](const Json& value) {
    if (!value.is_object()) return false;
    for (const Json& item : value) {
      if (item.is_object()) return true;
    }
    return false;
  };
  out += object ? "{\n" : "[\n";
  bool first = true;
  for (auto member = document.begin(); member != document.end(); ++member) {
    if (!first) out += ",\n";
    first = false;
    out += indent;
    if (object) out += Quoted(member.key()) + ": ";
    AppendValue(out, member.value(), holdsObjects(member.value()) ? breakAt : ", ");
  }
  out += object ? "\n}\n" : "\n]\n";
  return out;
}

}  // namespace model
