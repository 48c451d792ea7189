// Every file format the program reads or writes, in one table: its name, extensions, reader and
// writer, and its entries in the editor's Open, Import and Export dialogs. The editor's filter
// lists, the command-line tool's formats and the choice of a reader by file name all come from
// here, so a new format is one entry of the table.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/write_son.h"
#include "model/document.h"
#include "model/findings.h"
#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

struct Format;

// What a read leaves beside the stack-up.
struct ReadResult {
  const Format* format = nullptr;  // the format that read the file (set by LoadStackupFile)
  // The file's lines, for the document's text views; left empty when the caller did not ask
  // for them. Filled before the walk, so a reader that fails half way still leaves them.
  model::TextLines text;
  model::TextEncoding encoding = model::TextEncoding::Windows1252;
  std::string message;  // note for the user; empty when there is nothing to tell
  // What the reader skipped or defaulted, and the line of each entry, where it tells.
  model::LoadReport report;
  // Set false before the read when the notes are not wanted (a conversion): the readers then
  // leave report empty and save the time.
  bool wantReport = true;
};

struct WriteOptions {
  int sonVersion = 13;  // 12 writes a 12.52 project, anything else 13.52
  SonCellSettings cells;
  // Encoding of the native file last read; a native file is written back in it.
  model::TextEncoding nativeEncoding = model::TextEncoding::Windows1252;
  // The stack-up's file, which a page names in its title (without the folders).
  std::string shownPath;
  // EM stack-up XML: every metal with a thickness as a conductor (see EmXmlOptions).
  bool thickMetals = false;
};

// What a writer built, before it goes to the file.
struct WriteResult {
  model::TextLines lines;
  model::TextEncoding encoding = model::TextEncoding::Windows1252;
  // XML files declare UTF-8 themselves: written as UTF-8 without a mark, lines ended by LF.
  bool xmlText = false;
  // Written like XML, UTF-8 without a mark and lines ended by LF, but no XML (a KiCad board).
  bool lfLines = false;
  std::string message;  // note for the user (entries left out); empty when there is none
  std::string path;     // the file written, where the caller's name gained an extension
};

// A writer that has nothing to write for this stack-up (say no GDSII mapping at all); the
// message tells the user why, and no file is written.
class ExportRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FileDialog { Open, Import, Export };

// One entry of a file dialog's filter list.
struct DialogEntry {
  FileDialog dialog;
  int position;            // order in that dialog's list
  std::string_view label;  // the filter's text, exactly as shown
  int variant = 0;         // the Sonnet version of an export entry
};

// Reads the file at `path` into `stak`; keepText asks for the file's lines in result.text.
// Throws model::FileError (ImportError for a malformed file, naming file and line).
using ReadFunction = void (*)(const std::string& path, model::Tstak& stak, ReadResult& result,
                              bool keepText);
// Builds the file's lines. Throws ExportRefused when the stack-up has nothing this format can
// carry.
// Writers read the stack-up as it is and never change it.
using WriteFunction = void (*)(const model::Tstak& stak, const WriteOptions& options,
                               WriteResult& result);

struct Format {
  std::string_view id;  // short name for code: "stak", "son", ...
  std::string_view name;
  // Extensions with their dot, in small letters; the first is given to an exported file.
  std::vector<std::string_view> extensions;
  bool native = false;  // the document's own file: its text is the "Material File"
  ReadFunction read = nullptr;
  WriteFunction write = nullptr;
  bool showAfterExport = false;  // the editor opens the written file (the HTML summary)
  std::vector<DialogEntry> dialogEntries;
};

// The table; its order is the order in which ChooseReader looks for the extensions.
const std::vector<Format>& Formats();
// The format with this id; throws std::out_of_range for an unknown id.
const Format& FormatById(std::string_view id);

// The one rule that picks a format by file name: the extension of the last path component
// (from its last dot), letter case ignored, never a part of the folder names or of the name
// before that dot. So "coupler.stakeholder.son" is a Sonnet project, "LAYOUT.STAK" is native
// and "layout.stak.bak" is read by none. nullptr when no readable (writable) format has it.
const Format* ChooseReader(std::string_view fileName);
const Format* ChooseWriter(std::string_view path);
// Whether the path's own extension is `extension` (".stak"), by the same rule.
bool HasExtension(std::string_view path, std::string_view extension);

// Reads the file at `path` with the format's reader, as format.read does. A file that yields no
// entry at all although it holds more than blanks is no stack-up of this format (text of
// another kind, a binary file, UTF-16 without its mark): throws model::FileError saying so,
// after the read has left its text in result. Running out of memory is a FileError naming
// the file.
void ReadStackupFile(const Format& format, const std::string& path, model::Tstak& stak,
                     ReadResult& result, bool keepText);

// No format reads a file of this name.
class NoReader : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one load of a stack-up file, for the editor and the command-line tool: chooses the reader
// by the file's name, reads the file into `stak` as ReadStackupFile does and brings the
// stack-up's derived data up to date; result.format is the format that read it. Throws NoReader
// before anything is read, else what ReadStackupFile throws, after leaving what was read in
// `stak` and `result`.
void LoadStackupFile(const std::string& path, model::Tstak& stak, ReadResult& result,
                     bool keepText);

// The document's reader of a file (see model::Document::Load): LoadStackupFile with the file's
// text, encoding and notes handed to the document, also when the read fails half way; the
// document derives the stack-up's data itself. `result` keeps the format and the reader's
// message for the caller.
model::FileReader DocumentReader(const std::string& path, ReadResult& result);
// What a document opens files with: every readable format, chosen by the name; a name no reader
// takes opens empty (LoadedFile::known false).
model::PathReader DocumentOpener();

struct DialogChoice {
  const Format* format;
  std::string_view label;
  int variant;
};
// The entries of a dialog's filter list in order, and the list as "label|*.ext|label|*.ext"
// (the open dialog's list starts with "All supported files").
std::vector<DialogChoice> DialogChoices(FileDialog dialog);
std::string DialogFilter(FileDialog dialog);

// What an export dialog's answer writes. A typed extension that an entry of the export list
// writes chooses that entry (the selected one when it writes it too); a name without one takes
// the selected entry's; any other extension is refused, naming those that can be exported.
struct ExportChoice {
  int entry = 0;      // position in DialogChoices(FileDialog::Export), from 1; 0 when refused
  std::string path;   // the file to write
  std::string error;  // why the name was refused
};
ExportChoice ChooseExport(const std::string& typedPath, int selectedEntry);

// ".stak, .slm, .son" for messages and help texts: the extensions that can be read (or written).
std::string ReadableExtensions();
std::string WritableExtensions();

// Builds the file's lines with the format's writer. A control character that reached a name
// (a line end, say) is replaced in the lines, so the file reads back as exactly the entries
// written; the note then says so. Throws ExportRefused like the writer.
void BuildOutput(const Format& format, const model::Tstak& stak, const WriteOptions& options,
                 WriteResult& result);

// Writes what a writer built atomically at `path`, exactly as given; sets the encoding used.
void WriteResultFile(const std::string& path, WriteResult& result);

// Builds the file's lines with the format's writer and writes them atomically at `path`,
// exactly as given. Returns what was written (its lines and the note for the user).
WriteResult WriteStackupFile(const Format& format, const model::Tstak& stak,
                             const std::string& path, const WriteOptions& options);

}  // namespace interchange
