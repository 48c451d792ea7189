// Applying a stack-up to an existing Sonnet project: the box layers and the metal types take
// the stack-up's values, and every other byte of the project stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interchange/apply_report.h"
#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

// A stack-up that does not fit the project it is applied to (its levels do not correspond);
// the message names the file and both level counts.
class ApplyError : public model::FileError {
 public:
  ApplyError(const std::string& fileName, const std::string& what);

  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// Applies `stak` to the project whose file bytes are `sonText` and returns the new bytes with
// what changed and what was kept; nothing is written. Byte-order mark, encoding and line ends
// are the file's own (Windows-1252 without a mark, as the reader takes it).
//
// Levels: the project's levels are the stack-up's, or with `levelMap` (pairs of stack-up
// level A and project level B, all with the same difference A - B) the consecutive stack-up
// levels from that difference on; box layer j is then stack-up layer j + A - B. Anything else
// throws ApplyError. A project the reader cannot walk throws ImportError.
//
// Box layers: thickness, permittivity, permeability, the two loss tangents, conductivity and
// name are set in place; the layer's other fields stay. A thickness given by a variable is kept.
//
// Metal types (the MET lines the reader counts): each is matched by name to a metal or via of
// the stack-up (one of its own kind first) and its values are set in place; a changed type
// gets the exporter's line after the name and pattern. A type the stack-up lacks is kept. The
// reader's copies of a type on further levels ("Copper_1") are checked against their type, not
// added. Other stack-up metals and vias are added after the last type, so every index the
// polygons use stays valid. Polygons, ports, variables and every other line are not touched.
//
// A project the exporter wrote from the same stack-up comes back byte for byte, but for a
// thick metal's sheet count: the exporter always writes 2, the stack-up's count is applied.
ApplyOutcome ApplyToSonProject(const model::Tstak& stak, std::string_view sonText,
                               const std::string& fileName,
                               const std::vector<std::pair<int, int>>& levelMap = {});

}  // namespace interchange
