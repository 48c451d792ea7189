// Feeds arbitrary bytes through the EM stack-up XML reader, then the checks, the XML writer
// (whose output must read back) and everything that uses a read stack-up.
#include <cstdlib>

#include "fuzz_consumers.h"
#include "interchange/format_registry.h"
#include "interchange/import_emxml.h"
#include "interchange/import_error.h"
#include "interchange/write_emxml.h"
#include "model/validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::Tstak stak;
  model::LoadReport report;
  try {
    interchange::ImportEmXml(stak, fuzz::Bytes(data, size), "fuzz.xml", &report);
  } catch (const interchange::ImportError&) {
    return 0;
  }
  std::vector<model::Finding> findings = model::ValidateStak(stak);
  model::AttachLines(findings, report.lines);
  model::TextLines written;
  bool refused = false;
  try {
    interchange::WriteEmXml(stak, written);
  } catch (const interchange::ExportRefused&) {
    refused = true;  // no layer to write: nothing is written
  }
  model::Tstak back;
  try {
    if (!refused) interchange::ImportEmXml(back, written.Joined("\n"), "written.xml");
  } catch (const interchange::ImportError&) {
    std::abort();  // what the writer wrote must read back
  }
  fuzz::ConsumeStak(stak, model::TextEncoding::Utf8Bom);
  return 0;
}
