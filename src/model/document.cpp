/*
 * Holds one stack-up with its undo history, saved marker, native text and import text, and tells
 * listeners after each change. history_ keeps one State per undo step: current_ indexes the one
 * shown and saved_ the one last on disk, so Changed is just their mismatch. Open, ReadStakFile and
 * ImportFile all go through Load, whose take step runs after the reader whether it returned or
 * threw. Apply and PushStep add steps, Refresh rewrites the current step in place, and Undo and
 * Redo move current_ and restore that step's snapshot and text.
 */
#include "model/document.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "model/stak_file.h"
#include "model/stak_names.h"
#include "model/stak_read_notes.h"
#include "model/str_util.h"
#include "model/text_shared.h"
#include "model/validate.h"

namespace model {

// History starts with one base state of the empty stack-up, and saved_ points at it, so a new
// document is unchanged and has nothing to undo.
Document::Document(std::string fileName, PathReader reader)
    : fileName_(std::move(fileName)), reader_(std::move(reader)) {
  history_.push_back({TakeSnapshot(stak_), stakText_, {}, {}});
  saved_ = 0;
}

void Document::Reset() {
  stak_ = Tstak();
  importSource_.clear();
  encoding_ = TextEncoding::Windows1252;
  stakText_.clear();
  importText_.clear();
  history_.clear();
  history_.push_back({TakeSnapshot(stak_), stakText_, {}, {}});
  current_ = 0;
  saved_ = 0;
  report_ = {};
  importLoaded_ = false;
  importTextAsRead_ = false;
  openMessage_.clear();
}

void Document::Open(const std::string& path) {
  // Notify does nothing until finish, so the events of Reset, Load and MarkSaved reach listeners
  // only in finish's single notification.
  quiet_ = true;
  // Runs on success and on failure, so whatever was read, even half, counts as saved; MarkSaved's
  // own Notify is swallowed because quiet_ is still set.
  auto finish = [&] {
    MarkSaved();
    quiet_ = false;
    Notify({DocumentEvent::Loaded, DocumentEvent::EntriesChanged, DocumentEvent::DisplayChanged,
            DocumentEvent::Saved, DocumentEvent::StateChanged});
  };
  try {
    Reset();
    fileName_ = path;
    std::error_code missing;
    // A missing path skips Load and leaves the reset, empty document under the new name; with the
    // error_code overload, exists reports an unreadable path as false instead of throwing.
    if (std::filesystem::exists(PathFromUtf8(path), missing)) {
      Load([&](Tstak& stak, LoadedFile& file) {
        // Records the import source and message whether the reader returned or threw; a native or
        // unknown file leaves importSource_ empty, as Reset left it.
        auto hand = [&] {
          if (file.known && !file.native) importSource_ = path;
          openMessage_ = file.message;
        };
        try {
          if (reader_) {
            reader_(path, stak, file);
          } else {
            file.native = true;
            TextFile read = ReadTextFile(path);
            file.encoding = read.encoding;
            file.text = std::move(read.lines);
            NoteReplacedBytes(&file.report, read.replacedLines);
            ReadStakText(stak, file.text, file.report);
          }
        } catch (...) {
          hand();
          throw;
        }
        hand();
      });
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void Document::Recover(const std::string& fileName) {
  fileName_ = fileName;
  saved_.reset();
  Notify({DocumentEvent::StateChanged});
}

void Document::SetFileName(std::string fileName) {
  fileName_ = std::move(fileName);
  Notify({DocumentEvent::StateChanged});
}

void Document::SetDisplay(int mode, double minDisplayThick, double maxDisplayThick) {
  if (stak_.DisplayMode == mode && stak_.MinDisplayThick == minDisplayThick &&
      stak_.MaxDisplayThick == maxDisplayThick) {
    return;
  }
  stak_.DisplayMode = mode;
  stak_.MinDisplayThick = minDisplayThick;
  stak_.MaxDisplayThick = maxDisplayThick;
  stak_.SetDependencies();
  Notify({DocumentEvent::DisplayChanged});
}

void Document::Load(const FileReader& read) {
  // take runs after read in both outcomes, so a reader that throws half way still leaves its
  // entries, text and report in the document before the exception goes on.
  LoadedFile file;
  auto take = [&] {
    const bool native = file.native;
    stak_.SetDependencies();
    report_ = std::move(file.report);
    importLoaded_ = !native;
    if (native) {
      // An empty text keeps the previous native text and its encoding.
      if (!file.text.empty()) {
        encoding_ = file.encoding;
        stakText_ = std::move(file.text);
      }
      // Opening a file is where undo starts, not a step of its own.
      history_.clear();
      history_.push_back({TakeSnapshot(stak_), stakText_, {}, {}, true});
      current_ = 0;
      // The document counts as changed until a caller such as Open calls MarkSaved.
      saved_.reset();
      Notify({DocumentEvent::Loaded, DocumentEvent::EntriesChanged, DocumentEvent::StateChanged});
      return;
    }
    if (!file.text.empty()) {
      stakText_.clear();
      importText_ = std::move(file.text);
    }
    importTextAsRead_ = true;
    // An import that changes no stored field adds no step; either way the step now shown is
    // flagged as read, which Check relies on.
    if (!SameStoredFields(TakeSnapshot(stak_), history_[current_].snapshot)) {
      PushStep("Import", {});
    }
    history_[current_].asRead = true;
    Notify({DocumentEvent::Loaded, DocumentEvent::EntriesChanged, DocumentEvent::StateChanged});
  };
  try {
    read(stak_, file);
  } catch (...) {
    take();
    throw;
  }
  take();
}

void Document::ReadStakFile(const std::string& path) {
  Load([&path](Tstak& stak, LoadedFile& file) {
    file.native = true;
    TextFile read = ReadTextFile(path);
    file.encoding = read.encoding;
    file.text = std::move(read.lines);
    NoteReplacedBytes(&file.report, read.replacedLines);
    ReadStakText(stak, file.text, file.report);
  });
}

std::string Document::ImportFile(const std::string& path, const ImportReader& reader) {
  std::string note;
  Load([&](Tstak& stak, LoadedFile& file) {
    file.text = ReadTextFile(path).lines;
    note = reader(stak, file.text);
  });
  return note;
}

bool Document::ReadTextShown() const {
  return importLoaded_ ? importTextAsRead_ : history_[current_].asRead;
}

std::vector<Finding> Document::Check() const {
  // The full report, with the line each entry came from, is used only while both the entries and
  // the text are as read; otherwise only the notes are kept, so no finding points at a line that
  // no longer matches.
  if (history_[current_].asRead && ReadTextShown()) return CheckStak(stak_, report_);
  LoadReport notesOnly;
  notesOnly.notes = report_.notes;
  return CheckStak(stak_, notesOnly);
}

void Document::SetImportText(TextLines lines) {
  importText_ = std::move(lines);
  importTextAsRead_ = false;
}

void Document::MarkSaved() {
  saved_ = current_;
  Notify({DocumentEvent::Saved, DocumentEvent::StateChanged});
}

void Document::MarkUnsaved() {
  saved_.reset();
  Notify({DocumentEvent::StateChanged});
}

bool Document::NeedsName() const {
  // Only the file's own name counts: a folder named "x.stak" or "unnamed" decides nothing.
  const size_t slash = fileName_.find_last_of("/\\");
  const std::string name = fileName_.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = name.rfind('.');
  return name.find("unnamed") != std::string::npos || dot == std::string::npos ||
         UpperStr(name.substr(dot)) != ".STAK";
}

void Document::SaveAs(const std::string& path) {
  // Refresh runs first so the written text is built from the current entries; fileName_ and saved_
  // change only after WriteTextFile returns, and its returned encoding is kept.
  Refresh();
  encoding_ = WriteTextFile(path, stakText_, encoding_);
  fileName_ = path;
  MarkSaved();
}

void Document::Refresh() {
  stak_.SetDependencies();
  RepairViaTails(stak_);
  BuildStakText(stak_, stakText_);
  // The vias' tails may have been repaired; the step keeps what is shown.
  StakSnapshot now = TakeSnapshot(stak_);
  // Compared before the overwrite; the current step is rewritten rather than pushed, so undoing
  // back to it later restores the repaired entries and the rebuilt text.
  const bool repaired = !SameStoredFields(now, history_[current_].snapshot);
  history_[current_].snapshot = std::move(now);
  history_[current_].stakText = stakText_;
  // The native text read is gone; an import's entries still stand where its text has them.
  if (!importLoaded_) history_[current_].asRead = false;
  if (repaired) Notify({DocumentEvent::EntriesChanged});
}

EditResult Document::Apply(const std::string& stepName, const EditOperation& operation) {
  EditResult result = operation(stak_);
  stak_.SetDependencies();
  StakSnapshot after = TakeSnapshot(stak_);
  if (SameStoredFields(after, history_[current_].snapshot)) {
    result.changed = false;
    return result;
  }
  RepairViaTails(stak_);
  BuildStakText(stak_, stakText_);
  PushStep(stepName, result.entry);
  result.changed = true;
  Notify({DocumentEvent::EntriesChanged, DocumentEvent::StateChanged});
  return result;
}

void Document::PushStep(std::string name, EntryRef entry) {
  // Drops every redo step; a saved index beyond current_ pointed at one of them and can no longer
  // be reached.
  history_.resize(current_ + 1);
  if (saved_ && *saved_ > current_) saved_.reset();  // the saved state could only be redone
  history_.push_back({TakeSnapshot(stak_), stakText_, std::move(name), entry});
  ++current_;
  // Example: with kUndoLimit 1000, the 1001st step makes 1002 states; the base state is erased,
  // current_ falls from 1001 to 1000, and a saved index of 0 becomes none because that state is
  // gone.
  if (history_.size() > kUndoLimit + 1) {
    history_.erase(history_.begin());
    --current_;
    if (saved_) saved_ = *saved_ == 0 ? std::nullopt : std::optional<size_t>(*saved_ - 1);
  }
}

std::string Document::UndoName() const {
  return CanUndo() ? history_[current_].name : std::string();
}

std::string Document::RedoName() const {
  return CanRedo() ? history_[current_ + 1].name : std::string();
}

void Document::Restore(const State& state) {
  RestoreSnapshot(stak_, state.snapshot);
  stakText_ = state.stakText;
  stak_.SetDependencies();
  Notify({DocumentEvent::EntriesChanged, DocumentEvent::StateChanged});
}

EntryRef Document::Undo() {
  if (!CanUndo()) return {};
  // Read before current_ moves, because it belongs to the step being undone; Redo instead returns
  // the entry of the step it moves onto.
  const EntryRef entry = history_[current_].entry;
  --current_;
  Restore(history_[current_]);
  return entry;
}

EntryRef Document::Redo() {
  if (!CanRedo()) return {};
  ++current_;
  Restore(history_[current_]);
  return history_[current_].entry;
}

}  // namespace model
