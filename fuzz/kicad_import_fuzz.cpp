// Feeds arbitrary bytes through the KiCad board reader, then the checks and everything that
// uses a read stack-up.
#include "fuzz_consumers.h"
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
  std::vector<model::Finding> findings = model::ValidateStak(stak);
  model::AttachLines(findings, report.lines);
  fuzz::ConsumeStak(stak, model::TextEncoding::Utf8Bom);
  return 0;
}
