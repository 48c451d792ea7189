// The one-page HTML summary of a stack-up: levels beside the dielectric table, then the metal
// and via tables with their mappings.
#pragma once

#include <string>
#include <string_view>

#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

// The page holds "µm" and any character of the names: UTF-8 with a mark, which the page
// declares as well.
inline constexpr model::TextEncoding kHtmlFileEncoding = model::TextEncoding::Utf8Bom;

// fileName is the stack-up's file: its name without the folders is shown in the title and
// heading.
void WriteHTML(const model::Tstak& stak, model::TextLines& lines, const std::string& fileName);

// The text with &, <, > and " replaced by their entities.
std::string HtmlEscape(std::string_view text);

}  // namespace interchange
