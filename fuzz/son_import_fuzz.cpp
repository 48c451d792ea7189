// Feeds arbitrary bytes through the Sonnet import, then everything that uses a read stack-up.
// The bytes are read as the CLI reads a project: in place when they are plain ASCII (so reads
// past the end are caught), else decoded first; and as the editor does, from decoded lines.
// ImportError is the import's answer to a malformed project, not a fault; what was read up to
// it stays in the stack-up, so that part goes on as well. Reading with notes must read exactly
// the same, and fail the same way. Read from a file through a small buffer, as convert reads a
// project, it must read the same again, and fail at the same line: the piece size follows the
// input's length, so the buffer's boundaries fall everywhere.
#include <unistd.h>

#include <fstream>

#include "fuzz_consumers.h"
#include "interchange/import_error.h"
#include "interchange/import_son.h"
#include "model/stak_names.h"

namespace {

// The error's text, empty when the import went through.
template <class Import>
std::string Outcome(Import&& import) {
  try {
    import();
  } catch (const interchange::ImportError& e) {
    return e.what();
  }
  return {};
}

// The error's line, 0 when the import went through.
template <class Import>
size_t ErrorLine(Import&& import) {
  try {
    import();
  } catch (const interchange::ImportError& e) {
    return e.line();
  }
  return 0;
}

const std::string& ScratchPath() {
  static const std::string path = "/tmp/son_import_fuzz." + std::to_string(getpid()) + ".son";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  model::TextEncoding encoding;
  const bool ascii = model::IsPlainAscii(bytes);
  std::vector<int> replacedLines;
  const std::string decoded =
      ascii ? std::string() : model::DecodeText(bytes, encoding, &replacedLines);
  const std::string_view text = ascii ? bytes : std::string_view(decoded);
  model::Tstak stak;
  model::LoadReport report;
  // As the file reader does: the lines read as U+FFFD are noted before what the walk notes.
  model::NoteReplacedBytes(&report, replacedLines);
  const std::string error =
      Outcome([&] { interchange::ImportSon(stak, text, "/fuzz/input.son", &report); });
  model::Tstak plain;
  if (Outcome([&] { interchange::ImportSon(plain, text, "/fuzz/input.son"); }) != error) {
    __builtin_trap();
  }
  if (fuzz::StackUpText(stak) != fuzz::StackUpText(plain)) __builtin_trap();
  if (!fuzz::LinesFitEntries(stak, report)) __builtin_trap();

  std::ofstream(ScratchPath(), std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const size_t piece = 1 + size % 13;
  const size_t wholeLine = ErrorLine([&] {
    model::Tstak again;
    interchange::ImportSon(again, text, "/fuzz/input.son");
  });
  for (bool notes : {false, true}) {
    model::Tstak streamed;
    model::LoadReport streamedReport;
    model::TextEncoding streamedEncoding;
    const size_t line = ErrorLine([&] {
      interchange::ImportSonFile(streamed, ScratchPath(), notes ? &streamedReport : nullptr,
                                 streamedEncoding, piece);
    });
    if (line != wholeLine) __builtin_trap();
    if (fuzz::StackUpText(streamed) != fuzz::StackUpText(plain)) __builtin_trap();
    if (!notes) continue;
    if (streamedReport.notes.size() != report.notes.size()) __builtin_trap();
    for (size_t i = 0; i < report.notes.size(); ++i) {
      if (streamedReport.notes[i].line != report.notes[i].line ||
          streamedReport.notes[i].message != report.notes[i].message) {
        __builtin_trap();
      }
    }
  }

  model::Tstak fromLines;
  Outcome(
      [&] { interchange::ImportSon(fromLines, fuzz::Lines(bytes, encoding), "/fuzz/input.son"); });
  fuzz::ConsumeStak(stak, model::TextEncoding::Windows1252);
  return 0;
}
