// The native line kinds, one table each, taken from the entry's field description: the fields of
// a line in order, with their kind and the model field each holds. Reading, writing and the load
// notes all walk these tables.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "model/entry_fields.h"
#include "model/findings.h"
#include "model/stak.h"

namespace model {

template <typename Entry>
struct FieldSpec {
  FieldKind kind;
  std::variant<double Entry::*, int Entry::*, std::string Entry::*> member;
  const char* name;  // as the load notes call it
  // Written in place of an empty text or a zero number; nullptr writes the value as it is.
  const char* unset = nullptr;
};

enum class TrailingBlank { Never, AfterTail, Always };

template <typename Entry>
struct LineKind {
  std::string_view keyword;
  std::vector<FieldSpec<Entry>> fields;  // field n of the line (the keyword is 1) is [n - 2]
  size_t tailFrom;                       // the fields from here on are the optional tail
  bool (*hasTail)(const Entry&);         // whether the tail is written
  TrailingBlank blank;
  void (*afterRead)(Entry&) = nullptr;  // defaults a read puts in place of absent values
};

// The line kind of the fields with a column on native line `line` (0 placed, 1 not placed).
template <typename Entry>
LineKind<Entry> MakeLineKind(std::string_view keyword, const EntryFields<Entry>& fields,
                             size_t line, size_t tailFrom,
                             std::type_identity_t<bool (*)(const Entry&)> hasTail,
                             TrailingBlank blank,
                             std::type_identity_t<void (*)(Entry&)> afterRead = nullptr) {
  LineKind<Entry> kind{keyword, {}, tailFrom, hasTail, blank, afterRead};
  for (const EntryField<Entry>* field : NativeLineFields(fields, line)) {
    kind.fields.push_back({field->kind, field->member, field->name, field->native[line].unset});
  }
  return kind;
}

// One entry line read or written by its kind (for TDielectric, TMetal and TVia).
template <typename Entry>
std::unique_ptr<Entry> ReadEntryLine(const LineKind<Entry>& kind, std::string_view line);
template <typename Entry>
std::string WriteEntryLine(const LineKind<Entry>& kind, const Entry& entry);

const LineKind<TDielectric>& DielLine();
const LineKind<TMetal>& MetalLine();     // placed metal
const LineKind<TMetal>& MaterialLine();  // metal not placed
const LineKind<TVia>& ViaLine();         // placed via
const LineKind<TVia>& VMaterialLine();   // via not placed

// A number field of an entry line, for the load notes.
struct NumberField {
  int index;  // field number on the line, the keyword being 1
  const char* name;
  bool integer;
  bool inTail;  // noted only when the line has it
};
// The number fields of the entry line kind with this keyword (in capitals); nullptr for none.
const std::vector<NumberField>* NumberFieldsOf(std::string_view keyword);

// A mapping line: keyword, layer name (bare), mapping (quoted when it holds blanks). Its keyword
// is matched in capitals only, as written.
struct MappingLine {
  std::string_view keyword;
  std::string TMetal::*metal;
  std::string TVia::*via;
  std::vector<int> SourceLines::*metalLines;  // where the load report keeps the line
  std::vector<int> SourceLines::*viaLines;
};
// GDSLAYER, then DXFLAYER: the order they are written in.
const std::vector<MappingLine>& MappingLines();
const MappingLine* MappingLineOf(std::string_view keyword);
// The layer name of a mapping line with its quotes, if it has any: a quoted name maps nothing.
std::string MappingLayerName(std::string_view line);

}  // namespace model
