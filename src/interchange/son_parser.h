// Line parsers of the Sonnet project reader: one line into one entry, and the placing of metal
// and via types on the levels their polygons use. The state of one read lives here, beside the
// stack-up it fills, not in the model.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/findings.h"
#include "model/stak.h"

namespace interchange {

// What the reader remembers while it walks one project.
struct SonImportState {
  int son_metal_index = -1;     // last metal-type line read; the first one gets 0
  double sonScaleFactor = 1.0;  // micrometres per length unit of the project
};

// A metal-type line (name field 2, type field 4 as text) describes a via when its name says so
// or its type is a via type.
bool IsViaLine(std::string_view name, std::string_view type);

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

// The metals and vias of a stack-up by Sonnet index and level, for a read that places many
// polygons: each placing is a few hashed look-ups instead of a walk over every entry. Entries
// are indexed as they are appended to the lists; only MapMetal and MapVia may change an
// entry's index or levels while it is in use.
class SonPlacementIndex {
 public:
  // Brings the index up to the lists' ends.
  void Update(const model::Tstak& stak);
  // Position of the first (or last) metal, or the first via, of a Sonnet index; -1 for none.
  long long FirstMetal(int SonIndex) const;
  long long LastMetal(int SonIndex) const;
  long long FirstVia(int SonIndex) const;
  bool MetalPlaced(int SonIndex, std::string_view SonLevel);
  bool ViaPlaced(int SonIndex, std::string_view SonLevel, std::string_view SonToLevel);
  void AddMetalPlace(int SonIndex, std::string_view SonLevel);
  void AddViaPlace(int SonIndex, std::string_view SonLevel, std::string_view SonToLevel);

 private:
  const std::string& Key(int SonIndex, std::string_view a, std::string_view b = {});
  size_t metalsSeen_ = 0;
  size_t viasSeen_ = 0;
  std::unordered_map<int, std::pair<size_t, size_t>> metals_;  // first and last position
  std::unordered_map<int, size_t> vias_;                       // first position
  std::unordered_set<std::string> metalPlaces_, viaPlaces_;
  std::string key_;
};

// Places a Sonnet metal type on a level, adding a copy for every further level. A read of many
// polygons gives the index it keeps.
void MapMetal(model::Tstak& stak, int SonIndex, std::string_view SonLevel,
              SonPlacementIndex* index = nullptr);
// Places a Sonnet via type (or a planar type used by a via polygon) between two levels.
void MapVia(model::Tstak& stak, int SonIndex, std::string_view SonLevel,
            std::string_view SonToLevel, SonPlacementIndex* index = nullptr);

}  // namespace interchange
