// Reading the stack-up of a Sonnet project: the box layers, the metal types and, from the
// polygons, the levels each metal and via type is used on.
#pragma once

#include <string>
#include <string_view>

#include "model/findings.h"
#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

// Walks the project's lines once and appends what it finds to `stak`. Returns the note for
// the user. Throws ImportError (naming fileName and the line) for a malformed count or index
// and for a polygon record cut off by the end of the file; what was read so far stays.
// When report is given, it receives what was skipped or defaulted and the line each new entry
// came from (a copy placed by a polygon: the polygon's line); the stack-up read is the same.
std::string ImportSon(model::Tstak& stak, const model::TextLines& lines,
                      const std::string& fileName, model::LoadReport* report = nullptr);
// The same for UTF-8 text whose lines end in CR, LF or CR LF, read in place.
std::string ImportSon(model::Tstak& stak, std::string_view text, const std::string& fileName,
                      model::LoadReport* report = nullptr);
// The same for the project at `path`, read front to back through a small buffer: its text is
// never held whole (a file with a byte-order mark is read whole). `encoding` receives the
// file's; `piece` is the bytes read at a time (0: the usual size). Throws model::FileError
// when the file cannot be read.
std::string ImportSonFile(model::Tstak& stak, const std::string& path, model::LoadReport* report,
                          model::TextEncoding& encoding, size_t piece = 0);

// The same for a reader that also keeps the file's text: `file` receives it (and its encoding)
// as model::ReadTextFile gives it, also when the import fails. A file of ASCII bytes is read
// once, into the buffer its text is kept in, and walked there as it is read; another is read
// again whole.
std::string ImportSonFileKeepingText(model::Tstak& stak, const std::string& path,
                                     model::LoadReport* report, model::TextFile& file,
                                     size_t piece = 0);

// The polygons a Sonnet project's text holds (the sum of its NUM lines): what writing a
// stack-up over the project would lose.
long long SonPolygonCount(std::string_view text);
// The same for the file at path; 0 when it cannot be read.
long long SonPolygonCountOfFile(const std::string& path);

// Gives every placed metal and via without a layer name one of its own, made from its name
// (blanks and quotes become "_", a repeated name gets "_2", "_3", ...), so that a native file
// keeps it on its level. Returns how many were named.
int NameUnnamedPlacedEntries(model::Tstak& stak);

}  // namespace interchange
