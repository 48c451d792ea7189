// Names and layer mappings typed into the property dialogs, made safe for the native file.
#pragma once

#include <QString>
#include <string>

namespace ui {

// Blanks become "_"; so does a double quote, which would end the quoted field in the file.
std::string TypedName(const QString& text);
// A layer mapping keeps its blanks (the file quotes it then) but loses its double quotes.
std::string TypedMapping(const QString& text);

}  // namespace ui
