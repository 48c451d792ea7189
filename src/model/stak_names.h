// Names that every file format can carry: no control characters (bytes below 0x20, and 0x7F).
// One in a name would end a line of a line-based file, so that reading it back finds entries
// that were never written, or make a markup file unreadable.
#pragma once

#include <string>
#include <string_view>

#include "model/findings.h"
#include "model/stak.h"
#include "model/text_file.h"

namespace model {

// What a control character in a name is replaced by.
inline constexpr char kControlReplacement = '_';

bool IsControlCharacter(char c);
bool HasControlCharacters(std::string_view text);
// Replaces every control character by kControlReplacement; true when there was one.
bool ReplaceControlCharacters(std::string& text);

// Every reader calls this last: each text field of every entry is cleaned, and each field that
// changed is noted (report may be null) at its entry's line where the report knows it.
// Returns the number of fields changed.
size_t CleanEntryNames(Tstak& stak, LoadReport* report);

// The lines a writer built, cleaned before they go to a file: a line holding a control
// character (say a line end inside a name) has it replaced, so the file has exactly these
// lines. True when something was replaced.
bool CleanOutputLines(TextLines& lines);

// The note a writer gives when CleanOutputLines replaced something.
inline constexpr std::string_view kControlCharactersWrittenNote =
    "Names with control characters (line ends, tabs and the like) were written with \"_\" in "
    "their place.";

}  // namespace model
