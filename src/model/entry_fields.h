// Each entry kind's fields, described once: the name a field goes by in notes, `diff` and the
// dialogs, the member holding it, its unit, where the native lines keep it and how two
// stack-ups compare it. The compare behind undo and the changed flag, `diff`, the native lines,
// the name cleaning and the dialogs all walk these lists, so a field described here is stored,
// compared, written and read with no other list to update.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "model/stak.h"

namespace model {

// How a field is written: on the native entry lines, a Number, Conductivity ("INF" from
// kInfSpellingLimit up), Integer, Quoted or Bare field; a Mapping on a mapping line of its own.
enum class FieldKind { Number, Conductivity, Integer, Quoted, Bare, Mapping };

// How `diff` compares a field of two stack-ups. Each rule but Never and Always holds only where
// both files carry what it names: the values of the entry's model, its layer name, its levels,
// its GDSII or DXF mapping.
enum class Compared { Never, Always, EntryValues, LayerName, Level, GdsMapping, DxfMapping };

// Where a native entry line keeps a field: its field number (the keyword being 1; 0 for none)
// and what is written in place of an empty text or a zero number (nullptr: the value as it is).
struct NativeColumn {
  int field = 0;
  const char* unset = nullptr;
};

template <typename Entry>
using FieldMember = std::variant<double Entry::*, int Entry::*, std::string Entry::*>;

template <typename Entry>
struct EntryField {
  const char* name;
  FieldMember<Entry> member;
  const char* unit;  // "µm", "S/m"; "" for a plain number or a text
  FieldKind kind;
  Compared compared;
  // On the line of a placed entry (DIEL, METAL, VIA) and of one not placed (MATERIAL,
  // VMATERIAL; a dielectric is always placed).
  std::array<NativeColumn, 2> native;
};

template <typename Entry>
using EntryFields = std::vector<EntryField<Entry>>;

// In the order `diff` reports them.
const EntryFields<TDielectric>& DielectricFields();
const EntryFields<TMetal>& MetalFields();
const EntryFields<TVia>& ViaFields();

// The descriptions of all three kinds; the model's own unless a caller (a test) gives others.
struct StakFields {
  const EntryFields<TDielectric>* dielectrics = &DielectricFields();
  const EntryFields<TMetal>* metals = &MetalFields();
  const EntryFields<TVia>* vias = &ViaFields();

  const EntryFields<TDielectric>& Of(const TDielectric&) const { return *dielectrics; }
  const EntryFields<TMetal>& Of(const TMetal&) const { return *metals; }
  const EntryFields<TVia>& Of(const TVia&) const { return *vias; }
};

// Calls f(value) with a reference to the entry's value of the field.
template <typename Entry, typename F>
decltype(auto) VisitField(const EntryField<Entry>& field, Entry& entry, F&& f) {
  return std::visit([&](auto member) -> decltype(auto) { return f(entry.*member); }, field.member);
}
template <typename Entry, typename F>
decltype(auto) VisitField(const EntryField<Entry>& field, const Entry& entry, F&& f) {
  return std::visit([&](auto member) -> decltype(auto) { return f(entry.*member); }, field.member);
}

// Equal in every described field (a NaN equals nothing, as before any compare).
template <typename Entry>
bool SameFields(const EntryFields<Entry>& fields, const Entry& a, const Entry& b) {
  for (const EntryField<Entry>& field : fields) {
    const bool same = std::visit([&](auto member) { return a.*member == b.*member; }, field.member);
    if (!same) return false;
  }
  return true;
}

// The description of the field a member holds; nullptr when it is not described.
template <typename Entry, typename Member>
const EntryField<Entry>* FindField(const EntryFields<Entry>& fields, Member member) {
  const FieldMember<Entry> wanted = member;
  for (const EntryField<Entry>& field : fields) {
    if (field.member == wanted) return &field;
  }
  return nullptr;
}

// The fields a native line holds, in its order: those with a column on that line (0 placed,
// 1 not placed). Throws std::logic_error when the columns leave a gap or repeat a number.
template <typename Entry>
std::vector<const EntryField<Entry>*> NativeLineFields(const EntryFields<Entry>& fields,
                                                       size_t line) {
  std::vector<const EntryField<Entry>*> byColumn;
  for (const EntryField<Entry>& field : fields) {
    const int column = field.native[line].field;
    if (column <= 0) continue;
    const size_t at = static_cast<size_t>(column) - 2;  // field 2 follows the keyword
    if (column < 2) throw std::logic_error(std::string(field.name) + ": no field before 2");
    if (byColumn.size() <= at) byColumn.resize(at + 1, nullptr);
    if (byColumn[at]) throw std::logic_error(std::string(field.name) + ": its field is taken");
    byColumn[at] = &field;
  }
  for (size_t i = 0; i < byColumn.size(); ++i) {
    if (!byColumn[i]) throw std::logic_error("no field " + std::to_string(i + 2) + " on the line");
  }
  return byColumn;
}

}  // namespace model
