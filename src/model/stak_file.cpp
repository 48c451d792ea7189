#include "model/stak_file.h"

#include <exception>

#include "model/stak_names.h"

namespace model {

namespace {

// Builds a line of fields joined by one blank.
class LineWriter {
 public:
  explicit LineWriter(std::string_view keyword) : line_(keyword) {}
  LineWriter& bare(std::string_view text) {
    line_ += ' ';
    line_ += text;
    return *this;
  }
  LineWriter& quoted(std::string_view text) {
    line_ += " \"";
    line_ += text;
    line_ += '"';
    return *this;
  }
  LineWriter& number(double value) { return bare(FloatToGeneral(value)); }
  LineWriter& conductivity(double sigma) { return bare(SigmaToText(sigma)); }
  LineWriter& integer(int value) { return bare(std::to_string(value)); }
  // Lines with a tail end in one blank.
  std::string withTrailingBlank() { return line_ + ' '; }
  std::string str() { return line_; }

 private:
  std::string line_;
};

bool HasVolumeTail(const std::string& type) {
  return type == "Volume" || type == "Surface" || type == "Array";
}

bool HasBlank(std::string_view text) {
  return text.find_first_of(" \t") != std::string_view::npos;
}

// A mapping may hold blanks (DXF layer names often do): quote it so it reads back whole.
std::string MappingText(const std::string& mapping) {
  return HasBlank(mapping) ? "\"" + mapping + "\"" : mapping;
}

// What a via's tail is written with: no pads and a full fill where they were never set.
std::string_view WrittenPads(const TVia& via) {
  return via.pads.empty() ? std::string_view("PadsOff") : std::string_view(via.pads);
}
double WrittenFillFactor(const TVia& via) {
  return via.fillfactor == 0 ? 100 : via.fillfactor;
}

}  // namespace

std::unique_ptr<TDielectric> TDielectric::CreateFromString(std::string_view line) {
  auto d = std::make_unique<TDielectric>();
  d->thickness = GetFloatField(2, line);
  d->erel = GetFloatField(3, line);
  d->mrel = GetFloatField(4, line);
  d->tane = GetFloatField(5, line);
  d->tanm = GetFloatField(6, line);
  d->sigma = GetFloatField(7, line);
  d->name = GetTextField(8, line);
  return d;
}

std::string TDielectric::GetAsString() const {
  return LineWriter("DIEL")
      .number(thickness)
      .number(erel)
      .number(mrel)
      .number(tane)
      .number(tanm)
      .number(sigma)
      .quoted(name)
      .str();
}

std::unique_ptr<TMetal> TMetal::CreateFromMETALString(std::string_view line) {
  auto m = std::make_unique<TMetal>();
  m->LayerName = GetTextField(2, line);
  m->growth = GetFloatField(3, line);
  m->Rdc = GetFloatField(4, line);
  m->Rrf = GetFloatField(5, line);
  m->Xdc = GetFloatField(6, line);
  m->Ls = GetFloatField(7, line);
  m->color = GetIntField(8, line);
  m->MetalName = GetTextField(9, line);
  m->SonLevel = GetTextField(10, line);
  m->SonMetalType = GetTextField(11, line);
  m->sigma = GetFloatField(12, line);
  m->thickness = GetFloatField(13, line);
  m->currentRatio = GetFloatField(14, line);
  m->numSheets = GetIntField(15, line);
  m->filltype = GetTextField(16, line);
  m->xmin = GetIntField(17, line);
  m->xmax = GetIntField(18, line);
  m->ymin = GetIntField(19, line);
  m->ymax = GetIntField(20, line);
  m->useEdgeMesh = GetTextField(21, line);
  m->crossSection = GetTextField(22, line);
  m->topRough = GetFloatField(23, line);
  m->botRough = GetFloatField(24, line);
  return m;
}

std::unique_ptr<TMetal> TMetal::CreateFromMATERIALString(std::string_view line) {
  auto m = std::make_unique<TMetal>();
  m->MetalName = GetTextField(2, line);
  m->Rdc = GetFloatField(3, line);
  m->Rrf = GetFloatField(4, line);
  m->Xdc = GetFloatField(5, line);
  m->Ls = GetFloatField(6, line);
  m->color = GetIntField(7, line);
  m->SonMetalType = GetTextField(8, line);
  m->sigma = GetFloatField(9, line);
  m->thickness = GetFloatField(10, line);
  m->currentRatio = GetFloatField(11, line);
  m->numSheets = GetIntField(12, line);
  m->crossSection = GetTextField(13, line);
  m->topRough = GetFloatField(14, line);
  m->botRough = GetFloatField(15, line);
  return m;
}

std::string TMetal::GetAsString() const {
  if (IsPlaced()) {
    LineWriter w("METAL");
    w.bare(LayerName).number(growth).number(Rdc).number(Rrf).number(Xdc).number(Ls);
    w.integer(color).quoted(MetalName).bare(SonLevel).quoted(SonMetalType);
    w.conductivity(sigma).number(thickness).number(currentRatio).integer(numSheets);
    w.quoted(filltype);
    if (crossSection.empty()) return w.str();
    w.integer(xmin).integer(xmax).integer(ymin).integer(ymax).quoted(useEdgeMesh);
    w.quoted(crossSection).number(topRough).number(botRough);
    return w.withTrailingBlank();
  }
  LineWriter w("MATERIAL");
  w.quoted(MetalName).number(Rdc).number(Rrf).number(Xdc).number(Ls).integer(color);
  w.quoted(SonMetalType).conductivity(sigma).number(thickness).number(currentRatio);
  w.integer(numSheets);
  if (crossSection.empty()) return w.str();
  w.quoted(crossSection).number(topRough).number(botRough);
  return w.withTrailingBlank();
}

std::unique_ptr<TVia> TVia::CreateFromVIAString(std::string_view line) {
  auto v = std::make_unique<TVia>();
  v->LayerName = GetTextField(2, line);
  v->growth = GetFloatField(3, line);
  v->Rdc = GetFloatField(4, line);
  v->Rrf = GetFloatField(5, line);
  v->Xdc = GetFloatField(6, line);
  v->Ls = GetFloatField(7, line);
  v->color = GetIntField(8, line);
  v->MetalName = GetTextField(9, line);
  v->SonLevel = GetTextField(10, line);
  v->SonToLevel = GetTextField(11, line);
  v->SonMetalType = GetTextField(12, line);
  v->sigma = GetFloatField(13, line);
  v->thickness = GetFloatField(14, line);
  v->currentRatio = GetFloatField(15, line);
  v->numSheets = GetIntField(16, line);
  v->filltype = GetTextField(17, line);
  v->pads = GetTextField(18, line);
  v->fillfactor = GetFloatField(19, line);
  if (v->fillfactor < 1e-8) v->fillfactor = 100;
  v->voltype = GetTextField(20, line);
  return v;
}

std::unique_ptr<TVia> TVia::CreateFromVMATERIALString(std::string_view line) {
  auto v = std::make_unique<TVia>();
  v->MetalName = GetTextField(2, line);
  v->Rdc = GetFloatField(3, line);
  v->Rrf = GetFloatField(4, line);
  v->Xdc = GetFloatField(5, line);
  v->color = GetIntField(6, line);
  v->SonMetalType = GetTextField(7, line);
  v->sigma = GetFloatField(8, line);
  v->thickness = GetFloatField(9, line);
  v->fillfactor = GetFloatField(10, line);
  v->voltype = GetTextField(11, line);
  return v;
}

std::string TVia::GetAsString() const {
  if (IsPlaced()) {
    LineWriter w("VIA");
    w.bare(LayerName).number(growth).number(Rdc).number(Rrf).number(Xdc).number(Ls);
    w.integer(color).quoted(MetalName).bare(SonLevel).bare(SonToLevel).quoted(SonMetalType);
    w.conductivity(sigma).number(thickness).number(currentRatio).integer(numSheets);
    w.quoted(filltype);
    if (!HasVolumeTail(SonMetalType)) return w.str();
    w.quoted(WrittenPads(*this)).number(WrittenFillFactor(*this)).quoted(voltype);
    return w.withTrailingBlank();
  }
  LineWriter w("VMATERIAL");
  w.quoted(MetalName).number(Rdc).number(Rrf).number(Xdc).integer(color);
  w.quoted(SonMetalType).conductivity(sigma).number(thickness).number(fillfactor);
  w.quoted(voltype);
  return w.withTrailingBlank();
}

const LayerNameIndex::Entries* LayerNameIndex::Find(const Tstak& stak,
                                                    const std::string& layerName) {
  for (; metalsSeen_ < stak.MetalList.size(); ++metalsSeen_) {
    byName_[stak.MetalList[metalsSeen_]->LayerName].metals.push_back(metalsSeen_);
  }
  for (; viasSeen_ < stak.ViaList.size(); ++viasSeen_) {
    byName_[stak.ViaList[viasSeen_]->LayerName].vias.push_back(viasSeen_);
  }
  const auto it = byName_.find(layerName);
  return it == byName_.end() ? nullptr : &it->second;
}

void Tstak::ParseStakString(std::string_view line, LayerNameIndex* index) {
  try {
    const std::string keyword = UpperStr(GetField(1, line, true));
    if (keyword == "DIEL") {
      DielectricList.push_back(TDielectric::CreateFromString(line));
    } else if (keyword == "METAL") {
      MetalList.push_back(TMetal::CreateFromMETALString(line));
    } else if (keyword == "MATERIAL") {
      MetalList.push_back(TMetal::CreateFromMATERIALString(line));
    } else if (keyword == "VIA") {
      ViaList.push_back(TVia::CreateFromVIAString(line));
    } else if (keyword == "VMATERIAL") {
      ViaList.push_back(TVia::CreateFromVMATERIALString(line));
    } else if (keyword == "GDSLAYER" || keyword == "DXFLAYER") {
      AddMappping(line, index);
    }
  } catch (const std::exception&) {
    // A line that cannot be handled is dropped; reading goes on.
  }
}

void Tstak::AddMappping(std::string_view line, LayerNameIndex* index) {
  const std::string keyword = GetField(1, line, true);
  const std::string layer = GetField(2, line, true);
  // A quoted mapping (one with blanks) comes back without its quotes.
  const std::string mapping = GetField(3, line, false);
  auto apply = [&](auto& entry) {
    if (keyword == "GDSLAYER") {
      entry.GDSLayer = mapping;
    } else if (keyword == "DXFLAYER") {
      entry.DXFLayer = mapping;
    }
  };
  LayerNameIndex own;
  const LayerNameIndex::Entries* entries = (index ? index : &own)->Find(*this, layer);
  if (!entries) return;
  for (size_t i : entries->metals) apply(*MetalList[i]);
  for (size_t i : entries->vias) apply(*ViaList[i]);
}

bool RepairViaTail(TVia& via) {
  if (!via.IsPlaced() || !HasVolumeTail(via.SonMetalType)) return false;
  const bool repair = via.pads.empty() || via.fillfactor == 0;
  if (via.pads.empty()) via.pads = WrittenPads(via);
  via.fillfactor = WrittenFillFactor(via);
  return repair;
}

void RepairViaTails(Tstak& stak) {
  for (auto& via : stak.ViaList) RepairViaTail(*via);
}

void BuildStakText(const Tstak& stak, TextLines& lines) {
  lines.clear();
  for (const auto& d : stak.DielectricList) lines.append(d->GetAsString());
  for (const auto& m : stak.MetalList) lines.append(m->GetAsString());
  for (const auto& v : stak.ViaList) lines.append(v->GetAsString());
  auto mappings = [&](std::string_view keyword, auto field) {
    auto add = [&](const auto& entry) {
      const std::string& mapping = field(entry);
      // Without a level the entry's line leaves out its layer name, so a mapping line
      // would land on another entry of that name on reading.
      if (mapping.empty() || !entry.IsPlaced()) return;
      lines.append(std::string(keyword) + " " + entry.LayerName + " " + MappingText(mapping));
    };
    for (const auto& m : stak.MetalList) add(*m);
    for (const auto& v : stak.ViaList) add(*v);
  };
  mappings("GDSLAYER", [](const auto& e) -> const std::string& { return e.GDSLayer; });
  mappings("DXFLAYER", [](const auto& e) -> const std::string& { return e.DXFLayer; });
  CleanOutputLines(lines);
}

TextLines BuildStakText(const Tstak& stak) {
  TextLines lines;
  BuildStakText(stak, lines);
  return lines;
}

void ReadStakText(Tstak& stak, const TextLines& lines) {
  LayerNameIndex index;
  for (std::string_view line : lines) stak.ParseStakString(line, &index);
  CleanEntryNames(stak, nullptr);
}

}  // namespace model
