/*
 * Reads and writes the native stack-up text through one table per entry line kind. Each LineKind
 * lists its fields in line order with the model member each fills, so one reader and one writer
 * serve dielectrics, metals and vias. Writing puts out all dielectric, metal and via lines, then
 * the GDSLAYER and DXFLAYER mapping lines. Reading dispatches each line on its keyword, appends
 * entries, and applies each mapping by layer name to the entries already read. A LayerNameIndex
 * shared across a read spares each mapping line a rescan of the lists.
 */
#include "model/stak_file.h"

#include <exception>
#include <type_traits>
#include <variant>

#include "model/stak_fields.h"
#include "model/stak_names.h"

namespace model {

namespace {

using LineFields = std::vector<LineField>;

// These via types are the ones whose placed line carries the optional tail fields; a via of any
// other type is written without them.
bool HasVolumeTail(const std::string& type) {
  return type == "Volume" || type == "Surface" || type == "Array";
}

bool HasBlank(std::string_view text) {
  return text.find_first_of(" \t") != std::string_view::npos;
}

// A mapping may hold blanks (DXF layer names often do): quote it so it reads back whole.
std::string MappingText(const std::string& mapping) {
  // A mapping holding a double quote is first put through QuotedFieldText, and that text is then
  // handled by the same rules.
  if (mapping.find('"') != std::string::npos) return MappingText(QuotedFieldText(mapping));
  // Only a mapping with a blank or tab is wrapped in quotes; one without stays bare, so L1 is
  // written as L1.
  return HasBlank(mapping) ? "\"" + mapping + "\"" : mapping;
}

// A bare field as written: nothing in it may end it, and an empty one is "" so the fields
// after it keep their places.
void AppendBare(std::string& line, std::string_view text) {
  if (text.empty()) {
    line += "\"\"";
  } else if (text.find_first_of(" \"") != std::string_view::npos) {
    line += BareFieldText(text);
  } else {
    line += text;
  }
}

// A metal, placed or not, writes its tail fields only when it has a cross-section.
bool MetalHasTail(const TMetal& metal) {
  return !metal.crossSection.empty();
}

constexpr double kFullFillFactor = 100;
// A fill factor this small cannot be meant: read as a full one.
constexpr double kSmallestFillFactor = 1e-8;

// ---- Reading and writing a line by its table ----

template <typename E>
std::unique_ptr<E> ReadEntry(const LineKind<E>& kind, const LineFields& fields) {
  auto entry = std::make_unique<E>();
  // Table field i is field i + 2 of the line, so it sits at fields[i + 1], after the keyword at
  // fields[0]. A line that ends early gives empty text for the remaining fields, and the parsers
  // receive that text as it is.
  for (size_t i = 0; i < kind.fields.size(); ++i) {
    const FieldSpec<E>& field = kind.fields[i];
    const std::string_view text = i + 1 < fields.size() ? fields[i + 1].text : std::string_view();
    std::visit(
        [&](auto member) {
          using Value = std::remove_reference_t<decltype((*entry).*member)>;
          // The member's type picks the parser: doubles go through FloatFromField, ints through
          // IntFromField, and strings are copied as they are.
          if constexpr (std::is_same_v<Value, double>) {
            (*entry).*member = FloatFromField(text);
          } else if constexpr (std::is_same_v<Value, int>) {
            (*entry).*member = IntFromField(text);
          } else {
            (*entry).*member = std::string(text);
          }
        },
        field.member);
  }
  // afterRead runs once every field is set, so it can replace values that came back absent or too
  // small.
  if (kind.afterRead) kind.afterRead(*entry);
  return entry;
}

template <typename E>
void AppendField(std::string& line, const FieldSpec<E>& field, const E& entry) {
  // Each field is preceded by one space, which also separates the first field from the keyword.
  line += ' ';
  std::visit(
      [&](auto member) {
        const auto& value = entry.*member;
        using Value = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) {
          // An empty string is written as the field's unset text when the field has one, so the
          // line shows a placeholder instead of an empty field.
          const std::string_view text = value.empty() && field.unset ? std::string_view(field.unset)
                                                                     : std::string_view(value);
          // Quoted fields are always wrapped in quotes, and any quote inside goes through
          // QuotedFieldText; all other text fields go through AppendBare.
          if (field.kind == FieldKind::Quoted) {
            line += '"';
            if (text.find('"') == std::string_view::npos) {
              line += text;
            } else {
              line += QuotedFieldText(text);
            }
            line += '"';
          } else {
            AppendBare(line, text);
          }
        } else if constexpr (std::is_same_v<Value, int>) {
          // Integers are written as they are; the unset text applies only to strings and doubles.
          line += std::to_string(value);
        } else if (value == 0 && field.unset) {
          line += field.unset;
        } else {
          // Conductivity uses SigmaToText, the same form the cell editor offers; every other
          // number uses FloatToGeneral.
          line +=
              field.kind == FieldKind::Conductivity ? SigmaToText(value) : FloatToGeneral(value);
        }
      },
      field.member);
}

template <typename E>
std::string WriteEntry(const LineKind<E>& kind, const E& entry) {
  std::string line(kind.keyword);
  // A kind without hasTail never writes its tail. With a tail, every field is written; without
  // one, only the fields before tailFrom. A METAL line with no cross-section therefore stops after
  // the first 15 fields following the keyword.
  const bool tail = kind.hasTail && kind.hasTail(entry);
  const size_t count = tail ? kind.fields.size() : kind.tailFrom;
  for (size_t i = 0; i < count; ++i) AppendField(line, kind.fields[i], entry);
  // Always adds a trailing blank to every line, AfterTail adds one only when the tail was written,
  // and Never adds none.
  if (kind.blank == TrailingBlank::Always || (tail && kind.blank == TrailingBlank::AfterTail)) {
    line += ' ';
  }
  return line;
}

template <typename E>
std::unique_ptr<E> ReadEntry(const LineKind<E>& kind, std::string_view line) {
  LineFields fields;
  // SplitFields fills the vector with the keyword first, which is the layout the field-based
  // ReadEntry expects.
  SplitFields(line, fields);
  return ReadEntry(kind, fields);
}

template <typename E>
void AddNumberFields(const LineKind<E>& kind, std::vector<NumberField>& out) {
  for (size_t i = 0; i < kind.fields.size(); ++i) {
    const FieldSpec<E>& field = kind.fields[i];
    if (field.kind == FieldKind::Quoted || field.kind == FieldKind::Bare) continue;
    // Text fields are skipped. The number is the line's field number, with the keyword as 1, so
    // table entry 0 is reported as field 2; an entry at or past tailFrom is flagged as being in
    // the tail.
    out.push_back({static_cast<int>(i) + 2, field.name, field.kind == FieldKind::Integer,
                   i >= kind.tailFrom});
  }
}

}  // namespace

// ---- The tables ----

const LineKind<TDielectric>& DielLine() {
  // Dielectrics have no tail test, so only the first seven fields are ever written; any further
  // fields are still read when a line has them.
  static const LineKind<TDielectric> kind =
      MakeLineKind("DIEL", DielectricFields(), 0, 7, nullptr, TrailingBlank::Never);
  return kind;
}

const LineKind<TMetal>& MetalLine() {
  static const LineKind<TMetal> kind =
      MakeLineKind("METAL", MetalFields(), 0, 15, MetalHasTail, TrailingBlank::AfterTail);
  return kind;
}

const LineKind<TMetal>& MaterialLine() {
  static const LineKind<TMetal> kind =
      MakeLineKind("MATERIAL", MetalFields(), 1, 11, MetalHasTail, TrailingBlank::AfterTail);
  return kind;
}

const LineKind<TVia>& ViaLine() {
  static const LineKind<TVia> kind = MakeLineKind(
      "VIA", ViaFields(), 0, 16, +[](const TVia& via) { return HasVolumeTail(via.SonMetalType); },
      TrailingBlank::AfterTail,
      +[](TVia& via) {
        // A fill factor read as zero, negative, or below kSmallestFillFactor is taken as a full
        // 100.
        if (via.fillfactor < kSmallestFillFactor) via.fillfactor = kFullFillFactor;
      });
  return kind;
}

const LineKind<TVia>& VMaterialLine() {
  // VMATERIAL lines have no tail test but always end in a blank.
  static const LineKind<TVia> kind =
      MakeLineKind("VMATERIAL", ViaFields(), 1, 10, nullptr, TrailingBlank::Always);
  return kind;
}

template <typename Entry>
std::unique_ptr<Entry> ReadEntryLine(const LineKind<Entry>& kind, std::string_view line) {
  return ReadEntry(kind, line);
}
template <typename Entry>
std::string WriteEntryLine(const LineKind<Entry>& kind, const Entry& entry) {
  return WriteEntry(kind, entry);
}
// The templates are instantiated here for the three entry types, because their bodies exist only
// in this file.
template std::unique_ptr<TDielectric> ReadEntryLine(const LineKind<TDielectric>&, std::string_view);
template std::unique_ptr<TMetal> ReadEntryLine(const LineKind<TMetal>&, std::string_view);
template std::unique_ptr<TVia> ReadEntryLine(const LineKind<TVia>&, std::string_view);
template std::string WriteEntryLine(const LineKind<TDielectric>&, const TDielectric&);
template std::string WriteEntryLine(const LineKind<TMetal>&, const TMetal&);
template std::string WriteEntryLine(const LineKind<TVia>&, const TVia&);

const std::vector<NumberField>* NumberFieldsOf(std::string_view keyword) {
  // Built once, on first use, from the five line tables in the order DIEL, METAL, MATERIAL, VIA,
  // VMATERIAL.
  static const auto table = [] {
    std::vector<std::pair<std::string_view, std::vector<NumberField>>> t(5);
    t[0].first = DielLine().keyword;
    AddNumberFields(DielLine(), t[0].second);
    t[1].first = MetalLine().keyword;
    AddNumberFields(MetalLine(), t[1].second);
    t[2].first = MaterialLine().keyword;
    AddNumberFields(MaterialLine(), t[2].second);
    t[3].first = ViaLine().keyword;
    AddNumberFields(ViaLine(), t[3].second);
    t[4].first = VMaterialLine().keyword;
    AddNumberFields(VMaterialLine(), t[4].second);
    return t;
  }();
  for (const auto& [name, fields] : table) {
    // Matching is exact, so a lower-case keyword finds nothing and gives nullptr.
    if (name == keyword) return &fields;
  }
  return nullptr;
}

const std::vector<MappingLine>& MappingLines() {
  static const std::vector<MappingLine> lines = {
      {"GDSLAYER", &TMetal::GDSLayer, &TVia::GDSLayer, &SourceLines::metalGDS,
       &SourceLines::viaGDS},
      {"DXFLAYER", &TMetal::DXFLayer, &TVia::DXFLayer, &SourceLines::metalDXF,
       &SourceLines::viaDXF},
  };
  return lines;
}

const MappingLine* MappingLineOf(std::string_view keyword) {
  for (const MappingLine& line : MappingLines()) {
    if (line.keyword == keyword) return &line;
  }
  return nullptr;
}

// ---- The entries' own readers and writers ----

std::unique_ptr<TDielectric> TDielectric::CreateFromString(std::string_view line) {
  return ReadEntry(DielLine(), line);
}

std::string TDielectric::GetAsString() const {
  return WriteEntry(DielLine(), *this);
}

std::unique_ptr<TMetal> TMetal::CreateFromMETALString(std::string_view line) {
  return ReadEntry(MetalLine(), line);
}

std::unique_ptr<TMetal> TMetal::CreateFromMATERIALString(std::string_view line) {
  return ReadEntry(MaterialLine(), line);
}

std::string TMetal::GetAsString() const {
  return WriteEntry(IsPlaced() ? MetalLine() : MaterialLine(), *this);
}

std::unique_ptr<TVia> TVia::CreateFromVIAString(std::string_view line) {
  return ReadEntry(ViaLine(), line);
}

std::unique_ptr<TVia> TVia::CreateFromVMATERIALString(std::string_view line) {
  return ReadEntry(VMaterialLine(), line);
}

std::string TVia::GetAsString() const {
  return WriteEntry(IsPlaced() ? ViaLine() : VMaterialLine(), *this);
}

bool RepairViaTail(TVia& via) {
  // Only a placed via whose type writes the tail is repaired; an unplaced via, or one without a
  // tail, is left untouched and gives false.
  if (!via.IsPlaced() || !ViaLine().hasTail(via)) return false;
  bool repaired = false;
  const auto& fields = ViaLine().fields;
  for (size_t i = ViaLine().tailFrom; i < fields.size(); ++i) {
    // Tail fields without an unset text have nothing to fill in and are passed over.
    if (!fields[i].unset) continue;
    std::visit(
        [&](auto member) {
          auto& value = via.*member;
          using Value = std::remove_reference_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, std::string>) {
            if (!value.empty()) return;
            value = fields[i].unset;
          } else {
            if (value != 0) return;
            // A zero number takes the unset text parsed as a number and converted to the member's
            // type; a non-zero value is kept.
            value = static_cast<Value>(StrToFloatInf(fields[i].unset));
          }
          // Reached only when a value was filled in, so the result tells whether the via changed
          // at all.
          repaired = true;
        },
        fields[i].member);
  }
  return repaired;
}

void RepairViaTails(Tstak& stak) {
  for (auto& via : stak.ViaList) RepairViaTail(*via);
}

const LayerNameIndex::Entries* LayerNameIndex::Find(const Tstak& stak,
                                                    const std::string& layerName) {
  // Entries appended since the last call are indexed by position, each exactly once, so a whole
  // read costs one pass over the lists. The stored positions stay valid only while entries are
  // appended, not removed or reordered.
  for (; metalsSeen_ < stak.MetalList.size(); ++metalsSeen_) {
    byName_[stak.MetalList[metalsSeen_]->LayerName].metals.push_back(metalsSeen_);
  }
  for (; viasSeen_ < stak.ViaList.size(); ++viasSeen_) {
    byName_[stak.ViaList[viasSeen_]->LayerName].vias.push_back(viasSeen_);
  }
  // A layer name that no metal or via has gives nullptr.
  const auto it = byName_.find(layerName);
  return it == byName_.end() ? nullptr : &it->second;
}

void Tstak::ParseStakString(std::string_view line, LayerNameIndex* index) {
  // Reused by every line of a read.
  thread_local LineFields fields;
  try {
    SplitFields(line, fields);
    // A quoted keyword is no keyword.
    if (fields.empty() || fields[0].quoted) return;
    // Entry keywords match in any case because the keyword is upper-cased first; mapping lines are
    // looked up with the text as written, so only capitals match.
    const std::string keyword = UpperStr(fields[0].text);
    if (keyword == DielLine().keyword) {
      DielectricList.push_back(ReadEntry(DielLine(), fields));
    } else if (keyword == MetalLine().keyword) {
      MetalList.push_back(ReadEntry(MetalLine(), fields));
    } else if (keyword == MaterialLine().keyword) {
      MetalList.push_back(ReadEntry(MaterialLine(), fields));
    } else if (keyword == ViaLine().keyword) {
      ViaList.push_back(ReadEntry(ViaLine(), fields));
    } else if (keyword == VMaterialLine().keyword) {
      ViaList.push_back(ReadEntry(VMaterialLine(), fields));
    } else if (MappingLineOf(fields[0].text)) {
      // A mapping reaches only the entries already read, so mapping lines must follow their
      // entries, as BuildStakText writes them.
      AddMapping(line, index);
    }
  } catch (const std::exception&) {
    // A line that cannot be handled is dropped; reading goes on.
  }
}

std::string MappingLayerName(std::string_view line) {
  return GetField(2, line, true);
}

void Tstak::AddMapping(std::string_view line, LayerNameIndex* index) {
  // The kind is looked up again from the line's first field; a keyword that names no mapping line
  // does nothing.
  const MappingLine* kind = MappingLineOf(GetField(1, line, true));
  if (!kind) return;
  // A quoted mapping (one with blanks) comes back without its quotes.
  const std::string mapping = GetField(3, line, false);
  // Without a shared index, a fresh one is built for this line alone by scanning every metal and
  // via.
  LayerNameIndex own;
  const LayerNameIndex::Entries* entries =
      (index ? index : &own)->Find(*this, MappingLayerName(line));
  if (!entries) return;
  // Every metal and via with that layer name gets the mapping, replacing any set by an earlier
  // line of the same kind.
  for (size_t i : entries->metals) (*MetalList[i]).*kind->metal = mapping;
  for (size_t i : entries->vias) (*ViaList[i]).*kind->via = mapping;
}

void BuildStakText(const Tstak& stak, TextLines& lines) {
  lines.clear();
  // Entry lines come first and mapping lines after, the order ParseStakString needs to find each
  // mapping's entries.
  for (const auto& d : stak.DielectricList) lines.append(d->GetAsString());
  for (const auto& m : stak.MetalList) lines.append(m->GetAsString());
  for (const auto& v : stak.ViaList) lines.append(v->GetAsString());
  // All GDSLAYER lines, metals then vias, are written before all DXFLAYER lines.
  for (const MappingLine& kind : MappingLines()) {
    auto add = [&](const auto& entry, const std::string& mapping) {
      // Without a level the entry's line leaves out its layer name, so a mapping line
      // would land on another entry of that name on reading.
      if (mapping.empty() || !entry.IsPlaced()) return;
      std::string line(kind.keyword);
      line += ' ';
      AppendBare(line, entry.LayerName);
      lines.append(line + " " + MappingText(mapping));
    };
    for (const auto& m : stak.MetalList) add(*m, (*m).*kind.metal);
    for (const auto& v : stak.ViaList) add(*v, (*v).*kind.via);
  }
  CleanOutputLines(lines);
}

TextLines BuildStakText(const Tstak& stak) {
  TextLines lines;
  BuildStakText(stak, lines);
  return lines;
}

void ReadStakText(Tstak& stak, const TextLines& lines) {
  LayerNameIndex index;
  // Lines are appended to whatever the stack-up already holds, and one index serves the whole
  // read.
  for (std::string_view line : lines) stak.ParseStakString(line, &index);
  // Names are cleaned only after every line has been read, mappings included, since mappings find
  // their entries by layer name.
  CleanEntryNames(stak, nullptr);
}

}  // namespace model
