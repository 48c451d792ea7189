/*
 * Applies each edit of a stack-up directly to its dielectric, metal and via lists and reports it
 * as an EditResult: whether anything changed, an error for the user, and the entry to select
 * afterwards. Metals and vias share small list templates. Dielectrics get their own versions,
 * which keep the MetalsOnLevel list out of copied entries. Cell edits go through CellField:
 * EditableCell maps a table column to a field, CellEditText gives the text to offer, and SetCell
 * parses what comes back, checks it and writes it. A refused position returns a default result, so
 * the caller sees changed as false and an empty error.
 */
#include "model/stak_edits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include "model/pattern_swatches.h"
#include "model/stak_snapshot.h"
#include "model/validate.h"

namespace model {

namespace {

// Compares against the size cast to int, so a negative index fails the check instead of becoming a
// huge unsigned position.
template <typename T>
bool InList(const std::vector<std::unique_ptr<T>>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size());
}

template <typename T>
EditResult Append(std::vector<std::unique_ptr<T>>& list, const T& entry, EntryKind kind) {
  // Stores a copy at the end, and the result refers to that last position: with three metals, a
  // new one is reported at index 3.
  list.push_back(std::make_unique<T>(entry));
  return {true, {}, {kind, static_cast<int>(list.size()) - 1}};
}

template <typename T>
EditResult Remove(std::vector<std::unique_ptr<T>>& list, int index, EntryKind kind) {
  // An invalid index returns a default EditResult, with changed false and no error, so the caller
  // has nothing to record.
  if (!InList(list, index)) return {};
  list.erase(list.begin() + index);
  return {true, {}, {kind, index}};
}

template <typename T>
EditResult Move(std::vector<std::unique_ptr<T>>& list, int index, int delta, EntryKind kind) {
  const int other = index + delta;
  // The neighbour must be in the list too, so moving the first entry up (index 0, delta -1) gives
  // other -1 and is refused. A zero delta is refused as well, so no empty step is recorded.
  if (!InList(list, index) || !InList(list, other) || delta == 0) return {};
  std::swap(list[static_cast<size_t>(index)], list[static_cast<size_t>(other)]);
  // The result refers to the new position, so the moved entry stays selected: index 2 with delta
  // -1 swaps positions 1 and 2 and reports 1.
  return {true, {}, {kind, other}};
}

template <typename T>
EditResult Replace(std::vector<std::unique_ptr<T>>& list, int index, const T& entry,
                   EntryKind kind) {
  if (!InList(list, index)) return {};
  T& target = *list[static_cast<size_t>(index)];
  // An identical entry leaves the list alone but still reports the entry, with changed false, so
  // nothing is recorded and the selection holds.
  if (SameStoredFields(target, entry)) return {false, {}, {kind, index}};
  target = entry;
  return {true, {}, {kind, index}};
}

}  // namespace

namespace {

// Marks every colour already used by a metal or via, reduced modulo kPatternCycle, then scans
// cyclically from start for the first unused one; negative colours mark nothing. For example, with
// start 4 and colours 4 and 5 taken, the result is 6. When every colour is taken, start itself is
// returned and colours repeat.
int FreeColorFrom(const Tstak& stak, int start) {
  std::array<bool, kPatternCycle> taken{};
  auto mark = [&](int color) {
    if (color >= 0) taken[static_cast<size_t>(color % kPatternCycle)] = true;
  };
  for (const auto& m : stak.MetalList) mark(m->color);
  for (const auto& v : stak.ViaList) mark(v->color);
  for (int step = 0; step < kPatternCycle; ++step) {
    const int color = (start + step) % kPatternCycle;
    if (!taken[static_cast<size_t>(color)]) return color;
  }
  return start;
}

}  // namespace

int NewMetalColor(const Tstak& stak) {
  return FreeColorFrom(stak, (stak.MetalCount() + 1) % kPatternCycle);
}

int NewViaColor(const Tstak& stak) {
  // Vias begin their search from count + 37 rather than a metal's count + 1, so the two kinds
  // start at different points of the cycle.
  return FreeColorFrom(stak, (stak.ViaCount() + 37) % kPatternCycle);
}

std::string TypedNameText(std::string_view text) {
  std::string result(text);
  // Double quotes are replaced here; blanks are left to SpacesToUnderscores.
  std::replace(result.begin(), result.end(), '"', '_');
  return SpacesToUnderscores(result);
}

EditResult AddMetal(Tstak& stak, const TMetal& metal) {
  return Append(stak.MetalList, metal, EntryKind::Metal);
}

EditResult AddVia(Tstak& stak, const TVia& via) {
  return Append(stak.ViaList, via, EntryKind::Via);
}

EditResult RemoveMetal(Tstak& stak, int index) {
  return Remove(stak.MetalList, index, EntryKind::Metal);
}

EditResult RemoveVia(Tstak& stak, int index) {
  return Remove(stak.ViaList, index, EntryKind::Via);
}

EditResult MoveMetal(Tstak& stak, int index, int delta) {
  return Move(stak.MetalList, index, delta, EntryKind::Metal);
}

EditResult MoveVia(Tstak& stak, int index, int delta) {
  return Move(stak.ViaList, index, delta, EntryKind::Via);
}

EditResult ReplaceMetal(Tstak& stak, int index, const TMetal& metal) {
  return Replace(stak.MetalList, index, metal, EntryKind::Metal);
}

EditResult ReplaceVia(Tstak& stak, int index, const TVia& via) {
  return Replace(stak.ViaList, index, via, EntryKind::Via);
}

EditResult ReplaceDielectric(Tstak& stak, int index, const TDielectric& dielectric) {
  if (!InList(stak.DielectricList, index)) return {};
  TDielectric& target = *stak.DielectricList[static_cast<size_t>(index)];
  if (SameStoredFields(target, dielectric)) return {false, {}, {EntryKind::Dielectric, index}};
  // The list of metals on its level is derived from the stack-up, not from the copy.
  std::vector<TMetal*> onLevel = std::move(target.MetalsOnLevel);
  // Assigning the whole entry would overwrite this level's MetalsOnLevel with the copy's. It is
  // moved out before the assignment and put back after, so the pointers gathered for this level
  // survive.
  target = dielectric;
  target.MetalsOnLevel = std::move(onLevel);
  return {true, {}, {EntryKind::Dielectric, index}};
}

EditResult InsertDielectric(Tstak& stak, int index, const TDielectric& dielectric) {
  // An index equal to the count inserts after the last dielectric; anything past that or below 0
  // is refused with a default result.
  if (index < 0 || index > stak.DielectricCount()) return {};
  auto copy = std::make_unique<TDielectric>(dielectric);
  // The copy's MetalsOnLevel is emptied, so the new dielectric holds no pointers taken from
  // another entry.
  copy->MetalsOnLevel.clear();
  stak.InsertDielectric(index, std::move(copy));
  return {true, {}, {EntryKind::Dielectric, index}};
}

EditResult RemoveDielectric(Tstak& stak, int index) {
  if (!InList(stak.DielectricList, index)) return {};
  stak.RemoveDielectric(index);
  return {true, {}, {EntryKind::Dielectric, index}};
}

// ---- Cells ----

std::optional<CellField> EditableCell(EntryKind table, int column) {
  // Columns not listed, such as dielectric column 5 or any metal column other than 5 and 7, are
  // read-only and give nullopt; EntryKind::None has no editable cells.
  switch (table) {
    case EntryKind::Dielectric:
      switch (column) {
        case 1:
          return CellField::DielectricThickness;
        case 2:
          return CellField::DielectricName;
        case 3:
          return CellField::DielectricErel;
        case 4:
          return CellField::DielectricSigma;
        case 6:
          return CellField::DielectricMrel;
        case 7:
          return CellField::DielectricTane;
        case 8:
          return CellField::DielectricTanm;
        default:
          return std::nullopt;
      }
    case EntryKind::Metal:
      if (column == 5) return CellField::MetalThickness;
      if (column == 7) return CellField::MetalSigma;
      return std::nullopt;
    case EntryKind::Via:
      if (column == 6) return CellField::ViaSigma;
      return std::nullopt;
    case EntryKind::None:
      break;
  }
  return std::nullopt;
}

std::string CellStepName(CellField field) {
  switch (field) {
    case CellField::DielectricThickness:
    case CellField::MetalThickness:
      return "Edit thickness";
    case CellField::DielectricName:
      return "Edit material name";
    case CellField::DielectricErel:
      return "Edit eps_r";
    case CellField::DielectricSigma:
    case CellField::MetalSigma:
    case CellField::ViaSigma:
      return "Edit conductivity";
    case CellField::DielectricMrel:
      return "Edit µr";
    case CellField::DielectricTane:
      return "Edit tand";
    case CellField::DielectricTanm:
      return "Edit tanm";
  }
  // Reached only for a value outside the enumeration, since each enumerator has a case above.
  return "Edit";
}

namespace {

// The field a cell edits, or nullptr when the entry does not exist.
double* NumberField(const Tstak& stak, int index, CellField field) {
  // All three kinds are looked up at the same index because the field alone decides which one is
  // meant; a miss gives nullptr, and only the matching kind's pointer is used.
  TDielectric* d = stak.GetDielectric(index);
  TMetal* m = stak.GetMetal(index);
  TVia* v = stak.GetVia(index);
  switch (field) {
    case CellField::DielectricThickness:
      return d ? &d->thickness : nullptr;
    case CellField::DielectricErel:
      return d ? &d->erel : nullptr;
    case CellField::DielectricSigma:
      return d ? &d->sigma : nullptr;
    case CellField::DielectricMrel:
      return d ? &d->mrel : nullptr;
    case CellField::DielectricTane:
      return d ? &d->tane : nullptr;
    case CellField::DielectricTanm:
      return d ? &d->tanm : nullptr;
    case CellField::MetalThickness:
      return m ? &m->thickness : nullptr;
    case CellField::MetalSigma:
      return m ? &m->sigma : nullptr;
    case CellField::ViaSigma:
      return v ? &v->sigma : nullptr;
    // The name is text, not a number, so it has no double to point at.
    case CellField::DielectricName:
      break;
  }
  return nullptr;
}

EntryKind KindOf(CellField field) {
  switch (field) {
    case CellField::MetalThickness:
    case CellField::MetalSigma:
      return EntryKind::Metal;
    case CellField::ViaSigma:
      return EntryKind::Via;
    // Every dielectric field falls here, the name included.
    default:
      return EntryKind::Dielectric;
  }
}

bool IsConductivity(CellField field) {
  return field == CellField::DielectricSigma || field == CellField::MetalSigma ||
         field == CellField::ViaSigma;
}

}  // namespace

std::string CellEditText(const Tstak& stak, int index, CellField field) {
  if (field == CellField::DielectricName) {
    const TDielectric* d = stak.GetDielectric(index);
    return d ? d->name : std::string();
  }
  const double* value = NumberField(stak, index, field);
  // A missing entry gives empty text.
  if (!value) return {};
  // A lossless conductor is typed as "INF", as in the dialogs.
  return IsConductivity(field) ? SigmaToText(*value) : FloatToGeneral(*value);
}

EditResult SetCell(Tstak& stak, int index, CellField field, std::string_view text) {
  const EntryRef entry{KindOf(field), index};
  // The text as it was offered (say "INF" for 2e19) leaves the value alone.
  if (text == CellEditText(stak, index, field)) return {false, {}, entry};
  // Names skip number parsing: the typed text is cleaned by TypedNameText, and only a result that
  // differs from the stored name counts as a change.
  if (field == CellField::DielectricName) {
    TDielectric* d = stak.GetDielectric(index);
    if (!d) return {};
    std::string name = TypedNameText(text);
    if (name == d->name) return {false, {}, entry};
    d->name = std::move(name);
    return {true, {}, entry};
  }
  double* target = NumberField(stak, index, field);
  if (!target) return {};
  // The error names the cell, so it still makes sense after the table has moved on.
  auto error = [&](const std::string& why) {
    // substr(5) drops the leading "Edit " of the step name, so a bad metal thickness reads
    // "Property error: thickness of <entry>: <reason>".
    return EditResult{false,
                      "Property error: " + CellStepName(field).substr(5) + " of " +
                          EntryLabel(stak, entry) + ": " + why,
                      entry};
  };
  double value = 0;
  try {
    // A text that StrToFloatInf cannot take throws, and the exception's message becomes the reason
    // in the error.
    value = StrToFloatInf(text);
  } catch (const std::exception& e) {
    return error(e.what());
  }
  // Only the two thickness fields get a range check here; every other number is stored as parsed.
  if (field == CellField::DielectricThickness || field == CellField::MetalThickness) {
    const std::string problem = ThicknessProblem(value);
    if (!problem.empty()) return error(problem);
  }
  // An equal number typed in another form, such as 1e-6 for 0.000001, changes nothing.
  if (value == *target) return {false, {}, entry};
  *target = value;
  return {true, {}, entry};
}

std::string ThicknessProblem(double value) {
  // NaN is tested first because it would pass the < 0 test; 0 itself is an allowed thickness.
  if (std::isnan(value)) return "a thickness must be a number";
  if (value < 0) return "a thickness cannot be below 0 (" + FloatToGeneral(value) + ")";
  return {};
}

}  // namespace model
