// Line parsers of the substrate reader: one line into one entry, then the heights of the file
// turned into levels.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/findings.h"
#include "model/stak.h"

namespace interchange {

// A substrate layer line (Entry = model::TDielectric); an open (free-space) layer gets
// FreeSpaceHeight.
template <class Entry>
std::unique_ptr<Entry> CreateFromSLMString(std::string_view line, double FreeSpaceHeight);
// A metal or via layer line (Entry = model::TMetal or model::TVia); its height stays in slm_zpos.
template <class Entry>
std::unique_ptr<Entry> CreateFromSLMString(std::string_view line);

template <>
std::unique_ptr<model::TDielectric> CreateFromSLMString<model::TDielectric>(std::string_view line,
                                                                            double FreeSpaceHeight);
template <>
std::unique_ptr<model::TMetal> CreateFromSLMString<model::TMetal>(std::string_view line);
template <>
std::unique_ptr<model::TVia> CreateFromSLMString<model::TVia>(std::string_view line);

// One substrate line: a layer, metal or via; other and failing lines are dropped.
void ParseSLMString(model::Tstak& stak, std::string_view line);

// Notes, at the 1-based line lineNo, what ParseSLMString skipped or defaulted in `line`:
// numbers missing or not numbers, kinds, directions and units that are not known, assumed
// values, lines that add nothing. `added` tells whether the line added an entry;
// freeSpaceHeight is the thickness an open layer got.
void NoteSLMString(std::string_view line, int lineNo, bool added, double freeSpaceHeight,
                   model::LoadReport& report);

// Turns substrate heights into levels, applies the thin- and thick-metal rules; errors
// receives the note for the user (empty when there is nothing to tell). When report is given,
// its lines must hold the line of each entry; an inserted layer gets its metal's line, and
// what was changed or left without level is noted at the entry's line.
void SetMomentumLayers(model::Tstak& stak, std::string& errors,
                       model::LoadReport* report = nullptr);

}  // namespace interchange
