/*
 * Prepares and runs the export of an open document. ExportProposal and QuestionBeforeExport are
 * asked before a path is settled. ExportDocument then fixes the extension and fills the options
 * from the document. It builds the text through BuildOutput and gives that text to the document
 * before WriteResultFile writes it, so the document already holds the text when a write fails.
 */
#include "interchange/document_export.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "interchange/import_son.h"
#include "interchange/write_son.h"
#include "model/text_shared.h"

namespace interchange {

namespace {

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(model::PathFromUtf8(path), ec);
}

std::string OwnName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Only the last name's dot counts, so a dot in a folder such as "v1.2/board" is left alone. When
// the import source without its extension is exactly the proposal, "dir/board" becomes
// "dir/board_export".
std::string ExportProposal(const std::string& fileName, const std::string& importSource) {
  const std::string own = OwnName(fileName);
  const size_t dot = own.rfind('.');
  std::string proposal = dot == std::string::npos
                             ? fileName
                             : fileName.substr(0, fileName.size() - (own.size() - dot));
  if (!importSource.empty() && ReplaceExtension(importSource, "") == proposal)
    proposal += "_export";
  return proposal;
}

ExportQuestion QuestionBeforeExport(const std::string& path, const std::string& typedPath) {
  if (!Exists(path)) return {};
  const std::string shown = OwnName(path);
  // Polygons are counted only in .son files; any other existing file counts 0 and goes on to the
  // Replace check.
  const long long polygons = HasExtension(path, ".son") ? SonPolygonCountOfFile(path) : 0;
  if (polygons > 0) {
    return {ExportQuestion::Kind::Geometry,
            shown + " holds " + std::to_string(polygons) +
                (polygons == 1 ? " polygon" : " polygons") +
                " that an export does not keep.\nDo you want to replace it with the stack-up "
                "alone?"};
  }
  // A path equal to the typed one gets no question from here.
  if (path != typedPath) {
    return {ExportQuestion::Kind::Replace, shown + " already exists.\nDo you want to replace it?"};
  }
  return {};
}

WriteResult ExportDocument(model::Document& doc, const Format& format, WriteOptions options,
                           const std::string& path) {
  // A name with one of the format's extensions keeps it; any other gets the format's own.
  std::string name = path;
  // The match ignores letter case, so "out.LAY" is kept as it is for the GDSII mapping.
  const auto& extensions = format.extensions;
  if (std::none_of(extensions.begin(), extensions.end(),
                   [&](std::string_view ext) { return HasExtension(name, ext); })) {
    name = ReplaceExtension(name, extensions.front());
  }
  // The native encoding lets a .stak export keep the document's own encoding.
  options.nativeEncoding = doc.Encoding();
  // A page names the stack-up's file; a new one has none yet and goes by the page's name.
  options.shownPath = doc.FileName().empty() ? name : doc.FileName();
  WriteResult result;
  result.path = name;
  BuildOutput(format, doc.Stak(), options, result);
  // The view shows the text built, also when writing it fails.
  doc.SetImportText(result.lines);
  WriteResultFile(name, result);
  return result;
}

}  // namespace interchange
