// Exporting an open document: the name proposed, what must be asked before a file is replaced,
// and the export itself, whose text the document keeps for its Import/Export view.
#pragma once

#include <string>

#include "interchange/format_registry.h"
#include "model/document.h"

namespace interchange {

// The name (without extension) an export proposes: the document's own. Where the document was
// imported from a file of that name, the export's extension could make it that very file, so
// "_export" is added.
std::string ExportProposal(const std::string& fileName, const std::string& importSource);

// What to ask before an export writes `path`, which the user typed as `typedPath`.
struct ExportQuestion {
  enum class Kind {
    None,      // nothing to ask
    Geometry,  // a Sonnet project with polygons, which the export would lose: No comes first
    Replace,   // another existing file the dialog did not ask about (the name gained an extension)
  };
  Kind kind = Kind::None;
  std::string text;
};
ExportQuestion QuestionBeforeExport(const std::string& path, const std::string& typedPath);

// Builds the format's text of the document's stack-up, makes it the document's import text and
// writes it atomically at `path` (given the format's own extension when it has none of the
// format's). `options` gives the Sonnet version and cells; the rest comes from the document.
// Returns what was written, with the note for the user. Throws ExportRefused when there is nothing
// to write (the document is left as it was), FileError when the write fails (the text stays
// shown).
WriteResult ExportDocument(model::Document& doc, const Format& format, WriteOptions options,
                           const std::string& path);

}  // namespace interchange
