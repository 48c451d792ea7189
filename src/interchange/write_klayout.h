// Writing the KLayout files of a stack-up: the layer properties (.lyp) that show its layout
// layers in the entries' colours and fill patterns, and the 2.5D stack script (.lyd25) that
// raises each layer to its physical z.
#pragma once

#include <string>

#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

// One entry per metal and via with a GDSII mapping ("layer/datatype@1"), named after its
// layout layer; entries of the same name and source are listed once. Frame and fill take the
// ink of the entry's colour index, and its fill pattern becomes a custom dither pattern.
// Returns the note naming the entries left out; empty when there is none.
std::string WriteLyp(const model::Tstak& stak, model::TextLines& lines);

// A KLayout 2.5D script: one z(input(layer, datatype), zstart:, height:, name:, color:) per
// placed metal and via with a GDSII mapping, from the physical z. Returns the note naming the
// entries left out; empty when there is none.
std::string WriteLyd25(const model::Tstak& stak, model::TextLines& lines);

}  // namespace interchange
