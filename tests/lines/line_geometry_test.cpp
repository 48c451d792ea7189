// The cross-section a request gives on a stack-up, the requests that cannot be solved, and the
// width synthesis.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <type_traits>

#include "line_stacks.h"
#include "lines/line_calculator.h"
#include "lines/line_report.h"

using namespace line_tests;

namespace {

// A microstrip board: a thick trace on the top face, a plane one layer down.
const std::vector<std::string> kBoard = {
    "DIEL 500 1 1 0 0 0 \"Air\"", "DIEL 100 4.2 1 0.02 0 0 \"Core\"",
    "DIEL 200 4.2 1 0.02 0 0 \"Core2\"",
    "METAL TR 0 0 0 0 0 1 \"Copper\" 0 \"ThickMetalModel\" 58000000 35 0 2 \"Default\"",
    "METAL GP 0 0 0 0 0 2 \"Copper\" 1 \"Normal\" 58000000 17 0 2 \"Default\""};

// Builds a request for the metal "TR", the trace of kBoard, at the given width and leaves every
// other field at its default. The error cases start from Request(100) and change one field.
lines::LineRequest Request(double width) {
  lines::LineRequest request;
  request.metal = "TR";
  request.width = width;
  return request;
}

// One unsolvable request: a stack-up, a change to Request(100), and text that must appear in the
// LineError message. The name becomes the test's suffix, so each name must be unique.
struct ErrorCase {
  const char* name;
  std::vector<std::string> stack;  // empty: kBoard
  // Edits the request in place. An empty lambda leaves Request(100) as it is, so the stack-up
  // alone must make the request unsolvable.
  std::function<void(lines::LineRequest&)> change;
  const char* message;  // a part of the message
};

class UnsolvableRequest : public ::testing::TestWithParam<ErrorCase> {};

// Passes only when CalculateLine throws a LineError whose text contains the case's message. A
// normal return reaches FAIL, and an exception of any other type is not caught here, so the test
// errors.
TEST_P(UnsolvableRequest, NamesWhatIsWrong) {
  const ErrorCase& c = GetParam();
  // The shared board is used unless the case brings its own lines. Each case therefore pays for
  // parsing only the stack-up it needs.
  const model::Tstak stak = StackOf(c.stack.empty() ? kBoard : c.stack);
  lines::LineRequest request = Request(100);
  c.change(request);
  try {
    lines::CalculateLine(stak, request);
    FAIL() << "solved";
  } catch (const lines::LineError& e) {
    // A substring match, so the full message may carry more context than the case pins down;
    // what() is streamed on failure to show the whole text.
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

// Takes the lines by value, so kBoard is copied and the extra line goes onto the copy. kBoard
// stays unchanged for every other case.
std::vector<std::string> With(std::vector<std::string> lines, const std::string& extra) {
  lines.push_back(extra);
  return lines;
}

// The cases cover bad request fields, references on the wrong level or side, copper that meets
// other copper, and size limits. In WidthTooManyHeights, a 200000 µm width over a 1 µm height is a
// ratio of 2e5, above the 1e5 limit named in the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsolvableRequest,
    ::testing::Values(
        ErrorCase{"UnknownMetal", {}, [](auto& r) { r.metal = "NOPE"; }, "no metal named \"NOPE\""},
        ErrorCase{"ZeroWidth", {}, [](auto& r) { r.width = 0; }, "the width must be above 0"},
        ErrorCase{
            "NegativeWidth", {}, [](auto& r) { r.width = -5; }, "width must be above 0, not -5"},
        ErrorCase{"ZeroSpacing", {}, [](auto& r) { r.spacing = 0; }, "the spacing must be above 0"},
        ErrorCase{"NegativeGap", {}, [](auto& r) { r.gap = -1; }, "the gap must be above 0"},
        ErrorCase{"ReferenceOnOwnLevel",
                  {},
                  [](auto& r) { r.below = lines::Reference::AtLevel(0); },
                  "reference level 0 is the trace's own level"},
        ErrorCase{"ReferenceOnWrongSide",
                  {},
                  [](auto& r) { r.above = lines::Reference::AtLevel(1); },
                  "reference level 1 is not above the trace"},
        ErrorCase{"ReferenceThroughTheTrace",
                  {"DIEL 20 3 1 0 0 0 \"Mask\"", "DIEL 100 4 1 0 0 0 \"Core\"",
                   "METAL TR 0 0 0 0 0 1 \"Cu\" 0 \"ThickMetalModel\" INF 35 0 2 \"Default\""},
                  [](auto& r) { r.above = lines::Reference::AtLevel(-1); },
                  "the trace \"TR\" (35 µm thick) reaches reference level TOP"},
        // A 35 µm plane under 20 µm of dielectric grows through the trace's level.
        ErrorCase{"PlaneGrownThroughTheTrace",
                  {"DIEL 1000 1 1 0 0 0 \"Air\"", "DIEL 20 3.5 1 0 0 0 \"Thin\"",
                   "METAL TR 0 0 0 0 0 3 \"Cu\" 0 \"ThickMetalModel\" INF 35 0 2 \"Default\"",
                   "METAL PLANE 0 0 0 0 0 3 \"Cu\" GND \"ThickMetalModel\" INF 35 0 2 \"Default\""},
                  [](auto&) {},
                  "the metal \"PLANE\" on level GND (35 µm thick) grows into the trace \"TR\" on "
                  "level 0, 20 µm above it: overlapping copper"},
        ErrorCase{"PlaneGrownUpToTheTrace",
                  {"DIEL 1000 1 1 0 0 0 \"Air\"", "DIEL 20 3.5 1 0 0 0 \"Thin\"",
                   "METAL TR 0 0 0 0 0 3 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
                   "METAL PLANE 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 20 0 2 \"Default\""},
                  [](auto&) {},
                  "the metal \"PLANE\" on level GND (20 µm thick) grows into the trace \"TR\""},
        // The default lid is not dropped when the trace reaches it.
        ErrorCase{"TraceReachesTheLid",
                  {"DIEL 20 1 1 0 0 0 \"Gap\"", "DIEL 100 4 1 0 0 0 \"Core\"",
                   "METAL LID 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
                   "METAL TR 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 35 0 2 \"Default\"",
                   "METAL P 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""},
                  [](auto&) {},
                  "the trace \"TR\" on level 0 (35 µm thick) reaches the metal \"LID\" on level "
                  "TOP, 20 µm above the trace's level"},
        ErrorCase{"PlaneOnTheTracesFace",
                  {"DIEL 1000 1 1 0 0 0 \"Air\"", "DIEL 0 4 1 0 0 0 \"Core\"",
                   "METAL TR 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
                   "METAL P 0 0 0 0 0 2 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""},
                  [](auto&) {},
                  "the metal \"P\" on level GND lies on the face of the trace \"TR\" on level 0: "
                  "the dielectrics between the two levels are 0 µm thick"},
        ErrorCase{"ReferenceOnTheTracesFace",
                  {"DIEL 1000 1 1 0 0 0 \"Air\"", "DIEL 0 4 1 0 0 0 \"Core\"",
                   "DIEL 100 4 1 0 0 0 \"Core2\"",
                   "METAL TR 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\""},
                  [](auto& r) { r.below = lines::Reference::AtLevel(1); },
                  "reference level 1 lies on the trace's face"},
        ErrorCase{"BroadsideTracesMeet",
                  {"DIEL 100 4 1 0 0 0 \"upper\"", "DIEL 20 4 1 0 0 0 \"between\"",
                   "DIEL 100 4 1 0 0 0 \"lower\"",
                   "METAL TR 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
                   "METAL LOW 0 0 0 0 0 2 \"Cu\" 1 \"Normal\" INF 35 0 2 \"Default\"",
                   "METAL P 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""},
                  [](auto& r) {
                    // LOW lies one 20 µm dielectric below TR but is 35 µm thick, so its copper
                    // passes TR's level. That is why the message says it reaches TR.
                    r.second = lines::SecondTrace{"LOW", 100, 0};
                  },
                  "the trace \"LOW\" (35 µm thick) reaches the trace \"TR\" above it"},
        ErrorCase{"WidthFarBeyondTheHeight",
                  {},
                  [](auto& r) { r.width = 1e9; },
                  "the width 1000000000 µm is beyond 1 m"},
        ErrorCase{"WidthTooManyHeights",
                  {"DIEL 100 1 1 0 0 0 \"Air\"", "DIEL 1 4 1 0 0 0 \"Thin\"",
                   "METAL TR 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
                   "METAL P 0 0 0 0 0 2 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""},
                  [](auto& r) { r.width = 2e5; },
                  "the width 200000 µm is more than 100000 times larger than the height to the "
                  "nearest reference (1 µm)"},
        ErrorCase{"WidthTooFewHeights",
                  {},
                  [](auto& r) { r.width = 1e-4; },
                  "the width 0.0001 µm is more than 100000 times smaller"},
        ErrorCase{"LineBeyondOneMetre",
                  {},
                  [](auto& r) {
                    // Two 300000 µm traces plus a 500000 µm spacing give 1100000 µm, the 1.1 m
                    // across in the message.
                    r.width = 3e5;
                    r.spacing = 5e5;
                  },
                  "the line is 1.1 m across: a cross-section beyond 1 m is not solved"},
        ErrorCase{"StackUpBeyondOneMetre",
                  {"DIEL 1e308 1 1 0 0 0 \"Air\"", "DIEL 100 4 1 0 0 0 \"Core\"",
                   "METAL TR 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\""},
                  [](auto&) {},
                  "the stack-up is 1E302 m high"},
        ErrorCase{"LevelWithoutDielectric",
                  With(kBoard, "METAL FAR 0 0 0 0 0 1 \"Cu\" 7 \"Normal\" INF 0 0 2 \"Default\""),
                  [](auto& r) { r.metal = "FAR"; }, "level 7 has no dielectric"},
        ErrorCase{"ReferenceLevelWithoutDielectric",
                  {},
                  [](auto& r) { r.below = lines::Reference::AtLevel(9); },
                  "reference level 9 has no dielectric"},
        ErrorCase{"MetalOnNoLevel",
                  With(kBoard, "MATERIAL \"Loose\" 0 0 0 0 1 \"Normal\" INF 0 0 2"),
                  [](auto& r) { r.metal = "Loose"; }, "metal \"Loose\" lies on no level"},
        ErrorCase{"PermittivityBelowOne",
                  {"DIEL 100 0.5 1 0 0 0 \"Foam\"",
                   "METAL TR 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\""},
                  [](auto&) {},
                  "dielectric 1 \"Foam\" has permittivity 0.5, below 1"},
        ErrorCase{"NoReference",
                  {},
                  [](auto& r) {
                    // Both sides are cleared explicitly, so neither the default nearest-level
                    // search nor a given level can supply a plane.
                    r.above = lines::Reference::None();
                    r.below = lines::Reference::None();
                  },
                  "the trace has no reference"},
        ErrorCase{"NoDielectric",
                  {"METAL TR 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\""},
                  [](auto&) {},
                  "the stack-up has no dielectric"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no reference given, each side takes the nearest metal level; an open side gets no reference
// and air is added there. belowZ is the plane's face, so it includes the plane's copper grown
// upward, for example 910 + 17.5 = 927.5 for L1_TOP.
TEST(LineGeometry, DefaultReferencesAreTheNearestMetalLevels) {
  const model::Tstak stak = ExampleBoard();
  struct Case {
    const char* metal;
    const char* above;  // empty: open
    const char* below;
    double belowZ;
  };
  // L1_TOP sits on 1110 µm over L2_GND, whose 17.5 µm copper grows up from 910; L3_PWR sees
  // L2_GND above and the bottom copper below, which grows up 35 µm; L4_BOT on the bottom face
  // has only L3_PWR above.
  for (const Case& c : {Case{"L1_TOP", "", "1", 927.5}, Case{"L3_PWR", "1", "GND", 35},
                        Case{"L4_BOT", "2", "", 0}}) {
    lines::LineRequest request;
    request.metal = c.metal;
    request.width = 100;
    const lines::LineGeometry g = lines::BuildLineGeometry(stak, request);
    // An absent reference is compared as "", so the open sides of L1_TOP (above) and L4_BOT
    // (below) match the empty texts in the cases.
    EXPECT_EQ(g.above.present ? g.above.levelName : "", c.above) << c.metal;
    EXPECT_EQ(g.below.present ? g.below.levelName : "", c.below) << c.metal;
    // The z is checked only when a plane exists below, because L4_BOT's case carries 0 as a
    // placeholder.
    if (g.below.present) {
      EXPECT_DOUBLE_EQ(g.below.z, c.belowZ) << c.metal;
    }
    // Air is added above exactly when no reference exists above, which ties the open side to the
    // added air band.
    EXPECT_EQ(g.addedAirAbove, !g.above.present) << c.metal;
  }
  // The top trace grows 35 µm into the air band; it is the only conductor without coplanar
  // grounds, and its half lies right of the symmetry line.
  lines::LineRequest top;
  top.metal = "L1_TOP";
  top.width = 300;
  const lines::LineGeometry g = lines::BuildLineGeometry(stak, top);
  ASSERT_EQ(g.conductors.size(), 1u);
  // The 300 µm width gives x1 = 150, half of the width, so the conductor stored is only the right
  // half with its outer edge at W/2.
  EXPECT_DOUBLE_EQ(g.conductors[0].x1, 150);
  EXPECT_DOUBLE_EQ(g.conductors[0].z1 - g.conductors[0].z0, 35);
  EXPECT_EQ(g.below.metal, "L2_GND");
  // Bands bottom up from the plane: the prepreg, then the air of the stack and the added air.
  ASSERT_EQ(g.bands.size(), 3u);
  EXPECT_EQ(g.bands[0].name, "Prepreg_2116");
  EXPECT_EQ(g.bands[1].name, "Air");
  // The lowest band starts at the plane's grown face, not at the bottom of the stack-up, so the
  // material below the plane is left out of the bands.
  EXPECT_DOUBLE_EQ(g.bands[0].z0, g.below.z);
}

// Copper is solved with its thickness whatever its model type says; only thickness 0 is a sheet,
// and the sheet view on request makes every metal one.
TEST(LineGeometry, EveryMetalIsSolvedWithItsThickness) {
  // traceTop is the expected height z1 - z0 of the trace and planeTop the expected z of the
  // plane's face. The last two cases show the sheet view flattening both the trace and the plane.
  struct Case {
    const char* type;
    double thickness;
    bool asSheet;
    double traceTop;  // z1 - z0 of the trace
    double planeTop;  // the plane below's face
  };
  for (const Case& c :
       {Case{"Normal", 17.5, false, 17.5, 10}, Case{"ThickMetalModel", 17.5, false, 17.5, 10},
        Case{"Normal", 0, false, 0, 0}, Case{"Normal", 17.5, true, 0, 0},
        Case{"ThickMetalModel", 17.5, true, 0, 0}}) {
    const std::string t = model::FloatToGeneral(c.thickness);
    const model::Tstak stak =
        StackOf({"DIEL 100 4 1 0 0 0 \"upper\"", "DIEL 100 4 1 0 0 0 \"lower\"",
                 std::string("METAL T 0 0 0 0 0 2 \"Cu\" 0 \"") + c.type + "\" INF " + t +
                     " 0 2 \"Default\"",
                 std::string("METAL P 0 0 0 0 0 3 \"Cu\" GND \"") + c.type + "\" INF " +
                     (c.thickness > 0 ? "10" : "0") + " 0 2 \"Default\""});
    lines::LineRequest request;
    request.metal = "T";
    request.width = 100;
    request.asSheet = c.asSheet;
    const lines::LineGeometry g = lines::BuildLineGeometry(stak, request);
    EXPECT_DOUBLE_EQ(g.traceZ1 - g.traceZ0, c.traceTop) << c.type << " " << c.asSheet;
    EXPECT_DOUBLE_EQ(g.conductors[0].z1 - g.conductors[0].z0, c.traceTop);
    EXPECT_DOUBLE_EQ(g.below.z, c.planeTop) << c.type << " " << c.asSheet;
    EXPECT_EQ(g.asSheet, c.asSheet);
    // metalThickness keeps the file's thickness even when asSheet solves the trace as a sheet.
    // Only the geometry changes, not the value recorded.
    EXPECT_DOUBLE_EQ(g.metalThickness, c.thickness);
  }
}

// A 17.5 µm stripline trace reads several per cent below its sheet view; the sheet view is the
// zero-thickness metal's answer.
TEST(LineFigures, ThickCopperLowersTheImpedanceAndTheSheetViewIsTheSheet) {
  // A 200 µm stripline with planes on both faces, where only the trace's thickness varies between
  // calls.
  auto stripline = [](const char* thickness) {
    return StackOf({"DIEL 100 4 1 0 0 0 \"upper\"", "DIEL 100 4 1 0 0 0 \"lower\"",
                    "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 17.5 0 2 \"Default\"",
                    std::string("METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF ") + thickness +
                        " 0 2 \"Default\"",
                    "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
  };
  lines::LineRequest request;
  request.metal = "T";
  request.width = 100;
  // Three figures are taken: the 17.5 µm trace, the same stack seen as a sheet, and a stack whose
  // trace really is 0 thick.
  const double thick = lines::CalculateLine(stripline("17.5"), request).single.z0;
  request.asSheet = true;
  const double sheetView = lines::CalculateLine(stripline("17.5"), request).single.z0;
  request.asSheet = false;
  const double sheet = lines::CalculateLine(stripline("0"), request).single.z0;
  // Thick copper must lower Z0 by more than 5 % against the sheet.
  EXPECT_LT(thick, 0.95 * sheet);
  // The sheet view of thick copper must match the true zero-thickness stack to 1e-9, since both
  // solve the same geometry.
  EXPECT_NEAR(sheetView / sheet, 1, 1e-9);
  // Closed form for W = 100 and b = 200 (two 100 µm layers): the modulus is tanh(π·100/400) =
  // tanh(π/4), and the solver must agree within 0.5 %.
  const double exact = StriplineZ(std::tanh(std::numbers::pi * 100 / (2 * 200)), 4);
  EXPECT_NEAR(sheet / exact, 1, 0.005);
}

// A zero-thickness dielectric between two metal levels elsewhere leaves the reference alone.
TEST(LineGeometry, AZeroThicknessDielectricAwayFromTheTraceIsNoObstacle) {
  // "Glue" is 0 µm thick but lies between Core and the bottom face, not at TR's face. That is why
  // it raises no error, unlike the PlaneOnTheTracesFace case.
  const model::Tstak stak = StackOf(
      {"DIEL 1000 1 1 0 0 0 \"Air\"", "DIEL 100 4 1 0 0 0 \"Core\"", "DIEL 0 4 1 0 0 0 \"Glue\"",
       "METAL TR 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
       "METAL P 0 0 0 0 0 2 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
  const lines::LineGeometry g = lines::BuildLineGeometry(stak, Request(100));
  ASSERT_TRUE(g.below.present);
  EXPECT_EQ(g.below.metal, "P");
  // 100 µm of Core plus 0 µm of Glue separate the trace from P.
  EXPECT_DOUBLE_EQ(g.traceZ0 - g.below.z, 100);
}

// A level holding only a resistive film is no default reference: M1 of the chip example looks
// past the silicide to the backside metal; asked for by level, the film is the plane.
TEST(LineGeometry, AResistiveOnlyLevelIsNoDefaultReference) {
  // In this stack, M1's nearest level below holds only a resistive film, so the default search
  // passes it and stops at the backside metal on GND.
  const model::Tstak chip = ExampleStack("ic_backend_6metal.stak");
  lines::LineRequest request;
  request.metal = "M1";
  request.width = 2;
  const lines::LineGeometry g = lines::BuildLineGeometry(chip, request);
  ASSERT_TRUE(g.below.present);
  EXPECT_EQ(g.below.levelName, "GND");
  EXPECT_EQ(g.below.metal, "BACKSIDE");
  EXPECT_EQ(g.above.metal, "M2");
  // Naming level 8 explicitly selects the film level, and then POLY serves as the plane.
  request.below = lines::ParseReference(chip, "8");
  EXPECT_EQ(lines::BuildLineGeometry(chip, request).below.metal, "POLY");
}

// A metal may be named by its layer or by its material. "NiP_25ohm" belongs to one layer only,
// while "Copper" is shared by four, so the error lists their layer names.
TEST(LineGeometry, MetalNamedByItsLayerOrByAnUnambiguousMaterial) {
  const model::Tstak stak = ExampleBoard();
  lines::LineRequest request;
  request.width = 100;
  request.metal = "NiP_25ohm";
  EXPECT_EQ(lines::BuildLineGeometry(stak, request).metal, "L1_RES");
  request.metal = "Copper";
  try {
    lines::BuildLineGeometry(stak, request);
    FAIL();
  } catch (const lines::LineError& e) {
    EXPECT_NE(std::string(e.what()).find("L1_TOP, L2_GND, L3_PWR, L4_BOT"), std::string::npos)
        << e.what();
  }
}

// "none" gives no reference, TOP is level -1, and GND in any case is level 4 on this board. A
// layer name such as "L2" or a level past the last one throws.
TEST(LineGeometry, ParsesLevelsAndNone) {
  const model::Tstak stak = ExampleBoard();
  EXPECT_EQ(lines::ParseReference(stak, "none").kind, lines::Reference::Kind::None);
  EXPECT_EQ(lines::ParseReference(stak, "TOP").level, -1);
  EXPECT_EQ(lines::ParseReference(stak, "gnd").level, 4);
  EXPECT_EQ(lines::ParseReference(stak, "2").level, 2);
  EXPECT_THROW(lines::ParseReference(stak, "L2"), lines::LineError);
  EXPECT_THROW(lines::ParseReference(stak, "12"), lines::LineError);
}

// What the geometry moves, in the direction it must: a wider trace, thicker copper, a nearer
// plane or coplanar grounds lower the impedance; a mask over a microstrip raises εeff.
TEST(LineFigures, FollowTheGeometry) {
  const model::Tstak board = StackOf(kBoard);
  // base is the 150 µm microstrip over GP; each check below changes one thing and compares Z0
  // against it.
  const double base = lines::CalculateLine(board, Request(150)).single.z0;
  EXPECT_LT(lines::CalculateLine(board, Request(200)).single.z0, base);
  // Coplanar grounds 50 µm away add capacitance, so Z0 must drop.
  lines::LineRequest cpw = Request(150);
  cpw.gap = 50;
  EXPECT_LT(lines::CalculateLine(board, cpw).single.z0, base);
  // GND lies below Core2 as well, farther from the trace than GP on level 1, so Z0 must rise.
  lines::LineRequest far = Request(150);
  far.below = lines::ParseReference(board, "GND");
  EXPECT_GT(lines::CalculateLine(board, far).single.z0, base);

  // Index 3 is TR's line, rewritten with thickness 0, so the trace is a sheet and Z0 rises.
  std::vector<std::string> sheet = kBoard;
  sheet[3] = "METAL TR 0 0 0 0 0 1 \"Copper\" 0 \"Normal\" 58000000 0 0 2 \"Default\"";
  EXPECT_GT(lines::CalculateLine(StackOf(sheet), Request(150)).single.z0, base);

  // Air shrinks from 500 to 480 µm to make room for the 20 µm mask, so the total height is
  // unchanged. The insert shifts the metals to indices 4 and 5, and their levels grow by one so
  // they stay at the same places.
  std::vector<std::string> masked = kBoard;
  masked[0] = "DIEL 480 1 1 0 0 0 \"Air\"";
  masked.insert(masked.begin() + 1, "DIEL 20 3.8 1 0.02 0 0 \"Mask\"");
  masked[4] = "METAL TR 0 0 0 0 0 1 \"Copper\" 1 \"ThickMetalModel\" 58000000 35 0 2 \"Default\"";
  masked[5] = "METAL GP 0 0 0 0 0 2 \"Copper\" 2 \"Normal\" 58000000 17 0 2 \"Default\"";
  const lines::LineResult bare = lines::CalculateLine(board, Request(150));
  const lines::LineResult covered = lines::CalculateLine(StackOf(masked), Request(150));
  // The mask replaces air with εr 3.8 around the trace, so εeff rises and Z0 falls.
  EXPECT_GT(covered.single.eeff, bare.single.eeff);
  EXPECT_LT(covered.single.z0, bare.single.z0);
  // Coplanar grounds without planes: a coplanar waveguide on its own.
  lines::LineRequest bareCpw = Request(150);
  // With both references cleared, the 30 µm gaps make the grounds the only return, and air is
  // added below where no plane remains.
  bareCpw.gap = 30;
  bareCpw.above = lines::Reference::None();
  bareCpw.below = lines::Reference::None();
  const lines::LineResult cpwAlone = lines::CalculateLine(board, bareCpw);
  EXPECT_GT(cpwAlone.single.z0, 0);
  EXPECT_FALSE(cpwAlone.geometry.below.present);
  EXPECT_TRUE(cpwAlone.geometry.addedAirBelow);
}

TEST(LineFigures, ThePictureFieldIsSolvedOnTheFinestMeshOfTheFigures) {
  const model::Tstak board = StackOf(kBoard);
  // Two accuracy targets give two meshes; the 0.0005 target must produce more unknowns than the
  // 0.01 target.
  const lines::LineResult coarse = lines::CalculateLine(board, Request(150), {.target = 0.01});
  const lines::LineResult fine = lines::CalculateLine(board, Request(150), {.target = 0.0005});
  ASSERT_GT(fine.unknowns, coarse.unknowns);
  for (const lines::LineResult* r : {&coarse, &fine}) {
    const lines::FieldSolution field = lines::ResultField(*r);
    // The picture field is solved on the same mesh as the figures, so its unknowns equal the
    // result's unknowns for both the coarse and the fine mesh.
    EXPECT_EQ(field.unknowns, r->unknowns);
    // One potential value per grid node, so the count is the number of x lines times the number of
    // z lines.
    EXPECT_EQ(field.potential.size(), field.grid.x.size() * field.grid.z.size());
  }
}

// The mesh never grows past its ceiling: refinement stops there, and a cross-section that needs
// more at its coarsest accuracy is refused.
TEST(LineFigures, TheMeshStopsAtItsCeiling) {
  const model::Tstak board = StackOf(kBoard);
  // A target of 1e-12 cannot be met, so refinement runs until the node ceiling stops it. The count
  // must land at or below kMaxGridNodes yet above a quarter of it.
  const lines::LineResult r =
      lines::CalculateLine(board, Request(150), {.target = 1e-12, .maxDensity = 1e6});
  EXPECT_LE(static_cast<size_t>(r.unknowns), lines::kMaxGridNodes);
  EXPECT_GT(static_cast<size_t>(r.unknowns), lines::kMaxGridNodes / 4);
  try {
    // A starting density of 100 already exceeds the ceiling, so the calculation is refused before
    // any refinement.
    lines::CalculateLine(board, Request(150), {.density = 100, .maxDensity = 1e6});
    FAIL();
  } catch (const lines::LineError& e) {
    EXPECT_NE(std::string(e.what()).find("above the ceiling of 250000"), std::string::npos)
        << e.what();
  }
}

// A calculation stops at its next field solve once its cancel flag is set, from another thread.
TEST(LineFigures, ACalculationIsCancelledFromAnotherThread) {
  // SolveCancelled does not derive from LineError, so a handler for LineError cannot swallow a
  // cancel.
  static_assert(!std::is_base_of_v<lines::LineError, lines::SolveCancelled>);
  const model::Tstak board = StackOf(kBoard);
  std::atomic<bool> cancel{false};
  // The target cannot be met and the density limit is high, so only the cancel flag can end this
  // calculation.
  const lines::Accuracy endless{.target = 1e-12, .maxDensity = 1e6, .cancel = &cancel};
  // outcome is written by the worker and read after join. It stays 0 only if the worker never
  // stores a result.
  std::atomic<int> outcome{0};  // 1: cancelled, 2: finished, 3: another error
  std::thread worker([&] {
    try {
      lines::CalculateLine(board, Request(150), endless);
      outcome = 2;
    } catch (const lines::SolveCancelled&) {
      outcome = 1;
    } catch (...) {
      outcome = 3;
    }
  });
  // Gives the worker time to enter its solve loop. If the flag were seen before the first solve,
  // the cancel would still be reported, as the checks below show.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  cancel = true;
  worker.join();
  EXPECT_EQ(outcome.load(), 1);
  // Already set: the synthesis stops before its first solve.
  lines::LineRequest request = Request(0);
  EXPECT_THROW(lines::SynthesizeWidth(board, request, 50, endless), lines::SolveCancelled);
  EXPECT_THROW(lines::CalculateLine(board, Request(150), endless), lines::SolveCancelled);
}

// One synthesis target: the metal, an optional spacing, the impedance to reach, and the width
// placed in the request before the search.
struct SynthesisCase {
  const char* metal;
  std::optional<double> spacing;
  double target;
  double start;
};

class WidthSynthesis : public ::testing::TestWithParam<SynthesisCase> {};

TEST_P(WidthSynthesis, HitsTheTargetWithinAThousandth) {
  const SynthesisCase& c = GetParam();
  const model::Tstak stak = ExampleBoard();
  lines::LineRequest request;
  request.metal = c.metal;
  request.width = c.start;
  request.spacing = c.spacing;
  const lines::SynthesisResult s = lines::SynthesizeWidth(stak, request, c.target);
  // The result's own impedance must be within 0.1 % of the target; the width found is printed on
  // failure.
  EXPECT_NEAR(s.line.Impedance() / c.target, 1, 0.001) << s.line.request.width;
  // The estimate the result carries meets the default accuracy.
  EXPECT_LE(s.line.relativeError, lines::Accuracy{}.target);
  // More than one calculation is needed, so a lucky start width cannot pass the test by itself.
  EXPECT_GT(s.evaluations, 1);
  // The width found gives the target when calculated on its own.
  lines::LineRequest again = request;
  again.width = s.line.request.width;
  // A fresh calculation at the width found must also land near the target, though with the looser
  // bound of 0.3 %.
  EXPECT_NEAR(lines::CalculateLine(stak, again).Impedance() / c.target, 1, 0.003);
}

INSTANTIATE_TEST_SUITE_P(Targets, WidthSynthesis,
                         ::testing::Values(SynthesisCase{"L1_TOP", std::nullopt, 50, 0},
                                           SynthesisCase{"L1_TOP", std::nullopt, 75, 300},
                                           SynthesisCase{"L1_TOP", 200.0, 100, 200},
                                           SynthesisCase{"L3_PWR", std::nullopt, 40, 0}));

// Where the search starts (the editor passes the width on show, the command line none) does
// not move the width found.
TEST(WidthSynthesis, TheStartDoesNotMoveTheWidthFound) {
  const model::Tstak stak = ExampleBoard();
  // Runs once without a spacing (target 50) and once with 200 µm (target 100).
  for (const std::optional<double> spacing : {std::optional<double>(), std::optional(200.0)}) {
    lines::LineRequest request;
    request.metal = "L1_TOP";
    request.spacing = spacing;
    const double target = spacing ? 100 : 50;
    std::vector<double> widths;
    for (double start :
         spacing ? std::vector<double>{0, 2000} : std::vector<double>{0, 100, 2000}) {
      request.width = start;
      widths.push_back(lines::SynthesizeWidth(stak, request, target).line.request.width);
    }
    // Every width must match the first to within one part in a million, whatever the start.
    for (double w : widths) EXPECT_NEAR(w / widths.front(), 1, 1e-6) << w;
  }
}

// A search that ends off its target by more than 0.1 % says so instead of handing back its
// last width: on a mesh far too coarse, the impedance jumps past the target.
TEST(WidthSynthesis, SaysWhenItMissesTheTarget) {
  const model::Tstak stak = ExampleBoard();
  lines::LineRequest request;
  request.metal = "L1_TOP";
  try {
    const lines::SynthesisResult s =
        lines::SynthesizeWidth(stak, request, 50, {.density = 0.05, .maxDensity = 0.05});
    FAIL() << s.line.Impedance() << " at " << s.line.request.width;
  } catch (const lines::LineError& e) {
    EXPECT_NE(std::string(e.what()).find("the width search did not reach 50 Ω within 0.1 %"),
              std::string::npos)
        << e.what();
  }
}

TEST(WidthSynthesis, SaysWhenTheTargetIsOutOfReach) {
  const model::Tstak stak = ExampleBoard();
  lines::LineRequest request;
  request.metal = "L1_TOP";
  // Both the no-start case and a 300 µm start must report the same unreachable target.
  for (double start : {0.0, 300.0}) {
    request.width = start;
    try {
      lines::SynthesizeWidth(stak, request, 900);
      FAIL();
    } catch (const lines::LineError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("cannot be reached between W ="), std::string::npos) << what;
      // Computed figures come with four significant digits at most, as in the reports.
      for (size_t at = what.find_first_of("0123456789"); at != std::string::npos;) {
        const size_t end = what.find_first_not_of("0123456789.", at);
        const std::string number = what.substr(at, end - at);
        std::string digits = number;
        std::erase(digits, '.');
        digits.erase(0, digits.find_first_not_of('0'));
        while (digits.size() > 4 && digits.back() == '0') digits.pop_back();
        EXPECT_LE(digits.size(), 4u) << number << " in " << what;
        // Jumps to the next digit after the number, or stops when the number runs to the end of
        // the text.
        at = end == std::string::npos ? end : what.find_first_of("0123456789", end);
      }
    }
  }
  // A target of 0 Ω is refused as well, here with the last start width of 300.
  EXPECT_THROW(lines::SynthesizeWidth(stak, request, 0), lines::LineError);
}

// The cases cover a carry across every digit (9999999999.99999 to 1e10), a negative value and
// zero.
TEST(LineReport, FiguresRoundToSignificantDigitsExactly) {
  struct Case {
    double value;
    int digits;
    double rounded;
  } cases[] = {
      {1e10, 6, 1e10},
      {9999999999.99999, 6, 1e10},
      {5.5e9, 6, 5.5e9},
      {29.6780109528089, 4, 29.68},
      {0.00123456, 3, 0.00123},
      {-356.61, 4, -356.6},
      {0, 4, 0},
  };
  for (const Case& c : cases) {
    // Exactly the double the decimal text names, so the text has no stray digits.
    EXPECT_EQ(lines::RoundToSignificant(c.value, c.digits), c.rounded) << c.value;
  }
  // The rounded 1e10 prints as plain digits, with no exponent and no tail of stray digits.
  EXPECT_EQ(model::FloatToGeneral(lines::RoundToSignificant(1e10, 6)), "10000000000");
}

}  // namespace
