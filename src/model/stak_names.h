// Names that every file format can carry: no control characters (bytes below 0x20, and 0x7F).
// One in a name would end a line of a line-based file, so that reading it back finds entries
// that were never written, or make a markup file unreadable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// What a `"` in a field written between quotes becomes, and what a blank or a `"` in a field
// written bare (a layer name, a level) becomes: either would end the field and shift the rest.
inline constexpr char kQuoteReplacement = '\'';
inline constexpr char kBareReplacement = '_';

// The text as a field between double quotes holds it.
std::string QuotedFieldText(std::string_view text);
// The text as a field without quotes holds it.
std::string BareFieldText(std::string_view text);

// Every reader calls this last: each text field of every entry is cleaned (control characters,
// malformed UTF-8, and what its native field cannot hold: a `"` in a quoted field, a blank or a
// `"` in a bare one), and each field that changed is noted (report may be null) at its entry's
// line where the report knows it. Returns the number of fields changed.
size_t CleanEntryNames(Tstak& stak, LoadReport* report);

// True when a name holds what CleanEntryNames would clean, as an edit can leave it; the
// line-based writers then write it cleaned and say so (kUncleanNamesWrittenNote).
bool HoldsUncleanNames(const Tstak& stak);

inline constexpr std::string_view kUncleanNamesWrittenNote =
    "Names holding what the file cannot carry (a double quote, a blank in a layer name or "
    "level, bytes that spell no character) were written cleaned: a quote as ', a blank or "
    "quote in a layer name or level as _.";

// Notes each line (from 1) where a reader read bytes that spell no character as U+FFFD; a
// long list ends in one note counting the rest. report may be null.
void NoteReplacedBytes(LoadReport* report, const std::vector<int>& lines);
// A UTF-8 text as a reader takes it: the text itself when it is all UTF-8, else a copy in
// `repaired` with U+FFFD for each malformed sequence, noted by NoteReplacedBytes.
std::string_view ReadableUtf8(std::string_view text, std::string& repaired, LoadReport* report);

// The lines a writer built, cleaned before they go to a file: a line holding a control
// character (say a line end inside a name) has it replaced, and malformed UTF-8 becomes U+FFFD,
// so the file has exactly these lines. True when something was replaced.
bool CleanOutputLines(TextLines& lines);

// The note a writer gives when CleanOutputLines replaced something.
inline constexpr std::string_view kControlCharactersWrittenNote =
    "Names with control characters (line ends, tabs and the like) were written with \"_\" in "
    "their place, and bytes that spell no character as U+FFFD.";

}  // namespace model
