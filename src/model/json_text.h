// The JSON texts of the command line and the line calculator: documents built as nlohmann JSON
// values (members in the order they were added), laid out for people who read them too.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace model {

using Json = nlohmann::ordered_json;

// The document and a line end. The members of its outer object or the items of its outer
// array stand one a line behind `indent`; what is inside them stays on that line, with ", "
// and ": " between, except that an object there which holds objects itself puts each member
// after its first on a line of its own behind two indents. Numbers are in the one number form of
// the files (FloatToGeneral: "0.5", "1000000000", "4.4E-7"), not finite ones null. Texts are
// escaped by the library, a byte that spells no UTF-8 character as U+FFFD, so the text is always
// valid JSON.
std::string JsonLines(const Json& document, std::string_view indent);

}  // namespace model
