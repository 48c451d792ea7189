// Line parsers of the Sonnet project reader: one line into one entry, and the placing of metal
// and via types on the levels their polygons use. The state of one read lives here, beside the
// stack-up it fills, not in the model.
#pragma once

#include <memory>
#include <string_view>

#include "model/findings.h"
#include "model/stak.h"

namespace interchange {

// What the reader remembers while it walks one project.
struct SonImportState {
  int son_metal_index = -1;     // last metal-type line read; the first one gets 0
  double sonScaleFactor = 1.0;  // micrometres per length unit of the project
};

// "DIEL" followed by a box layer line (Entry = model::TDielectric); lengths times
// sonScaleFactor give micrometres.
template <class Entry>
std::unique_ptr<Entry> CreateFromSONString(std::string_view line, double sonScaleFactor);
// A metal-type line read as a planar metal or a via (Entry = model::TMetal or model::TVia)
// with Sonnet index theIndex.
template <class Entry>
std::unique_ptr<Entry> CreateFromSONString(std::string_view line, int theIndex,
                                           double sonScaleFactor);

template <>
std::unique_ptr<model::TDielectric> CreateFromSONString<model::TDielectric>(std::string_view line,
                                                                            double sonScaleFactor);
template <>
std::unique_ptr<model::TMetal> CreateFromSONString<model::TMetal>(std::string_view line,
                                                                  int theIndex,
                                                                  double sonScaleFactor);
template <>
std::unique_ptr<model::TVia> CreateFromSONString<model::TVia>(std::string_view line, int theIndex,
                                                              double sonScaleFactor);

// One Sonnet line: a metal-type line, "DIEL" and a box layer line, or the length unit. A line
// that cannot be read adds nothing.
void ParseSONString(model::Tstak& stak, SonImportState& state, std::string_view line);

// What the notes of one read remember from line to line.
struct SonNoteState {
  bool unitGiven = false;         // a length-unit line was read
  bool assumedUnitNoted = false;  // a length was read before it, and noted
};

// Notes, at the 1-based line lineNo, what ParseSONString skips or defaults in `line` (a line
// as ParseSONString gets it, or a box cover line "TMET"/"BMET"): a number that is missing or
// is not one, a metal type or length unit that is not known, values a type cannot carry, a
// length read before any length unit, and a lossy box cover, which a stack-up cannot hold.
void NoteSONString(SonNoteState& state, std::string_view line, int lineNo,
                   model::LoadReport& report);

// Places a Sonnet metal type on a level, adding a copy for every further level.
void MapMetal(model::Tstak& stak, int SonIndex, std::string_view SonLevel);
// Places a Sonnet via type (or a planar type used by a via polygon) between two levels.
void MapVia(model::Tstak& stak, int SonIndex, std::string_view SonLevel,
            std::string_view SonToLevel);

}  // namespace interchange
