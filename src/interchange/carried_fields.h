// What each readable format can carry, so a comparison leaves out what one side cannot know.
#pragma once

#include <string_view>

#include "model/stak_diff.h"

namespace interchange {

// By format id ("stak", "son", "slm", "kicad", "xml"); an unknown id carries everything.
model::CarriedFields CarriedFieldsOf(std::string_view formatId);

}  // namespace interchange
