/*
 * Checks the KLayout layer-properties and 2.5D script writers against one stack read from stak
 * text. The stack maps five layers, two of which cannot be written: BAD has a GDSII layer that is
 * not layer;datatype, and OFF has no level. M1 appears on two levels. The layer-properties output
 * is checked through the XML reader and by searching its text in order. The 2.5D script is
 * compared whole, line by line.
 */
#include "interchange/write_klayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/xml_document.h"
#include "model/pattern_swatches.h"
#include "model/stak_file.h"

using interchange::XmlElement;

namespace {

// Dielectrics Air 100, Ox 5 and Si 200, two M1 entries on different levels, a quoted name, BAD and
// OFF, and one via, each with a GDSLAYER line. The text in extra is appended after these, so a
// test can add entries.
model::Tstak Stack(const std::string& extra = "") {
  model::Tstak stak;
  model::ReadStakText(
      stak, model::TextLines::FromText(
                "DIEL 100 1 1 0 0 0 \"Air\"\n"
                "DIEL 5 4 1 0 0 0 \"Ox\"\n"
                "DIEL 200 11.9 1 0 0 10 \"Si\"\n"
                "METAL M1 0 0 0 0 0 4 \"Cu\" 1 \"ThickMetalModel\" 58000000 1 0 2 \"Default\"\n"
                "METAL M1 0 0 0 0 0 4 \"Cu\" 0 \"ThickMetalModel\" 58000000 1 0 2 \"Default\"\n"
                "METAL R\"x\" 0 0 0 0 0 13 \"Poly\" 1 \"Normal\" 100000 0.2 0 2 \"Default\"\n"
                "METAL BAD 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 58000000 1 0 2 \"Default\"\n"
                "METAL OFF 0 0 0 0 0 1 \"Cu\" 9 \"Normal\" 58000000 1 0 2 \"Default\"\n"
                "VIA V1 0 0 0 0 0 26 \"W\" 0 1 \"Volume\" 18000000 10 0 2 \"Default\" \"PadsOff\" "
                "100 \"Solid\" \n"
                "GDSLAYER M1 8;0\nGDSLAYER R\"x\" 5;2\nGDSLAYER BAD M;1\nGDSLAYER OFF 40\n"
                "GDSLAYER V1 19\n" +
                extra));
  // Read back, a bare layer name cannot hold a quote; an edit could still give one, and the
  // writers escape it.
  stak.MetalList[2]->LayerName = "R\"x\"";
  return stak;
}

}  // namespace

TEST(WriteLyp, OneEntryPerMappedLayerWithItsSourceColourAndPattern) {
  model::TextLines lines;
  // The returned note names each mapped layer that was left out, and why.
  const std::string note = interchange::WriteLyp(Stack(), lines);
  EXPECT_EQ(note,
            "Not written to the layer properties: BAD (GDSII layer \"M;1\" is not "
            "layer;datatype)");
  const std::string text = lines.Joined("\n");
  // What the reader sees: names, sources, colours, and which custom pattern.
  const XmlElement root = interchange::ParseXml(text);
  ASSERT_EQ(root.name, "layer-properties");
  struct Want {
    std::string name, source, color, pattern;
  } want[] = {{"M1", "8/0@1", "#ff0000", "C0"},
              {"R\"x\"", "5/2@1", "#ffff00", "C1"},
              {"OFF", "40/0@1", "#32cd32", "C2"},  // a layer without a level is still listed
              {"V1", "19/0@1", "#a020f0", "C3"}};
  std::vector<const XmlElement*> properties, patterns;
  for (const XmlElement& e : root.children) {
    if (e.name == "properties") properties.push_back(&e);
    if (e.name == "custom-dither-pattern") patterns.push_back(&e);
  }
  // M1 has two stack entries but gets one properties element, so there are four entries, not five.
  ASSERT_EQ(properties.size(), std::size(want));  // M1 on two levels once
  // Element texts are not kept by the reader; look them up in the text in order.
  size_t at = 0;
  for (const Want& w : want) {
    for (const std::string& piece :
         {"<frame-color>" + w.color, "<fill-color>" + w.color, "<dither-pattern>" + w.pattern,
          "<name>" + interchange::XmlEscape(w.name) + "</name>", "<source>" + w.source}) {
      at = text.find(piece, at);
      ASSERT_NE(at, std::string::npos) << piece;
    }
  }
  // The custom patterns are the entries' fill patterns, square and tiling.
  ASSERT_EQ(patterns.size(), 4u);
  const size_t first = text.find("<custom-dither-pattern>");
  // Each 24-row line of this swatch's pattern must appear after the first custom pattern starts.
  const model::FillPattern kind = model::SwatchOf(4).kind;
  for (int y = 0; y < 24; ++y) {
    std::string row;
    for (int x = 0; x < 24; ++x) row += model::PatternInk(kind, x, y) ? '*' : '.';
    EXPECT_NE(text.find("<line>" + row + "</line>", first), std::string::npos) << y;
    // Every pattern repeats within the square, so the square tiles seamlessly.
    for (int x = 0; x < 24; ++x) {
      // This checks that the ink at (x, y) matches the ink at (x + 24, y + 24), so the pattern has
      // period 24 in both directions.
      EXPECT_EQ(model::PatternInk(kind, x, y), model::PatternInk(kind, x + 24, y + 24));
    }
  }
  ASSERT_FALSE(patterns[0]->children.empty());
  EXPECT_EQ(patterns[0]->children[0].name, "pattern");
}

TEST(WriteLyd25, OneZLinePerPlacedMappedLayerFromThePhysicalZ) {
  model::TextLines lines;
  const std::string note = interchange::WriteLyd25(Stack(), lines);
  EXPECT_EQ(note,
            "Not written to the 2.5D script: BAD (GDSII layer \"M;1\" is not layer;datatype), "
            "OFF (not placed)");
  const std::string text = lines.Joined("\n");
  const XmlElement root = interchange::ParseXml(text);
  EXPECT_EQ(root.name, "klayout-macro");
  EXPECT_NE(text.find("<dsl-interpreter-name>d25-dsl-xml</dsl-interpreter-name>"),
            std::string::npos);
  const std::string body = text.substr(text.find("<text>"));
  // The two M1 lines differ only in zstart, 200 and 205, which are 5 apart, the thickness of Ox.
  // OFF has no line, and the quote in the name is XML-escaped inside the text element.
  EXPECT_EQ(body,
            "<text>\n"
            "z(input(8, 0), zstart: 200, height: 1, name: 'M1', color: 0xff0000)\n"
            "z(input(8, 0), zstart: 205, height: 1, name: 'M1', color: 0xff0000)\n"
            "z(input(5, 2), zstart: 200, height: 0, name: 'R&quot;x&quot;', color: 0xffff00)\n"
            "z(input(19, 0), zstart: 200, height: 5, name: 'V1', color: 0xa020f0)\n"
            " </text>\n"
            "</klayout-macro>\n");
}

TEST(WriteLyd25, NamesAreRubyLiteralsThatInterpolateNothing) {
  model::TextLines lines;
  interchange::WriteLyd25(Stack("METAL A'#{x}\\ 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" 1 1 0 2 "
                                "\"Default\"\nGDSLAYER A'#{x}\\ 3\n"),
                          lines);
  // Inside a single-quoted Ruby literal the apostrophe and the backslash are escaped, and #{x}
  // stays literal because single quotes do not interpolate.
  EXPECT_NE(lines.Joined("\n").find("name: 'A\\'#{x}\\\\'"), std::string::npos)
      << lines.Joined("\n");
}
