// The JSON texts of the command line: their layout, numbers and escapes, and that they parse.
#include "model/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using model::Json;
using model::JsonLines;

// Top-level members or elements each get their own line, indented by the given string, and nested
// values stay inline; the expected sweep member shows an inline object continuing on a further
// line indented two steps deeper. Empty containers stay as [] or {}.
TEST(JsonLines, OuterMembersOneALineTheRestInline) {
  const Json report = {{"name", "L1"},
                       {"width_um", 200.5},
                       {"above", nullptr},
                       {"plane", {{"level", "1"}, {"z_um", 927.5}}},
                       {"matrix", {{1.5e-10, -2e-12}, {-2e-12, 1.5e-10}}},
                       {"sweep", {{"frequency_hz", {1e9, 5.5e9}}, {"even", {{"r", {1, 2}}}}}},
                       {"warnings", Json::array()},
                       {"flag", false},
                       {"count", 16480}};
  // Doubles follow the files' number form: 1.5e-10 becomes 1.5E-10, while 1e9 and 5.5e9 come out
  // as whole numbers.
  EXPECT_EQ(JsonLines(report, "  "),
            "{\n"
            "  \"name\": \"L1\",\n"
            "  \"width_um\": 200.5,\n"
            "  \"above\": null,\n"
            "  \"plane\": {\"level\": \"1\", \"z_um\": 927.5},\n"
            "  \"matrix\": [[1.5E-10, -2E-12], [-2E-12, 1.5E-10]],\n"
            "  \"sweep\": {\"frequency_hz\": [1000000000, 5500000000],\n"
            "    \"even\": {\"r\": [1, 2]}},\n"
            "  \"warnings\": [],\n"
            "  \"flag\": false,\n"
            "  \"count\": 16480\n"
            "}\n");
  EXPECT_EQ(JsonLines(Json::array({{{"a", 1}}, {{"a", 2}}}), " "),
            "[\n {\"a\": 1},\n {\"a\": 2}\n]\n");
  EXPECT_EQ(JsonLines(Json::array(), " "), "[]\n");
  EXPECT_EQ(JsonLines(Json::object(), " "), "{}\n");
}

// Numbers in the files' form; what is no finite number is null.
TEST(JsonLines, NumbersAsTheFilesWriteThem) {
  const struct {
    Json value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {-0.0, "0"},
      {1e-4, "0.0001"},
      {2e-5, "2E-5"},
      {1.5e20, "1.5E20"},
      {1.0 / 3, "0.333333333333333"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {-7, "-7"},
      {12345678901234567LL, "12345678901234567"},
  };
  // Each value sits alone in an array with an empty indent, so the expected text is the number
  // alone on the middle line, for example 2e-5 gives the lines [, 2E-5 and ].
  for (const auto& c : cases) {
    EXPECT_EQ(JsonLines(Json::array({c.value}), ""), std::string("[\n") + c.text + "\n]\n")
        << c.text;
  }
}

// Every text is escaped and the whole parses; a byte that spells no UTF-8 character becomes
// U+FFFD rather than making the text invalid JSON.
TEST(JsonLines, TextsAreEscapedAndAlwaysValid) {
  const struct {
    std::string text;
    const char* escaped;
    std::string parsed;
  } cases[] = {
      {"q\"uo\\te", "\"q\\\"uo\\\\te\"", "q\"uo\\te"},
      {"line\nend\ttab\r", "\"line\\nend\\ttab\\r\"", "line\nend\ttab\r"},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\"", std::string("\x01\x1f", 2)},
      {"µm – Ω", "\"µm – Ω\"", "µm – Ω"},
      {"bad\xff", "\"bad\xef\xbf\xbd\"", "bad\xef\xbf\xbd"},
      {"cut\xc3", "\"cut\xef\xbf\xbd\"", "cut\xef\xbf\xbd"},
  };
  // Each text is used as both key and value so escaping is checked in both places, and the output
  // must then parse back to one member whose key and value equal the parsed column: the input
  // itself, except that a stray or cut-off byte comes back as the replacement character.
  for (const auto& c : cases) {
    const Json document = {{c.text, c.text}};
    const std::string text = JsonLines(document, " ");
    EXPECT_EQ(text, std::string("{\n ") + c.escaped + ": " + c.escaped + "\n}\n") << c.escaped;
    const Json parsed = Json::parse(text);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed.begin().key(), c.parsed);
    EXPECT_EQ(parsed.begin().value(), c.parsed);
  }
}
