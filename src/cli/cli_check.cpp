/*
 * Implements the check and diff commands on top of a caller-supplied Loader, so how each path is
 * read stays outside this code. Check loads each file in turn and turns any load or check failure
 * into a single error finding. It tallies every finding by severity and prints them as text lines
 * followed by a summary, or as one JSON array with no summary. Diff loads both files, stopping
 * with status 2 at the first that fails, then prints the differences and the fields left
 * uncompared.
 */
#include "cli/cli_check.h"

#include <exception>

#include "interchange/import_error.h"
#include "model/json_text.h"
#include "model/validate.h"

namespace cli {

namespace {

// A line of 0 or below and an empty entry label become JSON null rather than 0 or an empty string.
model::Json JsonFinding(const std::string& file, const model::Finding& f) {
  return {{"file", file},
          {"line", f.line > 0 ? model::Json(f.line) : model::Json()},
          {"severity", model::SeverityText(f.severity)},
          {"entry", f.entryLabel.empty() ? model::Json() : model::Json(f.entryLabel)},
          {"message", f.message}};
}

// Plural(1, "file") gives "1 file" and Plural(0, "error") gives "0 errors".
std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A file that cannot be read at all is one error of its own, at its line when known.
model::Finding ReadFailure(const std::exception& e) {
  model::Finding f;
  f.severity = model::Severity::Error;
  f.message = e.what();
  // Only an ImportError supplies a line number; for any other exception the line stays as the
  // Finding was constructed.
  if (const auto* import = dynamic_cast<const interchange::ImportError*>(&e)) {
    f.line = static_cast<int>(import->line());
  }
  return f;
}

}  // namespace

std::string FindingText(const std::string& file, const model::Finding& f) {
  // A finding is one line: no name or path in it may start another.
  std::string text = model::ShownText(file);
  // A line of 0 or below counts as unknown, and the colon and number are left out.
  if (f.line > 0) text += ":" + std::to_string(f.line);
  text += ": ";
  text += model::SeverityText(f.severity);
  text += ": ";
  // Each part goes through ShownText, so a path, label or message with a line break cannot split
  // the finding across output lines.
  if (!f.entryLabel.empty()) text += model::ShownText(f.entryLabel) + ": ";
  return text + model::ShownText(f.message);
}

int RunCheck(const std::vector<std::string>& files, bool strict, CheckFormat format,
             const Loader& load, std::ostream& out, std::ostream& err) {
  // Indexed by the Severity value cast to int, so the three severities must map to 0, 1 and 2.
  size_t counts[3] = {0, 0, 0};  // by Severity
  model::Json json = model::Json::array();
  for (const std::string& path : files) {
    std::vector<model::Finding> all;
    // The result is only assigned once CheckStak returns, so a throw from either load or CheckStak
    // leaves just the read failure for this file, never partial findings.
    try {
      LoadedFile file;
      load(path, file);
      all = model::CheckStak(file.stak, file.report);
    } catch (const std::exception& e) {
      all.push_back(ReadFailure(e));
    }
    for (const model::Finding& f : all) {
      ++counts[static_cast<int>(f.severity)];
      if (format == CheckFormat::Json) {
        json.push_back(JsonFinding(path, f));
      } else {
        out << FindingText(path, f) << '\n';
      }
    }
  }
  const size_t notes = counts[static_cast<int>(model::Severity::Note)];
  const size_t warnings = counts[static_cast<int>(model::Severity::Warning)];
  const size_t errors = counts[static_cast<int>(model::Severity::Error)];
  if (format == CheckFormat::Json) {
    out << model::JsonLines(json, " ");
  } else {
    out << Plural(files.size(), "file") << " checked: " << Plural(errors, "error") << ", "
        << Plural(warnings, "warning") << ", " << Plural(notes, "note") << '\n';
  }
  (void)err;
  // Any error fails the check, and warnings fail it only when strict; notes never change the
  // status.
  return errors > 0 || (strict && warnings > 0) ? 1 : 0;
}

int RunDiff(const std::string& pathA, const std::string& pathB, double tolerance,
            const Loader& load, std::ostream& out, std::ostream& err) {
  LoadedFile a, b;
  // Loads A then B; the first unreadable file is reported on err and returns 2 without reading the
  // other.
  for (auto [path, file] : {std::pair{&pathA, &a}, std::pair{&pathB, &b}}) {
    try {
      load(*path, *file);
    } catch (const std::exception& e) {
      err << "stakwise-cli: " << model::ShownText(e.what()) << '\n';
      return 2;
    }
  }
  // Both formats' carried fields are passed with the stacks; what is not compared comes back in
  // notCompared.
  const model::StakDiff diff = model::DiffStaks(a.stak, b.stak, a.carried, b.carried, tolerance);
  out << "A: " << model::ShownText(pathA) << '\n' << "B: " << model::ShownText(pathB) << '\n';
  for (const std::string& line : diff.differences) out << model::ShownText(line) << '\n';
  for (const std::string& line : diff.notCompared) {
    out << "not compared: " << model::ShownText(line) << '\n';
  }
  // The status rests on Equal() alone; not-compared fields are printed but do not make the result
  // different.
  if (diff.Equal()) {
    out << "equal within a relative tolerance of " << model::FloatToGeneral(tolerance) << '\n';
    return 0;
  }
  out << Plural(diff.differences.size(), "difference") << '\n';
  return 1;
}

}  // namespace cli
