// Setting a stack-up into a KiCad board: the board's own stack-up gives it back byte for byte,
// changed values read back and nothing outside the stack-up block moves; and the minimal board.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "interchange/apply_kicad.h"
#include "interchange/import_error.h"
#include "interchange/import_kicad.h"
#include "model/text_file.h"

using namespace model;
using interchange::ApplyOutcome;
using interchange::ApplyToKicadBoard;

namespace {

// Reads a fixture's bytes from the kicad folder of the test data; STAKWISE_TEST_DATA must be a
// string literal, since it is joined to "/kicad/" before any std::string exists.
std::string Fixture(const std::string& name) {
  return ReadFileBytes(STAKWISE_TEST_DATA "/kicad/" + name);
}

// Each call starts from an empty Tstak, so the result holds only what the importer read; a null
// report is passed straight on to the importer.
Tstak Import(const std::string& text, LoadReport* report = nullptr) {
  Tstak stak;
  interchange::ImportKicad(stak, text, "board.kicad_pcb", report);
  return stak;
}

// Every board is applied under the same name, which is why the refusal messages below quote
// "board.kicad_pcb" whatever fixture was read.
ApplyOutcome Apply(const Tstak& stak, const std::string& text) {
  return ApplyToKicadBoard(stak, text, "board.kicad_pcb");
}

// "name thickness er tand" per dielectric, top first; "layer@level thickness dxf" per metal.
std::vector<std::string> Entries(const Tstak& s) {
  // Values are compared as text through FloatToGeneral, so two stack-ups match only when every
  // number prints the same; dielectrics come first, which puts the top dielectric at the front of
  // the list, where the tests erase it.
  std::vector<std::string> out;
  for (const auto& d : s.DielectricList) {
    out.push_back(d->name + " " + FloatToGeneral(d->thickness) + " " + FloatToGeneral(d->erel) +
                  " " + FloatToGeneral(d->tane));
  }
  for (const auto& m : s.MetalList) {
    out.push_back(m->LayerName + "@" + m->SonLevel + " " + FloatToGeneral(m->thickness) + " " +
                  m->DXFLayer);
  }
  return out;
}

// Flattens each reported change to "what: before -> after", the form the expected lists are
// written in.
std::vector<std::string> Changes(const ApplyOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& c : outcome.report.changes)
    out.push_back(c.what + ": " + c.before + " -> " + c.after);
  return out;
}

// One past the list that starts at `at`, quoted texts skipped.
size_t ListEnd(const std::string& text, size_t at) {
  // Depth counts only parentheses outside quotes, so a call at an opening "(" ends at its matching
  // ")"; for example, ListEnd("(a (b) c) d", 0) is 9.
  int depth = 0;
  bool quoted = false;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A backslash inside a quoted text skips the next character, so an escaped quote does not
      // end the text.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  // npos means the list never closes; callers that subtract from it get a count larger than the
  // text, which std::string::erase clamps to the end.
  return std::string::npos;
}

// The text without its stack-up block (and the blanks before it) and without the number of
// (general (thickness ...)): what applying leaves alone.
std::string Outside(const std::string& text) {
  // Works on a copy; only the first "(stackup" is cut, and the apply tests refuse a board with two
  // of them anyway.
  std::string out = text;
  const size_t block = out.find("(stackup");
  if (block != std::string::npos) {
    size_t from = block;
    while (from > 0 && std::string_view(" \t\r\n").find(out[from - 1]) != std::string::npos) --from;
    out.erase(from, ListEnd(out, block) - from);
  }
  const size_t general = out.find("(general");
  const size_t thickness = out.find("(thickness", general);
  // The thickness is cut only when it lies inside the general list, so a "(thickness" found later
  // in the file is never taken for it.
  if (general != std::string::npos && thickness < ListEnd(out, general)) {
    // Only the "(thickness x)" list goes and the blanks around it stay, so both sides are compared
    // with the same gap.
    out.erase(thickness, ListEnd(out, thickness) - thickness);
  }
  return out;
}

std::string Replaced(std::string text,
                     const std::vector<std::pair<std::string, std::string>>& edits) {
  // Each edit replaces the first match in the text as already edited, so edits must come in order
  // and the first match must be the one meant, as for the board thickness that opens most edit
  // lists.
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    // A missing text is reported with its own words, and the remaining edits still run.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// Puts a CR before every LF, including one that already follows a CR, so the input should have
// bare LF line ends.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Every round-trip and minimal-board test loops over these, so each must import with no notes for
// MinimalKicadBoard and hold an even number of coppers from 2 to 32.
const char* const kBoards[] = {
    "apply_v6_board.kicad_pcb",
    "apply_v8_tabbed.kicad_pcb",
    "apply_v8_no_stackup.kicad_pcb",
    "four_layer_1p66.kicad_pcb",
    "four_layer_prepreg_core.kicad_pcb",
    "kicad9_tokens.kicad_pcb",
    "no_stackup.kicad_pcb",
    "plies_addsublayer.kicad_pcb",
    "two_layer_masks.kicad_pcb",
};

}  // namespace

TEST(KicadApply, ItsOwnStackUpGivesEveryBoardBackByteForByte) {
  std::vector<std::pair<std::string, std::string>> boards;
  // The two extra boards check that CR LF line ends and a UTF-8 byte-order mark come through
  // unchanged.
  for (const char* name : kBoards) boards.emplace_back(name, Fixture(name));
  boards.emplace_back("CR LF", WithCrLf(Fixture("apply_v8_tabbed.kicad_pcb")));
  boards.emplace_back("byte-order mark", "\xEF\xBB\xBF" + Fixture("apply_v6_board.kicad_pcb"));
  for (const auto& [name, text] : boards) {
    SCOPED_TRACE(name);
    // The board's own stack-up, read from the same text, is applied to it: nothing should differ.
    const ApplyOutcome outcome = Apply(Import(text), text);
    EXPECT_EQ(outcome.text, text);
    EXPECT_EQ(Changes(outcome), std::vector<std::string>{});
    // Even with no changes, the report names something it kept as it was.
    EXPECT_FALSE(outcome.report.kept.empty());
  }
}

// Every dielectric below the top one 10 % thicker with another permittivity and loss tangent,
// one renamed, every copper 5 µm thicker: the board reads back as that stack-up, its thickness
// is the sum of its layers, and no byte outside the block moved.
TEST(KicadApply, ChangedValuesReadBackAndNothingOutsideTheBlockMoves) {
  std::vector<std::pair<std::string, std::string>> boards;
  for (const char* name : kBoards) boards.emplace_back(name, Fixture(name));
  // The fixtures for CR LF and the byte-order mark are swapped from the previous test, so each of
  // the two is tried with both encodings.
  boards.emplace_back("CR LF", WithCrLf(Fixture("apply_v6_board.kicad_pcb")));
  boards.emplace_back("byte-order mark", "\xEF\xBB\xBF" + Fixture("apply_v8_tabbed.kicad_pcb"));
  for (const auto& [name, text] : boards) {
    SCOPED_TRACE(name);
    Tstak stak = Import(text);
    // Index 0 is skipped: it is the "Air" layer the reader adds above the board, not a layer of
    // the file.
    for (size_t i = 1; i < stak.DielectricList.size(); ++i) {
      TDielectric& d = *stak.DielectricList[i];
      // 10 % thicker, e.g. 1545 µm becomes 1699.5 µm.
      d.thickness *= 1.1;
      d.erel += 0.25;
      d.tane += 0.001;
    }
    // Needs at least three dielectrics, the air included, in every fixture; the new name shows up
    // as a changed material.
    stak.DielectricList[2]->name += " (new)";
    // Metal thicknesses are in µm, as the reader's 35 for KiCad's 0.035 mm shows.
    for (auto& m : stak.MetalList) m->thickness += 5;
    const ApplyOutcome outcome = Apply(stak, text);
    // A lower bound: one change for each copper and at least three more, the board thickness among
    // them, whatever the board's layout.
    EXPECT_GE(outcome.report.changes.size(), stak.MetalList.size() + 3);
    EXPECT_EQ(outcome.report.changes.front().what, "board thickness");
    LoadReport report;
    // Read back with a report so that its notes can be checked for a thickness mismatch.
    const Tstak back = Import(outcome.text, &report);
    // The top layer stands for the space above the board: the reader sizes it itself.
    std::vector<std::string> want = Entries(stak), got = Entries(back);
    // Erasing the front drops the top dielectric from both lists, since Entries puts dielectrics
    // first.
    want.erase(want.begin());
    got.erase(got.begin());
    EXPECT_EQ(got, want);
    // The reader warns "differs from the sum" when the general thickness and the layers disagree,
    // so no warning means the written thickness is the layers' sum.
    for (const Finding& f : report.notes) {
      EXPECT_EQ(f.message.find("differs from the sum"), std::string::npos) << f.message;
    }
    // Outside strips the stack-up block and the general thickness; every other byte must match the
    // input.
    EXPECT_EQ(Outside(outcome.text), Outside(text));
    // The result starts with a byte-order mark exactly when the input did.
    EXPECT_EQ(outcome.text.substr(0, 3) == "\xEF\xBB\xBF", text.substr(0, 3) == "\xEF\xBB\xBF");
    // Applying the result's own stack-up again changes nothing.
    EXPECT_EQ(Apply(back, outcome.text).text, outcome.text);
  }
}

TEST(KicadApply, WritesInTheFilesOwnLayoutAndKiCadsNumbers) {
  struct Case {
    const char* board;
    std::function<void(Tstak&)> change;
    std::vector<std::pair<std::string, std::string>> edits;  // of the board's text, in order
    std::vector<std::string> changes;
  } cases[] = {
      // KiCad 6: a layer a line; a locked thickness stays locked; a mask's permittivity is kept
      // with a material, as KiCad keeps it.
      {"apply_v6_board.kicad_pcb",
       [](Tstak& s) {
         // The 17.5 µm between 717.5 µm and the 0.7 mm written is the copper that grows into this
         // layer; the board goes from 1.175 mm to 1.195 mm by the core's 0.02 mm.
         s.DielectricList[3]->thickness = 717.5;  // 0.7 mm between the inner coppers
         // The file's mask had no epsilon_r, so the change reads "not set (3.3)", and a material,
         // epsilon_r and loss_tangent 0 are added after its thickness on the same line.
         s.DielectricList[1]->erel = 3.5;         // the front mask
       },
       {{"(thickness 1.175)", "(thickness 1.195)"},
        {"(thickness 0.015))\n      (layer \"F.Cu\"",
         "(thickness 0.015) (material \"F.Mask\") (epsilon_r 3.5) (loss_tangent 0))\n"
         "      (layer \"F.Cu\""},
        {"(thickness 0.68 locked)", "(thickness 0.7 locked)"}},
       {"board thickness: 1.175 mm -> 1.195 mm", "F.Mask material: not set -> F.Mask",
        "F.Mask εr: not set (3.3) -> 3.5", "dielectric 2 (core) thickness: 0.68 mm -> 0.7 mm"}},
      // KiCad 8: a token a line; a second ply's values in place; plain decimals.
      {"apply_v8_tabbed.kicad_pcb",
       [](Tstak& s) {
         s.DielectricList[3]->erel = 4;
         // Written as "0.00001", a plain decimal, not in exponent form.
         s.DielectricList[3]->tane = 0.00001;
         s.MetalList[1]->thickness = 18;  // B.Cu; the ply above keeps its 0.4 mm
         // 418 µm is the 0.4 mm ply plus the 18 µm copper below it; the extra 1e-10 µm is under a
         // nanometre and rounds away, so that ply's thickness is not rewritten.
         s.DielectricList[3]->thickness = 418.0000000001;
       },
       {{"(thickness 0.79)", "(thickness 0.773)"},
        {"(thickness 0.4)\n\t\t\t\t(material \"Ply-B\")\n\t\t\t\t(epsilon_r 4.2)\n\t\t\t\t"
         "(loss_tangent 0.015)",
         "(thickness 0.4)\n\t\t\t\t(material \"Ply-B\")\n\t\t\t\t(epsilon_r 4)\n\t\t\t\t"
         "(loss_tangent 0.00001)"},
        {"(layer \"B.Cu\"\n\t\t\t\t(type \"copper\")\n\t\t\t\t(thickness 0.035)",
         "(layer \"B.Cu\"\n\t\t\t\t(type \"copper\")\n\t\t\t\t(thickness 0.018)"}},
       {"board thickness: 0.79 mm -> 0.773 mm", "dielectric 1 (core) ply 2 εr: 4.2 -> 4",
        "dielectric 1 (core) ply 2 loss tangent: 0.015 -> 0.00001",
        "B.Cu thickness: 0.035 mm -> 0.018 mm"}},
      // What an item leaves out is written where KiCad writes it: a copper's thickness after
      // its type, a ply's material and values after its thickness.
      {"kicad9_tokens.kicad_pcb",
       [](Tstak& s) {
         // B.Cu had no thickness (read as KiCad's default 0.035 mm), so the new 0.07 mm is written
         // after its type.
         s.MetalList[3]->thickness = 70;
         s.DielectricList[3]->name = "R-3";
         // 135 + 35 = 170 µm, less the 70 µm copper that grows into it now, keeps KiCad's 0.1 mm;
         // only the material changes, and the defaults used on reading are written with it.
         s.DielectricList[3]->thickness += 35;
       },
       {{"(thickness 0.5)", "(thickness 0.524)"},
        {"(thickness 0.1)\n\t\t\t\t(material \"R-1\")\n\t\t\t)\n\t\t\t(layer \"B.Cu\"\n\t\t\t\t"
         "(type \"copper\")\n\t\t\t)",
         "(thickness 0.1)\n\t\t\t\t(material \"R-3\")\n\t\t\t\t(epsilon_r 4.5)\n\t\t\t\t"
         "(loss_tangent 0.02)\n\t\t\t)\n\t\t\t(layer \"B.Cu\"\n\t\t\t\t(type \"copper\")\n\t\t\t\t"
         "(thickness 0.07)\n\t\t\t)"}},
       {"board thickness: 0.5 mm -> 0.524 mm", "dielectric 3 (prepreg) material: R-1 -> R-3",
        "B.Cu thickness: not set (0.035 mm) -> 0.07 mm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    const std::string text = Fixture(c.board);
    Tstak stak = Import(text);
    c.change(stak);
    const ApplyOutcome outcome = Apply(stak, text);
    // The whole output is compared, so any byte outside the listed edits counts as a failure.
    EXPECT_EQ(outcome.text, Replaced(text, c.edits));
    EXPECT_EQ(Changes(outcome), c.changes);
  }
}

// A dielectric layer of several plies keeps them matched in order; where the stack-up has
// another number of layers there, the plies follow it, the first ones set in place.
TEST(KicadApply, PliesStayPliesOrFollowTheStackUp) {
  const std::string text = Fixture("plies_addsublayer.kicad_pcb");
  // The fixture's layer exactly as it is written, three plies over three lines; the assertion
  // below stops the test if the fixture no longer has it.
  const std::string layer =
      "(layer \"dielectric 1\" (type \"prepreg\") (thickness 0.3) (material \"Ply-X\") "
      "(epsilon_r 4.2) (loss_tangent 0.015)\n"
      "        addsublayer (thickness 0.35 locked) (material \"Ply-Y\") (epsilon_r 4.3) "
      "(loss_tangent 0)\n"
      "        addsublayer (thickness 0) (material \"Ply-Y\") (epsilon_r 1) (loss_tangent 0))";
  ASSERT_NE(text.find(layer), std::string::npos);
  // Makes a new 50 µm dielectric on each call, so inserting twice adds two separate layers.
  auto bond = [] {
    auto d = TDielectric::CreateFromScratch();
    d->name = "Bond";
    d->thickness = 50;
    d->erel = 3;
    d->tane = 0.001;
    return d;
  };
  struct Case {
    const char* name;
    std::function<void(Tstak&)> change;
    std::string layer;
    std::string board;  // its thickness: the sum of the layers, 0.76 mm before
    std::vector<std::string> changes;
  } cases[] = {
      {"the second ply thinner: the empty third one stays",
       [](Tstak& s) { s.DielectricList[3]->thickness -= 50; },
       "(layer \"dielectric 1\" (type \"prepreg\") (thickness 0.3) (material \"Ply-X\") "
       "(epsilon_r 4.2) (loss_tangent 0.015)\n"
       "        addsublayer (thickness 0.3 locked) (material \"Ply-Y\") (epsilon_r 4.3) "
       "(loss_tangent 0)\n"
       "        addsublayer (thickness 0) (material \"Ply-Y\") (epsilon_r 1) (loss_tangent 0))",
       "0.71",
       {"board thickness: 0.8 mm -> 0.71 mm",
        "dielectric 1 (prepreg) ply 2 thickness: 0.35 mm -> 0.3 mm"}},
      {"one layer: one ply",
       [](Tstak& s) { s.RemoveDielectric(2); },
       "(layer \"dielectric 1\" (type \"prepreg\") (thickness 0.35) (material \"Ply-Y\") "
       "(epsilon_r 4.3) (loss_tangent 0))",
       "0.46",
       {"board thickness: 0.8 mm -> 0.46 mm", "dielectric 1 (prepreg) thickness: 0.3 mm -> 0.35 mm",
        "dielectric 1 (prepreg) material: Ply-X -> Ply-Y", "dielectric 1 (prepreg) εr: 4.2 -> 4.3",
        "dielectric 1 (prepreg) loss tangent: 0.015 -> 0", "dielectric 1 (prepreg) plies: 3 -> 1"}},
      {"three layers: the three plies, the lock kept",
       [&](Tstak& s) { s.InsertDielectric(3, bond()); },
       "(layer \"dielectric 1\" (type \"prepreg\") (thickness 0.3) (material \"Ply-X\") "
       "(epsilon_r 4.2) (loss_tangent 0.015)\n"
       "        addsublayer (thickness 0.05 locked) (material \"Bond\") (epsilon_r 3) "
       "(loss_tangent 0.001)\n"
       "        addsublayer (thickness 0.35) (material \"Ply-Y\") (epsilon_r 4.3) (loss_tangent "
       "0))",
       "0.81",
       {"board thickness: 0.8 mm -> 0.81 mm",
        "dielectric 1 (prepreg) ply 2 thickness: 0.35 mm -> 0.05 mm",
        "dielectric 1 (prepreg) ply 2 material: Ply-Y -> Bond",
        "dielectric 1 (prepreg) ply 2 εr: 4.3 -> 3",
        "dielectric 1 (prepreg) ply 2 loss tangent: 0 -> 0.001",
        "dielectric 1 (prepreg) ply 3 thickness: 0 mm -> 0.35 mm",
        "dielectric 1 (prepreg) ply 3 εr: 1 -> 4.3"}},
      {"four layers: a ply added",
       [&](Tstak& s) {
         s.InsertDielectric(3, bond());
         s.InsertDielectric(3, bond());
       },
       "(layer \"dielectric 1\" (type \"prepreg\") (thickness 0.3) (material \"Ply-X\") "
       "(epsilon_r 4.2) (loss_tangent 0.015)\n"
       "        addsublayer (thickness 0.05 locked) (material \"Bond\") (epsilon_r 3) "
       "(loss_tangent 0.001)\n"
       "        addsublayer (thickness 0.05) (material \"Bond\") (epsilon_r 3) (loss_tangent "
       "0.001) "
       "addsublayer (thickness 0.35) (material \"Ply-Y\") (epsilon_r 4.3) (loss_tangent 0))",
       "0.86",
       {"board thickness: 0.8 mm -> 0.86 mm",
        "dielectric 1 (prepreg) ply 2 thickness: 0.35 mm -> 0.05 mm",
        "dielectric 1 (prepreg) ply 2 material: Ply-Y -> Bond",
        "dielectric 1 (prepreg) ply 2 εr: 4.3 -> 3",
        "dielectric 1 (prepreg) ply 2 loss tangent: 0 -> 0.001",
        "dielectric 1 (prepreg) ply 3 thickness: 0 mm -> 0.05 mm",
        "dielectric 1 (prepreg) ply 3 material: Ply-Y -> Bond",
        "dielectric 1 (prepreg) ply 3 εr: 1 -> 3",
        "dielectric 1 (prepreg) ply 3 loss tangent: 0 -> 0.001",
        "dielectric 1 (prepreg) plies: 3 -> 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tstak stak = Import(text);
    c.change(stak);
    const ApplyOutcome outcome = Apply(stak, text);
    // The file's board thickness is 0.8 mm, not the 0.76 mm sum, which is why each change starts
    // from 0.8 mm.
    EXPECT_EQ(outcome.text, Replaced(text, {{"(thickness 0.8)", "(thickness " + c.board + ")"},
                                            {layer, c.layer}}));
    EXPECT_EQ(Changes(outcome), c.changes);
    // Every case must read back as the changed stack-up, the added air left out.
    std::vector<std::string> want = Entries(stak), got = Entries(Import(outcome.text));
    want.erase(want.begin());
    got.erase(got.begin());
    EXPECT_EQ(got, want);
  }
}

TEST(KicadApply, MasksTheStackUpHasOrTheBoardKeeps) {
  // A stack-up without masks leaves the board's as they are.
  {
    const std::string text = Fixture("four_layer_1p66.kicad_pcb");
    // That stack-up has no masks, applied to a board that has them: the board's F.Mask line must
    // come through as it was.
    const ApplyOutcome outcome = Apply(Import(Fixture("four_layer_prepreg_core.kicad_pcb")), text);
    EXPECT_NE(outcome.text.find("(layer \"F.Mask\" (type \"Top Solder Mask\") (thickness 0.01) "
                                "(material \"LPI\") (epsilon_r 3.3) (loss_tangent 0.025))"),
              std::string::npos);
    const auto& kept = outcome.report.kept;
    for (const char* line :
         {"F.Mask as it is: the stack-up has no solder mask above its top copper",
          "B.Mask as it is: the stack-up has no solder mask below its bottom copper"}) {
      EXPECT_NE(std::find(kept.begin(), kept.end(), line), kept.end()) << line;
    }
    // The layers' sum with the kept masks: 1.005 mm of the other board and 2 × 0.01 mm.
    EXPECT_NE(outcome.text.find("(general\n    (thickness 1.025)\n  )"), std::string::npos);
  }
  // A board without masks in its stack-up takes none; the note says so.
  {
    const std::string text = Fixture("four_layer_prepreg_core.kicad_pcb");
    const ApplyOutcome outcome = Apply(Import(Fixture("four_layer_1p66.kicad_pcb")), text);
    // Not one "Mask" in the output: the board gains no mask layer from the stack-up.
    EXPECT_EQ(outcome.text.find("Mask"), std::string::npos);
    const auto& notes = outcome.report.notes;
    for (const char* line :
         {"the stack-up's \"LPI\" above the top copper is left out: the board has no solder mask "
          "there",
          "the stack-up's \"LPI\" below the bottom copper is left out: the board has no solder "
          "mask there"}) {
      EXPECT_NE(std::find(notes.begin(), notes.end(), line), notes.end()) << line;
    }
  }
  // A mask with a material is set in place; one without a thickness gets one.
  {
    const std::string text = Fixture("apply_v8_tabbed.kicad_pcb");
    Tstak stak = Import(text);
    // The last dielectric is the bottom mask here; its rename and 25 µm go in place of "Mask-E"
    // and 0.01 mm, and the board goes from 0.79 mm to 0.805 mm.
    TDielectric& back = *stak.DielectricList.back();
    back.name = "Mask-F";
    back.thickness = 25;
    const ApplyOutcome outcome = Apply(stak, text);
    EXPECT_EQ(outcome.text, Replaced(text, {{"(thickness 0.79)", "(thickness 0.805)"},
                                            {"(thickness 0.01)\n\t\t\t\t(material \"Mask-E\")",
                                             "(thickness 0.025)\n\t\t\t\t(material \"Mask-F\")"}}));
    // The F.Mask in this text has a type and no thickness, so one is added.
    const std::string bare =
        "(kicad_pcb (version 20211014) (general (thickness 1)) (layers (0 \"F.Cu\" signal) (31 "
        "\"B.Cu\" signal))\n (setup (stackup (layer \"F.Mask\" (type \"Top Solder Mask\")) "
        "(layer \"F.Cu\" (type \"copper\") (thickness 0.035)) (layer \"dielectric 1\" (thickness "
        "0.93)) (layer \"B.Cu\" (type \"copper\") (thickness 0.035)))))";
    Tstak masked = Import(Fixture("two_layer_masks.kicad_pcb"));
    // The masked stack-up's 45 µm top mask holds the 35 µm front copper, so 0.01 mm is written
    // right after the mask's type.
    const ApplyOutcome set = Apply(masked, bare);
    EXPECT_NE(set.text.find("(layer \"F.Mask\" (type \"Top Solder Mask\") (thickness 0.01)) "
                            "(layer \"F.Cu\""),
              std::string::npos)
        << set.text;
  }
}

TEST(KicadApply, ABoardWithoutStackUpGetsOneInItsOwnLayout) {
  const std::string text = Fixture("apply_v8_no_stackup.kicad_pcb");
  Tstak stak = Import(text);
  // Index 2 is the core of the default stack-up the reader builds for a board without one.
  stak.DielectricList[2]->erel = 3.66;
  stak.DielectricList[2]->tane = 0.004;
  // 1400 µm less the 35 µm copper gives 1.365 mm; the board is 0.01 + 0.035 + 1.365 + 0.035 + 0.01
  // = 1.455 mm.
  stak.DielectricList[2]->thickness = 1400;
  const ApplyOutcome outcome = Apply(stak, text);
  // The added block follows the file's tab layout and carries silk, paste, masks, copper finish
  // and dielectric constraints.
  const std::string block =
      "\t(setup\n\t\t(stackup\n"
      "\t\t\t(layer \"F.SilkS\"\n\t\t\t\t(type \"Top Silk Screen\")\n\t\t\t)\n"
      "\t\t\t(layer \"F.Paste\"\n\t\t\t\t(type \"Top Solder Paste\")\n\t\t\t)\n"
      "\t\t\t(layer \"F.Mask\"\n\t\t\t\t(type \"Top Solder Mask\")\n\t\t\t\t(thickness 0.01)\n"
      "\t\t\t)\n"
      "\t\t\t(layer \"F.Cu\"\n\t\t\t\t(type \"copper\")\n\t\t\t\t(thickness 0.035)\n\t\t\t)\n"
      "\t\t\t(layer \"dielectric 1\"\n\t\t\t\t(type \"core\")\n\t\t\t\t(thickness 1.365)\n"
      "\t\t\t\t(material \"FR4\")\n\t\t\t\t(epsilon_r 3.66)\n\t\t\t\t(loss_tangent 0.004)\n"
      "\t\t\t)\n"
      "\t\t\t(layer \"B.Cu\"\n\t\t\t\t(type \"copper\")\n\t\t\t\t(thickness 0.035)\n\t\t\t)\n"
      "\t\t\t(layer \"B.Mask\"\n\t\t\t\t(type \"Bottom Solder Mask\")\n\t\t\t\t(thickness 0.01)\n"
      "\t\t\t)\n"
      "\t\t\t(copper_finish \"None\")\n\t\t\t(dielectric_constraints no)\n\t\t)\n"
      "\t\t(pad_to_mask_clearance 0)";
  EXPECT_EQ(outcome.text, Replaced(text, {{"(thickness 1.6)", "(thickness 1.455)"},
                                          {"\t(setup\n\t\t(pad_to_mask_clearance 0)", block}}));
  // The "before" values are the default stack-up's, since the file had none.
  EXPECT_EQ(Changes(outcome),
            (std::vector<std::string>{"board thickness: 1.6 mm -> 1.455 mm",
                                      "dielectric 1 (core) thickness: 1.51 mm -> 1.365 mm",
                                      "dielectric 1 (core) εr: 4.5 -> 3.66",
                                      "dielectric 1 (core) loss tangent: 0.02 -> 0.004"}));
  // Exactly one note, and it says that the block is added.
  EXPECT_EQ(outcome.report.notes,
            std::vector<std::string>{"the board had no stack-up (KiCad's default for it was in "
                                     "use): one is added to its setup"});
  std::vector<std::string> want = Entries(stak), got = Entries(Import(outcome.text));
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()),
            std::vector<std::string>(want.begin() + 1, want.end()));
}

TEST(KicadApply, RefusesWhatDoesNotFitNamingTheFile) {
  // Erases at index 1 until `keep` remain, so the first metal always stays and, for keep of 2 or
  // more, the last one too.
  auto metals = [](int keep) {
    return [keep](Tstak& s) {
      while (s.MetalCount() > keep) s.MetalList.erase(s.MetalList.begin() + 1);
    };
  };
  struct Case {
    const char* stackup;
    const char* board;
    std::function<void(Tstak&)> change;
    std::string message;
  } cases[] = {
      {"two_layer_masks.kicad_pcb", "apply_v6_board.kicad_pcb", nullptr,
       "Cannot apply the stack-up to \"board.kicad_pcb\": the stack-up has 2 copper layers "
       "(levels holding a metal), the board 4 copper layers"},
      {"apply_v6_board.kicad_pcb", "apply_v6_board.kicad_pcb", metals(3),
       "the stack-up has 3 copper layers (levels holding a metal), the board 4 copper layers"},
      {"apply_v6_board.kicad_pcb", "apply_v6_board.kicad_pcb", metals(1),
       "the stack-up has 1 copper layer (levels holding a metal), the board 4 copper layers"},
      {"apply_v6_board.kicad_pcb", "no_stackup.kicad_pcb", metals(2),
       "the stack-up has 2 copper layers (levels holding a metal), the board 4 copper layers"},
      {"apply_v6_board.kicad_pcb", "apply_v6_board.kicad_pcb",
       [](Tstak& s) { s.MetalList[1]->thickness = 300; },
       "the metal \"Ground\" is 300 µm thick, no thinner than the dielectric \"PP-7\" (197.5 µm) "
       "it grows into, so nothing would be left of that layer"},
      {"apply_v6_board.kicad_pcb", "apply_v6_board.kicad_pcb",
       [](Tstak& s) { s.DielectricList[2]->erel = std::nan(""); },
       "the dielectric \"PP-7\" has a thickness, permittivity or loss tangent no board can hold "
       "(197.5 µm, NAN, 0.018)"},
      // Beyond a kilometre a board's millimetres to the nanometre overflow: "inf" reads back
      // as no number.
      {"apply_v6_board.kicad_pcb", "apply_v6_board.kicad_pcb",
       [](Tstak& s) { s.DielectricList[2]->thickness = 1e306; },
       "the dielectric \"PP-7\" has a thickness, permittivity or loss tangent no board can hold "
       "(1E306 µm"},
      {"apply_v6_board.kicad_pcb", "apply_v6_board.kicad_pcb",
       [](Tstak& s) { s.MetalList[0]->thickness = 2e9; },
       "is 2000000000 µm thick, more than any board can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Tstak stak = Import(Fixture(c.stackup));
    // Cases whose stack-up is used as read have no change.
    if (c.change) c.change(stak);
    try {
      Apply(stak, Fixture(c.board));
      ADD_FAILURE() << "applied";
    } catch (const interchange::KicadApplyRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A section KiCad writes once, twice: which one counts is not clear.
  for (const auto& [section, text] : std::vector<std::pair<std::string, std::string>>{
           {"setup", Replaced(Fixture("no_stackup.kicad_pcb"),
                              {{"(setup (pad_to_mask_clearance 0))",
                                "(setup (pad_to_mask_clearance 0)) (setup (stackup))"}})},
           {"stackup", Replaced(Fixture("apply_v6_board.kicad_pcb"),
                                {{"    (pad_to_mask_clearance 0)", "    (stackup)"}})},
           {"layers",
            Replaced(Fixture("no_stackup.kicad_pcb"), {{"  (setup", "  (layers)\n  (setup"}})},
       }) {
    SCOPED_TRACE(section);
    try {
      Apply(Import(text), text);
      ADD_FAILURE() << "applied";
    } catch (const interchange::KicadApplyRefused& e) {
      EXPECT_NE(std::string(e.what()).find("the board has 2 (" + section +
                                           " ...) sections where KiCad writes one"),
                std::string::npos)
          << e.what();
    }
  }
  // A text the reader refuses is refused with its line.
  Tstak stak = Import(Fixture("two_layer_masks.kicad_pcb"));
  // An unclosed list and a schematic are refused by the reader's ImportError, not by
  // KicadApplyRefused.
  EXPECT_THROW(Apply(stak, "(kicad_pcb (general (thickness 1)\n"), interchange::ImportError);
  EXPECT_THROW(Apply(stak, "(kicad_sch (version 1))"), interchange::ImportError);
}

// A metal without a thickness (a sheet) says nothing of the copper's: the board keeps its own.
TEST(KicadApply, ASheetKeepsTheBoardsCopper) {
  const std::string text = Fixture("apply_v6_board.kicad_pcb");
  Tstak stak = Import(text);
  // A thickness of 0 is a sheet.
  stak.MetalList[1]->thickness = 0;
  // PP-7 was 197.5 µm with 17.5 µm of copper grown in; 180 µm with none is the same 0.18 mm, so
  // the text comes back unchanged.
  stak.DielectricList[2]->thickness = 180;  // no copper grows into it now
  const ApplyOutcome outcome = Apply(stak, text);
  EXPECT_EQ(outcome.text, text);
  EXPECT_EQ(
      outcome.report.notes,
      std::vector<std::string>{"the metal \"Ground\" has no thickness: In1.Cu keeps its own"});
}

TEST(KicadMinimalBoard, ReadsBackAsTheStackUpAndIsKiCad6sShape) {
  for (const char* name : kBoards) {
    SCOPED_TRACE(name);
    const Tstak stak = Import(Fixture(name));
    std::vector<std::string> notes;
    // Each fixture's stack-up must make a board with no notes.
    const std::string board = interchange::MinimalKicadBoard(stak, &notes);
    EXPECT_EQ(notes, std::vector<std::string>{});
    // The header is KiCad 6's version, whatever version the fixture was.
    EXPECT_TRUE(board.starts_with(
        "(kicad_pcb (version 20211014) (generator pcbnew)\n\n  (general\n    (thickness "));
    const Tstak back = Import(board);
    std::vector<std::string> want = Entries(stak), got = Entries(back);
    EXPECT_EQ(got, want);
    // Nothing but the header, layers, setup and net 0.
    EXPECT_EQ(interchange::KicadBoardItemCount(board), 0);
    // The text ends with net 0 and the board's closing ")".
    EXPECT_NE(board.find("\n  (net 0 \"\")\n)\n"), std::string::npos);
  }
  // The layers of a four-layer board, the metals' names as user names; masks as the stack-up has
  // them.
  const std::string board =
      interchange::MinimalKicadBoard(Import(Fixture("four_layer_prepreg_core.kicad_pcb")));
  // Each metal's name goes to its copper layer as a user name only where it differs, so In2.Cu has
  // none; B.Adhes follows B.Cu.
  EXPECT_NE(
      board.find("  (layers\n    (0 \"F.Cu\" signal)\n    (1 \"In1.Cu\" signal \"GND_plane\")\n"
                 "    (2 \"In2.Cu\" signal)\n    (31 \"B.Cu\" signal)\n    (32 \"B.Adhes\" "
                 "user \"B.Adhesive\")\n"),
      std::string::npos)
      << board;
  // No F.Mask layer here: this stack-up has no masks.
  EXPECT_EQ(board.find("(layer \"F.Mask\""), std::string::npos);
  EXPECT_NE(
      board.find("(setup\n    (stackup\n      (layer \"F.SilkS\" (type \"Top Silk Screen\"))\n"),
      std::string::npos);
  // 1.005 mm is the layer sum the reader reported for this stack-up, which becomes the board
  // thickness.
  EXPECT_NE(board.find("(thickness 1.005)"), std::string::npos);
}

TEST(KicadMinimalBoard, RefusesWhatIsNoBoard) {
  struct Case {
    int metals;
    std::string message;
  } cases[] = {
      {1,
       "a KiCad board has an even number of copper layers from 2 to 32, and the stack-up has 1 "
       "level holding a metal"},
      {3, "and the stack-up has 3 levels holding a metal"},
  };
  for (const Case& c : cases) {
    Tstak stak = Import(Fixture("apply_v6_board.kicad_pcb"));
    // Keeps 1 or 3 metals: an odd count, refused even though 1 is not below 2.
    stak.MetalList.resize(static_cast<size_t>(c.metals));
    try {
      interchange::MinimalKicadBoard(stak);
      ADD_FAILURE() << c.metals;
    } catch (const interchange::KicadApplyRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(KicadBoardItems, CountsWhatAStackUpFileCannotHold) {
  struct Case {
    std::string text;
    long long items;
  } cases[] = {
      {Fixture("apply_v6_board.kicad_pcb"), 4},  // a footprint, a text, a track and a via
      {Fixture("apply_v8_tabbed.kicad_pcb"), 2},
      {Fixture("four_layer_1p66.kicad_pcb"), 0},
      {"(kicad_pcb (version 20240108) (generator \"pcbnew\") (embedded_fonts no))", 0},
      {"(kicad_pcb (zone (net 1)) (embedded_files (file (name \"a\"))))", 2},
      {"(kicad_sch (version 1))", -1},
      {"(kicad_pcb (footprint", -1},
      {"plain text", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(interchange::KicadBoardItemCount(c.text), c.items);
  }
}
