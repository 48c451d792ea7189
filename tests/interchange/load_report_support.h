// A read's load notes and stack-up as plain texts, so reads with and without a report, or of
// the same text with other line ends, can be compared whole.
#pragma once

#include <string>
#include <vector>

#include "model/findings.h"
#include "model/stak.h"
#include "model/stak_file.h"

namespace test_support {

// "13 warning: message", one per note, in the report's order.
inline std::vector<std::string> NoteTexts(const model::LoadReport& report) {
  std::vector<std::string> texts;
  for (const model::Finding& note : report.notes) {
    texts.push_back(std::to_string(note.line) + " " + model::SeverityText(note.severity) + ": " +
                    note.message);
  }
  return texts;
}

// Every value the native file holds, and the levels and reader's index of every metal and via,
// which a native file drops for entries without a layer name.
inline std::string StackUpText(model::Tstak& stak) {
  std::string text = model::BuildStakText(stak).Joined("\n");
  for (const auto& m : stak.MetalList) {
    text += "\n" + m->MetalName + "|" + m->SonLevel + "|" + std::to_string(m->son_index);
  }
  for (const auto& v : stak.ViaList) {
    text += "\n" + v->MetalName + "|" + v->SonLevel + "|" + v->SonToLevel + "|" +
            std::to_string(v->son_index);
  }
  return text;
}

}  // namespace test_support
