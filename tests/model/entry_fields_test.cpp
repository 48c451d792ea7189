// The field descriptions drive the compare behind undo, diff and the native lines: a field a
// description gains is picked up by all three, and every described field is undone.
#include "model/entry_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "model/document.h"
#include "model/stak_diff.h"
#include "model/stak_edits.h"
#include "model/stak_fields.h"
#include "model/stak_file.h"
#include "model/stak_snapshot.h"

using namespace model;

namespace {

TMetal PlacedMetal() {
  TMetal m;
  m.MetalName = "Cu";
  m.LayerName = "M1";
  m.SonLevel = "0";
  m.SonMetalType = "Normal";
  m.sigma = 5.8e7;
  m.thickness = 1;
  m.crossSection = "Rect";  // a cross-section writes the line's tail
  m.botRough = 0.5;
  return m;
}

Tstak StakWith(const TMetal& metal) {
  Tstak stak;
  stak.DielectricList.push_back(TDielectric::CreateFromString("DIEL 10 4 1 0 0 0 \"Ox\""));
  stak.MetalList.push_back(std::make_unique<TMetal>(metal));
  return stak;
}

LineKind<TMetal> MetalLineOf(const EntryFields<TMetal>& fields) {
  return MakeLineKind<TMetal>(
      "METAL", fields, 0, 15, [](const TMetal& m) { return !m.crossSection.empty(); },
      TrailingBlank::AfterTail);
}

// A value other than the entry's, of the field's type.
template <typename Entry>
void Change(const EntryField<Entry>& field, Entry& entry) {
  VisitField(field, entry, [](auto& value) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
      value += "x";
    } else {
      value = value > 1e6 ? 100 : value + 3;  // 1e20 + 3 would be 1e20
    }
  });
}

}  // namespace

TEST(EntryFields, EveryNativeLineIsTakenFromItsDescription) {
  // The line tables the reader and writer use are the descriptions' columns, in order.
  EXPECT_EQ(MetalLine().fields.size(), NativeLineFields(MetalFields(), 0).size());
  EXPECT_EQ(MaterialLine().fields.size(), NativeLineFields(MetalFields(), 1).size());
  EXPECT_EQ(ViaLine().fields.size(), NativeLineFields(ViaFields(), 0).size());
  EXPECT_EQ(VMaterialLine().fields.size(), NativeLineFields(ViaFields(), 1).size());
  EXPECT_EQ(DielLine().fields.size(), 7u);
  EXPECT_EQ(std::string(MetalLine().fields[10].name), "conductivity");  // field 12

  // Columns that leave a gap or take one field twice describe no line.
  EntryFields<TMetal> gap = MetalFields();
  std::erase_if(gap, [](const auto& f) { return std::string(f.name) == "growth"; });
  EXPECT_THROW(NativeLineFields(gap, 0), std::logic_error);
  EntryFields<TMetal> twice = MetalFields();
  twice.push_back({"again", &TMetal::Ls, "", FieldKind::Number, Compared::Never, {{{7}, {}}}});
  EXPECT_THROW(NativeLineFields(twice, 0), std::logic_error);
}

TEST(EntryFields, AFieldAddedToACopyIsComparedDiffedWrittenAndRead) {
  EntryFields<TMetal> fields = MetalFields();
  std::erase_if(fields, [](const auto& f) { return std::string(f.name) == "bottom roughness"; });
  const TMetal a = PlacedMetal();
  TMetal b = a;
  b.botRough = 2;
  const Tstak sa = StakWith(a), sb = StakWith(b);
  const CarriedFields native;
  StakFields described;
  described.metals = &fields;

  // Without the field: no compare, no diff, and the line ends before it.
  EXPECT_TRUE(SameFields(fields, a, b));
  EXPECT_TRUE(SameStoredFields(TakeSnapshot(sa), TakeSnapshot(sb), described));
  EXPECT_TRUE(DiffStaks(sa, sb, native, native, 0, described).Equal());
  EXPECT_EQ(ReadEntryLine(MetalLineOf(fields), WriteEntryLine(MetalLineOf(fields), b))->botRough,
            0);

  // Added back, with a diff rule: undo's compare, diff and the native round trip see it.
  fields.push_back({"bottom roughness",
                    &TMetal::botRough,
                    "µm",
                    FieldKind::Number,
                    Compared::Always,
                    {{{24}, {15}}}});
  EXPECT_FALSE(SameFields(fields, a, b));
  EXPECT_FALSE(SameStoredFields(TakeSnapshot(sa), TakeSnapshot(sb), described));
  EXPECT_EQ(DiffStaks(sa, sb, native, native, 0, described).differences,
            std::vector<std::string>{"metal \"Cu\" (M1): bottom roughness 0.5 µm vs 2 µm"});
  EXPECT_EQ(ReadEntryLine(MetalLineOf(fields), WriteEntryLine(MetalLineOf(fields), b))->botRough,
            2);

  // A field no line held before gets a column after the last one.
  b.slm_zpos = 7.5;
  fields.push_back(
      {"SLM position", &TMetal::slm_zpos, "µm", FieldKind::Number, Compared::Never, {{{25}, {}}}});
  const std::string line = WriteEntryLine(MetalLineOf(fields), b);
  EXPECT_TRUE(line.ends_with(" 0 2 7.5 ")) << line;
  EXPECT_EQ(ReadEntryLine(MetalLineOf(fields), line)->slm_zpos, 7.5);
  EXPECT_EQ(ReadEntryLine(MetalLine(), line)->slm_zpos, 0);  // the model's line leaves it out
}

// Every described field of every kind: an edit of it alone marks the document changed, and undo
// gives the entry back in every field.
TEST(EntryFields, AnEditOfAnyDescribedFieldIsAStepAndIsUndone) {
  auto check = [](const auto& fields, auto add, auto replace, auto entryOf) {
    for (const auto& field : fields) {
      Document doc;
      doc.Apply("Add", add);
      doc.MarkSaved();
      auto changed = *entryOf(doc.Stak());
      const auto before = changed;
      Change(field, changed);
      const EditResult result =
          doc.Apply("Edit", [&](Tstak& stak) { return replace(stak, 0, changed); });
      EXPECT_TRUE(result.changed) << field.name;
      EXPECT_TRUE(doc.Changed()) << field.name;
      EXPECT_TRUE(SameStoredFields(*entryOf(doc.Stak()), changed)) << field.name;
      doc.Undo();
      EXPECT_FALSE(doc.Changed()) << field.name;
      EXPECT_TRUE(SameStoredFields(*entryOf(doc.Stak()), before)) << field.name;
    }
  };
  check(
      DielectricFields(),
      [](Tstak& s) { return InsertDielectric(s, 0, *TDielectric::CreateFromScratch()); },
      ReplaceDielectric, [](const Tstak& s) { return s.GetDielectric(0); });
  check(
      MetalFields(), [](Tstak& s) { return AddMetal(s, PlacedMetal()); }, ReplaceMetal,
      [](const Tstak& s) { return s.GetMetal(0); });
  check(
      ViaFields(), [](Tstak& s) { return AddVia(s, TVia()); }, ReplaceVia,
      [](const Tstak& s) { return s.GetVia(0); });
}
