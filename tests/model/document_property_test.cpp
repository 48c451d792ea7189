// Seeded random edit sequences on random stack-ups, with undo and redo mixed in: after every
// action the document holds exactly the native text and stored fields of the state it stands
// on, and undoing all and redoing all walks every state again. STAKWISE_SEED=<n> replays one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/split_merge.h"
#include "random_stak.h"

using namespace model;

namespace {

// One recorded state of the walk: the joined native text, the stored-field snapshot, and the step
// name that led to it. The step name is empty for the starting document, and the test compares it
// with UndoName and RedoName before each undo or redo.
struct Expected {
  std::string text;
  StakSnapshot snapshot;
  std::string name;
};

// Captures the document as it stands under the given step name. The lines are joined with "\n", so
// the whole text is compared at once.
Expected Now(const Document& doc, const std::string& name) {
  return {doc.StakText().Joined("\n"), TakeSnapshot(doc.Stak()), name};
}

::testing::AssertionResult Holds(const Document& doc, const Expected& want) {
  // Checks the text first and the stored fields second. The snapshot can catch a field that
  // differs even when the text does not.
  if (doc.StakText().Joined("\n") != want.text) {
    return ::testing::AssertionFailure() << "native text differs:\n"
                                         << doc.StakText().Joined("\n") << "\nwanted:\n"
                                         << want.text;
  }
  if (!SameStoredFields(TakeSnapshot(doc.Stak()), want.snapshot)) {
    return ::testing::AssertionFailure() << "stored fields differ";
  }
  return ::testing::AssertionSuccess();
}

// Draw.Below(6) yields 0 to 5. Cases 0 to 2 give fixed texts: an infinity word, a non-number and
// an empty cell. Case 3 gives random text, and 4 and 5 give a formatted number, so a number comes
// up two times in six.
std::string CellText(random_stak::Draw& draw) {
  switch (draw.Below(6)) {
    case 0:
      return "INF";
    case 1:
      return "abc";
    case 2:
      return {};
    case 3:
      return draw.Text();
    default:
      return FloatToGeneral(draw.Number());
  }
}

// One random edit; returns its step name.
std::string RandomEdit(random_stak::Draw& draw, const Tstak& now, EditOperation& op) {
  // The counts come from the stack before the edit. Apply runs the operation on that same stack,
  // so captured indices refer to it.
  const int nd = now.DielectricCount();
  const int nm = now.MetalCount();
  const int nv = now.ViaCount();
  // Positions sometimes one past the end, to try the refusals too.
  auto pos = [&](int n) { return draw.Below(n + 2) - 1; };
  // The donor gets its own Draw seeded from one value of the main draw. The main sequence
  // therefore advances by exactly one draw, however many values Stack consumes.
  random_stak::Draw source(static_cast<uint32_t>(draw.Below(1 << 30)));
  Tstak donor = random_stak::Stack(source);
  // Values 0 to 12 pick a named edit, and 13 falls to the default cell edit.
  switch (draw.Below(14)) {
    case 0: {
      // An empty donor falls back to a default-constructed metal, so the edit still has something
      // to add.
      TMetal m = donor.MetalCount() ? *donor.GetMetal(0) : TMetal();
      op = [m](Tstak& s) { return AddMetal(s, m); };
      return "Add metal";
    }
    case 1: {
      TVia v = donor.ViaCount() ? *donor.GetVia(0) : TVia();
      op = [v](Tstak& s) { return AddVia(s, v); };
      return "Add via";
    }
    case 2: {
      // pos(n) spans -1 to n. With two metals it yields -1, 0, 1 or 2, so both ends sometimes name
      // a missing entry.
      const int i = pos(nm);
      op = [i](Tstak& s) { return RemoveMetal(s, i); };
      return "Delete metal";
    }
    case 3: {
      const int i = pos(nv);
      op = [i](Tstak& s) { return RemoveVia(s, i); };
      return "Delete via";
    }
    case 4: {
      // Each direction has even odds, so moves off either end of the list are tried as well.
      const int i = pos(nm), delta = draw.Chance(50) ? 1 : -1;
      op = [i, delta](Tstak& s) { return MoveMetal(s, i, delta); };
      return "Move metal";
    }
    case 5: {
      const int i = pos(nv), delta = draw.Chance(50) ? 1 : -1;
      op = [i, delta](Tstak& s) { return MoveVia(s, i, delta); };
      return "Move via";
    }
    case 6: {
      const int i = pos(nm);
      TMetal m = donor.MetalCount() ? *donor.GetMetal(0) : TMetal();
      op = [i, m](Tstak& s) { return ReplaceMetal(s, i, m); };
      return "Edit metal";
    }
    case 7: {
      const int i = pos(nv);
      TVia v = donor.ViaCount() ? *donor.GetVia(0) : TVia();
      op = [i, v](Tstak& s) { return ReplaceVia(s, i, v); };
      return "Edit via";
    }
    case 8: {
      const int i = pos(nd);
      TDielectric d = donor.DielectricCount() ? *donor.GetDielectric(0) : TDielectric();
      // The copied layer's per-level metal list is cleared, so it brings no metal entries over
      // from the donor stack-up.
      d.MetalsOnLevel.clear();
      op = [i, d](Tstak& s) { return ReplaceDielectric(s, i, d); };
      return "Edit dielectric";
    }
    case 9: {
      // Insertion allows index nd to append at the end, so the range is widened by one to reach
      // one past that as well.
      const int i = pos(nd + 1);
      TDielectric d = donor.DielectricCount() ? *donor.GetDielectric(0) : TDielectric();
      d.MetalsOnLevel.clear();
      op = [i, d](Tstak& s) { return InsertDielectric(s, i, d); };
      return "Add dielectric below";
    }
    case 10: {
      const int i = pos(nd);
      op = [i](Tstak& s) { return RemoveDielectric(s, i); };
      return "Delete dielectric";
    }
    case 11: {
      const int i = pos(nd);
      SplitChoice choice{static_cast<SplitMode>(draw.Below(3)), CellText(draw)};
      const bool fromMetal = draw.Chance(50);
      op = [i, choice, fromMetal](Tstak& s) {
        // This is looked up when the operation runs, against the stack it is given. A metal is
        // passed only when the layer's split metal lies on layer i; otherwise the split gets
        // nullptr.
        TDielectric* layer = s.GetDielectric(i);
        const TMetal* metal = layer ? SplitMetalOf(*layer, fromMetal ? s.GetMetal(0) : nullptr) : nullptr;
        if (metal && SplitLayerOfMetal(s, *metal) != i) metal = nullptr;
        const SplitResult r = SplitDielectric(s, i, choice, metal);
        return EditResult{r.split, r.error, {EntryKind::Dielectric, i}};
      };
      return "Split dielectric";
    }
    case 12: {
      // last is first plus 0 to 2, so a merge covers one to three layers and may reach past the
      // end.
      const int first = pos(nd), last = first + draw.Below(3);
      // The callback answers the merge's question with the same answer every time, agreeing 70
      // percent of the time.
      const bool agree = draw.Chance(70);
      op = [first, last, agree](Tstak& s) {
        const MergeResult r =
            MergeDielectrics(s, first, last, [agree](const std::string&) { return agree; });
        // Only a Merged outcome counts as a change; any other outcome is treated as no step.
        return EditResult{r.outcome == MergeOutcome::Merged, r.error, {}};
      };
      return "Merge dielectrics";
    }
    default: {
      const int field = draw.Below(10);
      // The index range follows the field drawn: values below 7 index dielectrics, 7 and 8 index
      // metals, and 9 indexes vias.
      const int i = pos(field < 7 ? nd : field < 9 ? nm : nv);
      const std::string text = CellText(draw);
      op = [i, field, text](Tstak& s) {
        return SetCell(s, i, static_cast<CellField>(field), text);
      };
      return CellStepName(static_cast<CellField>(field));
    }
  }
}

}  // namespace

TEST(DocumentProperties, RandomEditsUndoAndRedoToEveryStateExactly) {
  // These are totals over all seeds, checked once at the end.
  size_t steps = 0, undos = 0, redos = 0;
  for (uint32_t seed : random_stak::Seeds(150)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_stak::Draw draw(seed);
    Document doc;
    // states[0] is the empty document, and at always indexes the state the document should stand
    // on now.
    std::vector<Expected> states{Now(doc, {})};
    size_t at = 0;
    // The first step brings in a whole random stack-up.
    Tstak start = random_stak::Stack(draw);
    // Swapping the three lists moves the whole random stack-up into the document in one step.
    doc.Apply("Import", [&start](Tstak& s) {
      std::swap(s.DielectricList, start.DielectricList);
      std::swap(s.MetalList, start.MetalList);
      std::swap(s.ViaList, start.ViaList);
      return EditResult{true, {}, {}};
    });
    // The import enters the list only if the document recorded it as a step; otherwise the walk
    // starts on the empty state.
    if (doc.CanUndo()) {
      states.push_back(Now(doc, "Import"));
      at = 1;
    }
    for (int action = 0; action < 40; ++action) {
      // kind 0 or 1 undoes and 2 redoes, when possible. An undo with nothing to undo falls through
      // to the redo test, and everything else becomes a random edit.
      const int kind = draw.Below(10);
      if (kind < 2 && at > 0) {
        ASSERT_EQ(doc.UndoName(), states[at].name);
        doc.Undo();
        --at;
        ++undos;
      } else if (kind < 3 && at + 1 < states.size()) {
        ASSERT_EQ(doc.RedoName(), states[at + 1].name);
        doc.Redo();
        ++at;
        ++redos;
      } else {
        EditOperation op;
        const std::string name = RandomEdit(draw, doc.Stak(), op);
        // The snapshot taken before the edit lets a refused edit be checked for leaving every
        // stored field as it was.
        const StakSnapshot before = TakeSnapshot(doc.Stak());
        const EditResult r = doc.Apply(name, op);
        if (r.changed) {
          // A new step drops the redo states beyond at, as the document drops its redo branch.
          states.resize(at + 1);
          states.push_back(Now(doc, name));
          ++at;
          ++steps;
        } else {
          ASSERT_TRUE(SameStoredFields(before, TakeSnapshot(doc.Stak()))) << name;
        }
      }
      // These invariants are checked after every action: undo exists exactly when at > 0, and redo
      // exactly when states lie beyond at.
      ASSERT_EQ(doc.CanUndo(), at > 0);
      ASSERT_EQ(doc.CanRedo(), at + 1 < states.size());
      ASSERT_TRUE(Holds(doc, states[at])) << "action " << action;
    }
    // Undoing to the start and then redoing to the end revisits every recorded state in both
    // directions.
    while (at > 0) {
      doc.Undo();
      --at;
      ASSERT_TRUE(Holds(doc, states[at])) << "undoing to state " << at;
    }
    while (at + 1 < states.size()) {
      doc.Redo();
      ++at;
      ASSERT_TRUE(Holds(doc, states[at])) << "redoing to state " << at;
    }
  }
  // The whole run (not a replay of one seed) must have walked plenty of steps both ways.
  if (!std::getenv("STAKWISE_SEED")) {
    // These thresholds apply only to the full seed set; a single replayed seed may take few steps.
    EXPECT_GT(steps, 1000u);
    EXPECT_GT(undos, 500u);
    EXPECT_GT(redos, 100u);
  }
}
