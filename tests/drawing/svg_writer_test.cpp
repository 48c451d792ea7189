/*
 * Checks SceneToSvg by searching its output for expected fragments rather than comparing whole
 * documents, so attribute order and extra markup around a fragment are free to change. A
 * hand-built scene with one primitive of each kind pins down geometry, colours, escaping and
 * blending. A cross-section drawn with StackBuilder must yield counts that match the scene it came
 * from. Empty and one-row scenes cover the edges, and EstimatedTextWidth, which sizes an opaque
 * label's background cell, is checked on its own.
 */
#include "drawing/svg_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "stack_builder.h"

namespace {

using drawing::Scene;

// Each search restarts one character past the last match, so overlapping occurrences are all
// counted; an empty part matches at every position and gives text.size() + 1.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

Scene OneOfEach() {
  Scene scene;
  scene.width = 300;
  scene.height = 200;
  // Covers pixels 10..30 by 20..40 inclusive, with rows given bottom first. The expected ring is
  // 21 pixels square, and the 19-pixel fill inside it starts at 11,21.
  scene.primitives.emplace_back(drawing::SceneRectangle{10,
                                                        40,
                                                        30,
                                                        20,
                                                        drawing::BrushStyle::Solid,
                                                        {178, 176, 223},
                                                        {0, 0, 0},
                                                        1,
                                                        drawing::PenMode::Copy});
  // The same pixels with rows given top first, so the writer must order the corners itself. The
  // hatch pattern's id is the fill colour in hex: 88,214,235 gives 58d6eb.
  scene.primitives.emplace_back(drawing::SceneRectangle{10,
                                                        20,
                                                        30,
                                                        40,
                                                        drawing::BrushStyle::RisingHatch,
                                                        {88, 214, 235},
                                                        {0, 0, 0},
                                                        1,
                                                        drawing::PenMode::Copy});
  // A pen 2 wide in Mask mode. The ring covers 15..25 by 5..60 (11 by 56), and the inside is
  // 17..23 by 7..58 (7 by 52), all wrapped in a multiply group.
  scene.primitives.emplace_back(drawing::SceneRectangle{15,
                                                        5,
                                                        25,
                                                        60,
                                                        drawing::BrushStyle::Solid,
                                                        {200, 200, 200},
                                                        {255, 0, 0},
                                                        2,
                                                        drawing::PenMode::Mask});
  // An opaque label anchored at its right end, with leading and trailing blanks and the XML
  // characters <, & and ". The text is drawn 10 below the given y (50 gives 60) in the second
  // colour, over a 13-high cell in the first.
  scene.primitives.emplace_back(drawing::SceneLabel{
      100, 50, true, {255, 255, 0}, {0, 0, 0}, drawing::Alignment::Right, "  a<b & \"c\" "});
  // A transparent label, so no background cell is written; the two-byte UTF-8 'µ' must pass
  // through unescaped.
  scene.primitives.emplace_back(drawing::SceneLabel{
      100, 70, false, {255, 255, 255}, {128, 128, 128}, drawing::Alignment::Center, "2µm"});
  // Pixel coordinates come out shifted by 0.5, so a 1-wide stroke is centred on the pixel row 80
  // rather than split across rows 79 and 80.
  scene.primitives.emplace_back(drawing::SceneLine{140, 80, 210, 80, {128, 128, 128}, 1});
  // A 5-pixel box from 218 to 222 gives centre 220 + 0.5 and radius (222 - 218) / 2 = 2.
  scene.primitives.emplace_back(
      drawing::SceneCircle{218, 98, 222, 102, {0, 0, 0}, 1, {230, 230, 230}});
  return scene;
}

TEST(SceneToSvg, WritesEveryPrimitiveWithItsGeometryAndColours) {
  const std::string svg = drawing::SceneToSvg(OneOfEach());
  // rfind at position 0 is a prefix test: the XML declaration and the svg root must open the
  // output.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_NE(svg.find("width=\"300\" height=\"200\" viewBox=\"0 0 300 200\""), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  const char* parts[] = {
      // outline ring through the corner pixels (10..30, 20..40), fill inside it
      "<path fill-rule=\"evenodd\" fill=\"#000000\" d=\"M10 20h21v21h-21zM11 21v19h19v-19z\"/>",
      "<rect x=\"11\" y=\"21\" width=\"19\" height=\"19\" fill=\"#b2b0df\"/>",
      // hatch: a pattern whose gaps stay transparent
      "<pattern id=\"hatch-58d6eb\" patternUnits=\"userSpaceOnUse\"",
      "fill=\"url(#hatch-58d6eb)\"",
      // mask mode: multiply, the nearest blend to a bitwise AND; pen ring 2 pixels wide
      "<g style=\"mix-blend-mode:multiply\"><path fill-rule=\"evenodd\" fill=\"#ff0000\" "
      "d=\"M15 5h11v56h-11zM17 7v52h7v-52z\"/>",
      "fill=\"#c8c8c8\"/></g>",
      // texts: escaped, blanks kept, anchored by alignment, top of the cell at y
      ">  a&lt;b &amp; &quot;c&quot; </text>",
      "<text x=\"100\" y=\"60\" text-anchor=\"end\" fill=\"#000000\" textLength=",
      "<text x=\"100\" y=\"80\" text-anchor=\"middle\" fill=\"#808080\">2µm</text>",
      "xml:space=\"preserve\"",
      "font-family=\"Tahoma, 'DejaVu Sans', Verdana, sans-serif\" font-size=\"11px\"",
      "<line x1=\"140.5\" y1=\"80.5\" x2=\"210.5\" y2=\"80.5\" stroke=\"#808080\" "
      "stroke-width=\"1\" stroke-linecap=\"square\"/>",
      "<circle cx=\"220.5\" cy=\"100.5\" r=\"2\" fill=\"#e6e6e6\" stroke=\"#000000\"",
  };
  // Only presence is checked, not the order in which fragments appear.
  for (const char* part : parts) EXPECT_NE(svg.find(part), std::string::npos) << part;
  // The opaque label's cell lies left of its right end, in its background colour.
  const int width = drawing::EstimatedTextWidth("  a<b & \"c\" ", 11);
  // The expected cell is computed from the same estimate the writer uses, so it follows any change
  // to EstimatedTextWidth. With right alignment the cell runs from 100 - width to 100.
  EXPECT_NE(svg.find("<rect x=\"" + std::to_string(100 - width) + "\" y=\"50\" width=\"" +
                     std::to_string(width) + "\" height=\"13\" fill=\"#ffff00\"/>"),
            std::string::npos);
}

// Three lossy dielectrics must yield only two patterns, so dielectrics drawn in the same hatch
// colour share one pattern definition. Exactly one multiply group and two circles come from the
// metal and via this stack-up draws.
TEST(SceneToSvg, CrossSectionHasOnePatternPerHatchColourAndAShapePerRectangle) {
  drawing_test::StackBuilder b;
  b.Diel(1, 4.4, 0.01);
  b.Diel(1, 4.4, 0.02);
  b.Diel(1, 2, 0.02);
  b.Metal("0", 0.5);
  b.Via("TOP", "GND");
  const Scene scene = b.Draw(drawing::kFixedMode, 700);
  const std::string svg = drawing::SceneToSvg(scene);
  EXPECT_EQ(Count(svg, "<pattern "), 2u);
  EXPECT_EQ(Count(svg, "mix-blend-mode:multiply"), 1u);
  EXPECT_EQ(Count(svg, "<text "), drawing_test::Labels(scene).size());
  EXPECT_EQ(Count(svg, "<circle "), 2u);
  // One even-odd outline per drawing-list entry, which holds as long as each recorded rectangle is
  // one entry.
  EXPECT_EQ(Count(svg, "fill-rule=\"evenodd\""), scene.aDrawingList.size());
}

TEST(SceneToSvg, EmptyAndDegenerateScenes) {
  Scene empty;
  empty.width = 10;
  empty.height = 10;
  const std::string svg = drawing::SceneToSvg(empty);
  EXPECT_NE(svg.find("<svg "), std::string::npos);
  // An empty scene still gets its svg root but no rectangles.
  EXPECT_EQ(svg.find("<rect"), std::string::npos);
  // A rectangle too thin for an inside is all outline; a zero-height one still shows.
  Scene thin;
  thin.primitives.emplace_back(drawing::SceneRectangle{
      5, 7, 9, 7, drawing::BrushStyle::Solid, {1, 2, 3}, {4, 5, 6}, 1, drawing::PenMode::Copy});
  // A rectangle 5..9 on the single row 7 has no inside, so it becomes one 5 by 1 rect in the pen
  // colour.
  EXPECT_NE(drawing::SceneToSvg(thin).find(
                "<rect x=\"5\" y=\"7\" width=\"5\" height=\"1\" fill=\"#040506\"/>"),
            std::string::npos);
}

// Width must be zero for empty text and grow with letter width. 'µ' counts as one character, like
// 'a', although it takes two bytes. Doubling the font size doubles the width to within 1, allowing
// for rounding.
TEST(EstimatedTextWidth, GrowsWithTextAndCountsCharactersNotBytes) {
  EXPECT_EQ(drawing::EstimatedTextWidth("", 11), 0);
  EXPECT_LT(drawing::EstimatedTextWidth("il", 11), drawing::EstimatedTextWidth("MW", 11));
  EXPECT_EQ(drawing::EstimatedTextWidth("µ", 11), drawing::EstimatedTextWidth("a", 11));
  EXPECT_NEAR(drawing::EstimatedTextWidth("ab", 22), 2 * drawing::EstimatedTextWidth("ab", 11), 1);
}

}  // namespace
