// Feeds arbitrary bytes through the Sonnet import, then everything that uses a read stack-up.
// The bytes are read as the CLI reads a project: in place when they are plain ASCII (so reads
// past the end are caught), else decoded first; and as the editor does, from decoded lines.
// ImportError is the import's answer to a malformed project, not a fault; what was read up to
// it stays in the stack-up, so that part goes on as well. Reading with notes must read exactly
// the same, and fail the same way. Read from a file through a small buffer, as convert reads a
// project, it must read the same again, and fail at the same line: the piece size follows the
// input's length, so the buffer's boundaries fall everywhere. Applying the stack-up read back
// to the bytes changes none of them; applying a changed one leaves a project the reader reads
// with the same layers and polygons.
#include <unistd.h>

#include <fstream>

#include "fuzz_consumers.h"
#include "interchange/apply_son.h"
#include "interchange/import_error.h"
#include "interchange/import_son.h"
#include "model/stak_names.h"
#include "model/stak_snapshot.h"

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

// ApplyError is the answer for a project without one whole box, not a fault.
void ApplyStackUps(const model::Tstak& read, std::string_view bytes) {
  try {
    const interchange::ApplyOutcome same =
        interchange::ApplyToSonProject(read, bytes, "/fuzz/input.son");
    if (same.text != bytes || !same.report.changes.empty()) __builtin_trap();
    model::Tstak changed;
    model::RestoreSnapshot(changed, model::TakeSnapshot(read));
    for (auto& d : changed.DielectricList) {
      d->thickness = d->thickness * 1.1 + 1;
      d->erel += 0.5;
      d->name += " x";
    }
    for (auto& m : changed.MetalList) m->sigma = 4.1e7;
    auto added = model::TMetal::CreateFromScratch();
    added->MetalName = "Added";
    changed.MetalList.push_back(std::move(added));
    const interchange::ApplyOutcome applied =
        interchange::ApplyToSonProject(changed, bytes, "/fuzz/input.son");
    model::TextEncoding encoding;
    model::Tstak back;
    interchange::ImportSon(back, model::DecodeText(applied.text, encoding), "/fuzz/applied.son");
    if (back.DielectricCount() != read.DielectricCount()) __builtin_trap();
    if (interchange::SonPolygonCount(applied.text) != interchange::SonPolygonCount(bytes)) {
      __builtin_trap();
    }
  } catch (const interchange::ApplyError&) {
  }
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
  // Streamed through a small buffer, and walked in the buffer that keeps the text, which must
  // then be the text the file reader gives.
  const std::string readText(model::ReadTextFile(ScratchPath()).lines.Text());
  for (int way = 0; way < 4; ++way) {
    const bool notes = (way & 1) != 0;
    const bool keep = (way & 2) != 0;
    model::Tstak streamed;
    model::LoadReport streamedReport;
    model::TextEncoding streamedEncoding;
    model::TextFile kept;
    const size_t line = ErrorLine([&] {
      if (keep) {
        interchange::ImportSonFileKeepingText(streamed, ScratchPath(),
                                              notes ? &streamedReport : nullptr, kept, piece);
      } else {
        interchange::ImportSonFile(streamed, ScratchPath(), notes ? &streamedReport : nullptr,
                                   streamedEncoding, piece);
      }
    });
    if (line != wholeLine) __builtin_trap();
    if (keep && kept.lines.Text() != readText) __builtin_trap();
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
  if (error.empty()) ApplyStackUps(plain, bytes);
  fuzz::ConsumeStak(stak, model::TextEncoding::Windows1252);
  return 0;
}
