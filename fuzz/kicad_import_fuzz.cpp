// Feeds arbitrary bytes through the KiCad board reader, then the checks and everything that
// uses a read stack-up; the stack-up read goes back into the board, as it is and changed.
#include <algorithm>
#include <string>

#include "fuzz_consumers.h"
#include "interchange/apply_kicad.h"
#include "interchange/import_error.h"
#include "interchange/import_kicad.h"
#include "model/validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::Tstak stak;
  model::LoadReport report;
  try {
    interchange::ImportKicad(stak, fuzz::Bytes(data, size), "fuzz.kicad_pcb", &report);
  } catch (const interchange::ImportError&) {
    return 0;
  }
  const std::string_view bytes = fuzz::Bytes(data, size);
  try {
    // Its own stack-up gives the board back byte for byte. A board without a block is
    // compared with KiCad's default for it to the nanometre, which a thinner layer is not.
    const interchange::ApplyOutcome own =
        interchange::ApplyToKicadBoard(stak, bytes, "fuzz.kicad_pcb");
    const auto& notes = own.report.notes;
    const bool added = std::any_of(notes.begin(), notes.end(), [](const std::string& note) {
      return note.starts_with("the board had no stack-up");
    });
    if (own.text != bytes && !added) __builtin_trap();
    // A changed one gives a board the reader takes.
    model::Tstak changed;
    interchange::ImportKicad(changed, bytes, "fuzz.kicad_pcb");
    for (size_t i = 1; i < changed.DielectricList.size(); ++i) {
      changed.DielectricList[i]->thickness *= 1.1;
      changed.DielectricList[i]->erel += 0.25;
    }
    const interchange::ApplyOutcome applied =
        interchange::ApplyToKicadBoard(changed, bytes, "fuzz.kicad_pcb");
    model::Tstak back;
    interchange::ImportKicad(back, applied.text, "fuzz.kicad_pcb");
  } catch (const interchange::KicadApplyRefused&) {
  }
  std::vector<model::Finding> findings = model::ValidateStak(stak);
  model::AttachLines(findings, report.lines);
  fuzz::ConsumeStak(stak, model::TextEncoding::Utf8Bom);
  return 0;
}
