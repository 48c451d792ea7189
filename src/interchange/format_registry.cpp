/*
 * Holds the table of stack-up file formats, built once on first use: each has an id, extensions,
 * an optional reader and writer, and its places in the Open, Import and Export dialogs. Readers
 * fill a Tstak and a ReadResult, and ReadStackupFile wraps them with the memory and nothing-read
 * checks that LoadStackupFile, DocumentReader and DocumentOpener build on. Writers fill a
 * WriteResult, which BuildOutput cleans and WriteResultFile writes. Dialog choices, filters and
 * export choices all come from the same table, ordered by each entry's position.
 */
#include "interchange/format_registry.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <system_error>

#include "interchange/apply_kicad.h"
#include "interchange/import_emxml.h"
#include "interchange/import_kicad.h"
#include "interchange/import_slm.h"
#include "interchange/import_son.h"
#include "interchange/write_emxml.h"
#include "interchange/write_html.h"
#include "interchange/write_klayout.h"
#include "interchange/write_son.h"
#include "model/stak_file.h"
#include "model/stak_names.h"
#include "model/stak_read_notes.h"

namespace interchange {

namespace {

// ---- Readers ----

model::LoadReport* Report(ReadResult& result) {
  // A null report tells the importers to collect no notes; ReadStak tests wantReport directly
  // instead.
  return result.wantReport ? &result.report : nullptr;
}

void ReadStak(const std::string& path, model::Tstak& stak, ReadResult& result, bool keepText) {
  model::TextFile file = model::ReadTextFile(path);
  result.encoding = file.encoding;
  if (result.wantReport) {
    model::NoteReplacedBytes(&result.report, file.replacedLines);
    model::ReadStakText(stak, file.lines, result.report);
  } else {
    model::ReadStakText(stak, file.lines);
  }
  // The lines are moved only after parsing, since ReadStakText reads them.
  if (keepText) result.text = std::move(file.lines);
}

void ReadSlm(const std::string& path, model::Tstak& stak, ReadResult& result, bool keepText) {
  model::TextFile file = model::ReadTextFile(path);
  result.encoding = file.encoding;
  if (keepText) result.text = std::move(file.lines);
  model::NoteReplacedBytes(Report(result), file.replacedLines);
  // When text is kept, file.lines has already been moved from, so the importer reads result.text.
  result.message = ImportSlm(stak, keepText ? result.text : file.lines, Report(result));
}

// The project is walked as it is read, through a small buffer, or when its text is kept, in the
// buffer that keeps it. It is read, not mapped, so a file shortened by another program
// meanwhile cannot do harm.
void ReadSon(const std::string& path, model::Tstak& stak, ReadResult& result, bool keepText) {
  if (!keepText) {
    result.message = ImportSonFile(stak, path, Report(result), result.encoding);
    return;
  }
  model::TextFile file;
  try {
    result.message = ImportSonFileKeepingText(stak, path, Report(result), file);
  } catch (...) {
    result.encoding = file.encoding;
    result.text = std::move(file.lines);
    throw;
  }
  result.encoding = file.encoding;
  result.text = std::move(file.lines);
}

// XML is UTF-8 unless a byte-order mark says UTF-16.
void ReadEmXml(const std::string& path, model::Tstak& stak, ReadResult& result, bool keepText) {
  std::string text = model::ReadFileBytes(path);
  // FF FE and FE FF are the UTF-16 byte-order marks of either byte order; without one the bytes go
  // to the importer undecoded and result.encoding is not touched here.
  const bool utf16 = text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                          (text[0] == '\xFE' && text[1] == '\xFF'));
  if (utf16) {
    std::vector<int> replaced;
    text = model::DecodeText(text, result.encoding, &replaced);
    model::NoteReplacedBytes(Report(result), replaced);
  }
  // The kept text is the decoded one, so it matches what the importer read.
  if (keepText) result.text = model::TextLines::FromText(text);
  result.message = ImportEmXml(stak, text, path, Report(result));
}

void ReadKicad(const std::string& path, model::Tstak& stak, ReadResult& result, bool keepText) {
  // KiCad files are taken as raw bytes; no encoding or message is set here.
  const std::string bytes = model::ReadFileBytes(path);
  if (keepText) result.text = model::TextLines::FromText(bytes);
  ImportKicad(stak, bytes, path, Report(result));
}

// ---- Writers ----

// The line-based writers clean what a name cannot hold as they write it; the note says so.
void NoteUncleanNames(const model::Tstak& stak, WriteResult& result) {
  if (!model::HoldsUncleanNames(stak)) return;
  if (!result.message.empty()) result.message += "\r\n";
  result.message += model::kUncleanNamesWrittenNote;
}

void WriteStak(const model::Tstak& stak, const WriteOptions& options, WriteResult& result) {
  model::BuildStakText(stak, result.lines);
  NoteUncleanNames(stak, result);
  // The native file keeps the encoding given in the options, which ExportDocument takes from the
  // document.
  result.encoding = options.nativeEncoding;
}

void WriteSonProject(const model::Tstak& stak, const WriteOptions& options, WriteResult& result) {
  result.message = WriteSon(stak, result.lines, options.sonVersion, options.cells);
  // What the project cannot carry follows the writer's own note, with a CRLF between them only
  // when that note is not empty.
  if (const std::string lost = SonNotCarried(stak); !lost.empty()) {
    result.message += (result.message.empty() ? "" : "\r\n") + lost;
  }
  NoteUncleanNames(stak, result);
  result.encoding = kSonFileEncoding;
}

void WriteGdsMap(const model::Tstak& stak, const WriteOptions&, WriteResult& result) {
  // Refused before anything is built, so result.lines stays empty; the DXF and KLayout writers
  // refuse the same way.
  if (!stak.ExistGDSMappings()) throw ExportRefused(std::string(kNoGdsMappingsMessage));
  WriteLay(stak, result.lines);
  NoteUncleanNames(stak, result);
  result.encoding = kSonFileEncoding;
}

void WriteDxfMap(const model::Tstak& stak, const WriteOptions&, WriteResult& result) {
  if (!stak.ExistDXFMappings()) throw ExportRefused(std::string(kNoDxfMappingsMessage));
  WriteLyr(stak, result.lines);
  NoteUncleanNames(stak, result);
  result.encoding = kSonFileEncoding;
}

void WriteSummary(const model::Tstak& stak, const WriteOptions& options, WriteResult& result) {
  // ExportDocument sets shownPath to the document's file, or to the export's name for a document
  // without one.
  WriteHTML(stak, result.lines, options.shownPath);
  result.encoding = kHtmlFileEncoding;
}

void WriteEmXmlFile(const model::Tstak& stak, const WriteOptions& options, WriteResult& result) {
  // xmlText makes WriteResultFile write the lines as bytes with LF between them, ignoring
  // result.encoding, which is left unset.
  result.message = WriteEmXml(stak, result.lines, {options.thickMetals});
  result.xmlText = true;
}

void WriteLypFile(const model::Tstak& stak, const WriteOptions&, WriteResult& result) {
  if (!stak.ExistGDSMappings()) throw ExportRefused(std::string(kNoGdsMappingsMessage));
  result.message = WriteLyp(stak, result.lines);
  result.xmlText = true;
}

void WriteLyd25File(const model::Tstak& stak, const WriteOptions&, WriteResult& result) {
  if (!stak.ExistGDSMappings()) throw ExportRefused(std::string(kNoGdsMappingsMessage));
  result.message = WriteLyd25(stak, result.lines);
  result.xmlText = true;
}

// A board of KiCad 6 holding the stack-up alone; KiCad's own files are UTF-8 with LF.
void WriteKicadBoard(const model::Tstak& stak, const WriteOptions&, WriteResult& result) {
  std::vector<std::string> notes;
  std::string text;
  try {
    text = MinimalKicadBoard(stak, &notes);
  } catch (const KicadApplyRefused& e) {
    throw ExportRefused(e.what());
  }
  // Each LF ends one line, which is stored without it; a text ending in LF gives no empty last
  // line, since the loop stops once start reaches the size.
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    result.lines.append(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& note : notes) {
    if (!result.message.empty()) result.message += "\r\n";
    // Each note becomes one line of the message, prefixed so the user knows it was left out of the
    // board.
    result.message += "Not in the board: " + note;
  }
  // lfLines makes WriteResultFile write LF line ends, KiCad's own, instead of going through the
  // encoding writer.
  result.lfLines = true;
}

using D = FileDialog;

std::vector<Format> MakeFormats() {
  return {
      {.id = "stak",
       .name = "native stack-up file",
       .extensions = {".stak"},
       .native = true,
       .read = ReadStak,
       .write = WriteStak,
       .dialogEntries = {{D::Open, 1, "Stakwise stack-up"}}},
      {.id = "slm",
       .name = "Agilent substrate file",
       .extensions = {".slm"},
       .read = ReadSlm,
       .dialogEntries = {{D::Open, 3, "Agilent substrate files"},
                         {D::Import, 1, "Agilent substrate file"}}},
      {.id = "son",
       .name = "Sonnet project",
       .extensions = {".son"},
       .read = ReadSon,
       .write = WriteSonProject,
       .dialogEntries = {{D::Open, 2, "Sonnet models "},
                         {D::Import, 2, "Sonnet project"},
                         {D::Export, 1, "Sonnet 13.52 project ", 13},
                         {D::Export, 2, "Sonnet 12.52 project ", 12}}},
      {.id = "xml",
       .name = "EM stack-up XML",
       .extensions = {".xml"},
       .read = ReadEmXml,
       .write = WriteEmXmlFile,
       .dialogEntries = {{D::Open, 4, "EM stack-up XML"},
                         {D::Import, 3, "EM stack-up XML"},
                         {D::Export, 6, "EM stack-up XML"}}},
      {.id = "kicad",
       .name = "KiCad board",
       .extensions = {".kicad_pcb"},
       .read = ReadKicad,
       .write = WriteKicadBoard,
       .dialogEntries = {{D::Open, 5, "KiCad board"}, {D::Import, 4, "KiCad board"}}},
      {.id = "lay",
       .name = "GDSII layer mapping",
       .extensions = {".lay"},
       .write = WriteGdsMap,
       .dialogEntries = {{D::Export, 3, "GDSII layer mapping"}}},
      {.id = "lyr",
       .name = "DXF layer mapping",
       .extensions = {".lyr"},
       .write = WriteDxfMap,
       .dialogEntries = {{D::Export, 4, "DXF layer mapping"}}},
      {.id = "html",
       .name = "HTML summary",
       .extensions = {".html"},
       .write = WriteSummary,
       .showAfterExport = true,
       .dialogEntries = {{D::Export, 5, "Documentation"}}},
      {.id = "lyp",
       .name = "KLayout layer properties",
       .extensions = {".lyp"},
       .write = WriteLypFile,
       .dialogEntries = {{D::Export, 7, "KLayout layer properties"}}},
      {.id = "lyd25",
       .name = "KLayout 2.5D script",
       .extensions = {".lyd25"},
       .write = WriteLyd25File,
       .dialogEntries = {{D::Export, 8, "KLayout 2.5D script"}}},
  };
}

std::string Lower(std::string_view text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative char values
  // other than EOF.
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The extension of the path's last name: from its last ".", or empty.
std::string_view ExtensionOf(std::string_view path) {
  // Only the last name is searched, so "v1.2/board" has no extension and "a.tar.gz" gives ".gz"; a
  // name such as ".son" gives ".son" whole.
  const size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Extensions follow table order; for readers this gives ".stak, .slm, .son, .xml, .kicad_pcb".
std::string ExtensionList(bool (*wanted)(const Format&)) {
  std::string text;
  for (const Format& format : Formats()) {
    if (!wanted(format)) continue;
    for (std::string_view ext : format.extensions) {
      if (!text.empty()) text += ", ";
      text += ext;
    }
  }
  return text;
}

}  // namespace

const std::vector<Format>& Formats() {
  // A local static is initialised once, even with several threads; the vector never changes, so
  // the format pointers handed out elsewhere stay valid.
  static const std::vector<Format> formats = MakeFormats();
  return formats;
}

const Format& FormatById(std::string_view id) {
  for (const Format& format : Formats()) {
    if (format.id == id) return format;
  }
  throw std::out_of_range("no file format \"" + std::string(id) + "\"");
}

namespace {

// The format whose extension the name's own extension is, letter case ignored; wanted picks
// readers or writers.
const Format* FormatOfExtension(std::string_view path, bool reader) {
  // Table extensions are all lower case, so "BOARD.SON" finds the Sonnet reader; the first format
  // in table order that has the extension wins.
  const std::string ext = Lower(ExtensionOf(path));
  if (ext.empty()) return nullptr;
  for (const Format& format : Formats()) {
    // Only formats with the wanted function count, so a .lay name finds no reader.
    if (!(reader ? format.read != nullptr : format.write != nullptr)) continue;
    for (std::string_view known : format.extensions) {
      if (known == ext) return &format;
    }
  }
  return nullptr;
}

}  // namespace

const Format* ChooseReader(std::string_view fileName) {
  return FormatOfExtension(fileName, true);
}

const Format* ChooseWriter(std::string_view path) {
  return FormatOfExtension(path, false);
}

bool HasExtension(std::string_view path, std::string_view extension) {
  // Both sides are lowered; an empty extension matches only a path whose last name has no dot.
  return Lower(ExtensionOf(path)) == Lower(extension);
}

void ReadStackupFile(const Format& format, const std::string& path, model::Tstak& stak,
                     ReadResult& result, bool keepText) {
  try {
    // Other exceptions pass through unchanged, and result may already hold the encoding and text a
    // reader set before failing.
    format.read(path, stak, result, keepText);
  } catch (const std::bad_alloc&) {
    // The file is named, so the user knows which one was too large.
    throw model::FileError(path + ": not enough memory to read it");
  }
  // Any dielectric, metal or via counts as a stack-up read; only an empty result is looked at
  // again.
  if (stak.DielectricCount() > 0 || stak.MetalCount() > 0 || stak.ViaCount() > 0) return;
  const model::FileContent content = model::LookThroughFile(path);
  if (!content.anythingButBlanks) return;  // an empty file is an empty stack-up
  std::string why = "no stack-up could be read from it";
  // The error names both the path and the format, so the user sees which reader rejected which
  // file.
  if (content.nulBytes) {
    why += ": it holds NUL bytes (a binary file, or UTF-16 text without a byte-order mark)";
  } else {
    why += ": nothing in it reads as a " + std::string(format.name) + ", every line was skipped";
  }
  throw model::FileError("Cannot read file \"" + path + "\": " + why);
}

namespace {

// The read by the reader the name chooses, without the derived data (the document derives it
// once it has taken what was read).
void ReadChosenFile(const std::string& path, model::Tstak& stak, ReadResult& result,
                    bool keepText) {
  // The format is set before reading, so DocumentReader can tell whether the file was native even
  // after a failure.
  result.format = ChooseReader(path);
  if (!result.format) {
    throw NoReader("No reader takes \"" + path + "\": the name must end in one of " +
                   ReadableExtensions());
  }
  ReadStackupFile(*result.format, path, stak, result, keepText);
}

}  // namespace

void LoadStackupFile(const std::string& path, model::Tstak& stak, ReadResult& result,
                     bool keepText) {
  ReadChosenFile(path, stak, result, keepText);
  // Dependencies are derived only after a read that succeeds; a throw leaves them underived.
  stak.SetDependencies();
}

model::FileReader DocumentReader(const std::string& path, ReadResult& result) {
  // The closure keeps the path by copy but result by reference, so result must outlive every call
  // of it; the text is always kept.
  return [path, &result](model::Tstak& stak, model::LoadedFile& file) {
    // hand moves the kept text and the report into the file on failure as well as on success, so a
    // document gets what was read even with an error.
    auto hand = [&] {
      file.native = result.format && result.format->native;
      file.text = std::move(result.text);
      file.encoding = result.encoding;
      file.report = std::move(result.report);
    };
    try {
      ReadChosenFile(path, stak, result, true);
    } catch (...) {
      hand();
      throw;
    }
    hand();
  };
}

model::PathReader DocumentOpener() {
  return [](const std::string& path, model::Tstak& stak, model::LoadedFile& file) {
    ReadResult result;
    try {
      DocumentReader(path, result)(stak, file);
    } catch (const NoReader&) {
      file.known = false;
      return;
    }
    file.message = std::move(result.message);
  };
}

std::vector<DialogChoice> DialogChoices(FileDialog dialog) {
  struct Placed {
    int position;
    DialogChoice choice;
  };
  std::vector<Placed> placed;
  for (const Format& format : Formats()) {
    for (const DialogEntry& entry : format.dialogEntries) {
      // Entries are gathered for one dialog across all formats; stable_sort keeps table order
      // among equal positions, though the table gives each position once per dialog.
      if (entry.dialog == dialog)
        placed.push_back({entry.position, {&format, entry.label, entry.variant}});
    }
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.position < b.position; });
  std::vector<DialogChoice> choices;
  for (const Placed& p : placed) choices.push_back(p.choice);
  return choices;
}

ExportChoice ChooseExport(const std::string& typedPath, int selectedEntry) {
  const std::vector<DialogChoice> choices = DialogChoices(FileDialog::Export);
  auto writes = [&](int entry, std::string_view ext) {
    const auto& known = choices[static_cast<size_t>(entry - 1)].format->extensions;
    return std::find(known.begin(), known.end(), ext) != known.end();
  };
  const int count = static_cast<int>(choices.size());
  const bool selected = selectedEntry >= 1 && selectedEntry <= count;
  // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
  // the name.
  std::string name = typedPath.substr(typedPath.find_last_of("/\\") + 1);
  const std::string ext = Lower(ExtensionOf(name));
  // ".hidden" is a name, not an extension.
  if (ext.empty() || ext.size() == name.size()) {
    if (!selected) return {0, {}, "no export format is chosen"};
    const std::string_view own =
        choices[static_cast<size_t>(selectedEntry - 1)].format->extensions.front();
    return {selectedEntry, typedPath + std::string(own), {}};
  }
  // The selected entry wins when it writes the extension, so "out.son" with entry 2 stays Sonnet
  // 12 instead of going to the first Sonnet entry.
  if (selected && writes(selectedEntry, ext)) return {selectedEntry, typedPath, {}};
  // Otherwise the first entry that writes it is taken: "out.LAY" with entry 1 selected returns
  // entry 3, the GDSII mapping.
  for (int entry = 1; entry <= count; ++entry) {
    if (writes(entry, ext)) return {entry, typedPath, {}};
  }
  // Duplicates are dropped because both Sonnet entries share ".son", giving ".son, .lay, .lyr,
  // .html, .xml, .lyp, .lyd25".
  std::vector<std::string_view> known;
  for (const DialogChoice& choice : choices) {
    for (std::string_view e : choice.format->extensions) {
      if (std::find(known.begin(), known.end(), e) == known.end()) known.push_back(e);
    }
  }
  std::string list;
  for (std::string_view e : known) list += (list.empty() ? "" : ", ") + std::string(e);
  // Entry 0 with an empty path means no format was found; the message keeps the extension's typed
  // letter case.
  return {0,
          {},
          name + ": " + std::string(ExtensionOf(name)) +
              " is no format a stack-up can be exported to; use one of " + list + "."};
}

std::string DialogFilter(FileDialog dialog) {
  auto patterns = [](const Format& format, std::string& out) {
    for (std::string_view ext : format.extensions) {
      if (!out.empty()) out += ';';
      out += '*';
      out += ext;
    }
  };
  std::string filter;
  const std::vector<DialogChoice> choices = DialogChoices(dialog);
  // Opening starts with every file it can open.
  if (dialog == FileDialog::Open) {
    // For Open this puts "All supported files|*.stak;*.son;*.slm;*.xml;*.kicad_pcb" before the
    // single entries, which follow in position order.
    std::string all;
    for (const DialogChoice& choice : choices) patterns(*choice.format, all);
    filter = "All supported files|" + all;
  }
  for (const DialogChoice& choice : choices) {
    // Each choice adds its own label and pattern pair, so Export lists *.son under both Sonnet
    // labels.
    if (!filter.empty()) filter += '|';
    filter += choice.label;
    filter += '|';
    std::string own;
    patterns(*choice.format, own);
    filter += own;
  }
  return filter;
}

std::string ReadableExtensions() {
  return ExtensionList([](const Format& f) { return f.read != nullptr; });
}

std::string WritableExtensions() {
  return ExtensionList([](const Format& f) { return f.write != nullptr; });
}

void WriteResultFile(const std::string& path, WriteResult& result) {
  // XML and KiCad text bypasses the encoding: the bytes are written as they are, with LF between
  // lines.
  if (result.xmlText || result.lfLines) {
    // Appended lines already end in LF: the text is written as it is, without a copy.
    if (result.lines.Appended()) {
      model::WriteFileAtomically(path, result.lines.Text());
    } else {
      model::WriteFileAtomically(path, result.lines.Joined("\n"));
    }
  } else {
    // The line-based writers go through WriteTextFile, and its return value replaces
    // result.encoding with the encoding it wrote.
    result.encoding = model::WriteTextFile(path, result.lines, result.encoding);
  }
}

void BuildOutput(const Format& format, const model::Tstak& stak, const WriteOptions& options,
                 WriteResult& result) {
  // A writer may throw ExportRefused before anything is built; format.write must be set, so only
  // formats with a writer may come here.
  format.write(stak, options, result);
  // CleanOutputLines reports whether it changed any line; its note is appended after the writer's
  // own.
  if (model::CleanOutputLines(result.lines)) {
    if (!result.message.empty()) result.message += "\r\n";
    result.message += model::kControlCharactersWrittenNote;
  }
}

WriteResult WriteStackupFile(const Format& format, const model::Tstak& stak,
                             const std::string& path, const WriteOptions& options) {
  // The same build and write as ExportDocument, but with no document to show the text or to supply
  // an encoding.
  WriteResult result;
  BuildOutput(format, stak, options, result);
  WriteResultFile(path, result);
  return result;
}

}  // namespace interchange
