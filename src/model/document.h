// One open stack-up: the stack-up itself, its file name, the encoding it was read with, the
// changed flag, the native text and the text of the last import or export. Loading, saving and
// every edit go through it; each edit is one undo step.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "model/findings.h"
#include "model/listener_list.h"
#include "model/stak.h"
#include "model/stak_edits.h"
#include "model/stak_snapshot.h"
#include "model/text_file.h"

namespace model {

// A file's text as a reader leaves it for the document.
struct LoadedFile {
  TextLines text;
  TextEncoding encoding = TextEncoding::Windows1252;
  // What the reader skipped or defaulted, and the line each entry came from.
  LoadReport report;
  // The document's own file (its text is the native text); any other file is an import.
  bool native = false;
  // False for a name no reader takes: the document opens empty under that name, as a new one.
  bool known = true;
  // What the user should be told after the load (empty when nothing).
  std::string message;
};
// Reads a file into the stack-up and hands back its text, also when it fails half way.
using FileReader = std::function<void(Tstak& stak, LoadedFile& file)>;
// Reads the file at path, as FileReader does; the reader chooses the format by the name.
using PathReader = std::function<void(const std::string& path, Tstak& stak, LoadedFile& file)>;
// Walks an imported file's text into the stack-up; returns the note for the user (or empty).
using ImportReader = std::function<std::string(Tstak& stak, const TextLines& text)>;
// One edit of the stack-up (see stak_edits.h and split_merge.h).
using EditOperation = std::function<EditResult(Tstak& stak)>;

// What a notification of the document is about; one notification may carry several.
enum class DocumentEvent : unsigned {
  Loaded = 1,          // a file was read in, native or imported
  EntriesChanged = 2,  // the stored entries: an edit, undo, redo, a load, a refresh's repair
  DisplayChanged = 4,  // the cross-section's display mode or height limits
  Saved = 8,           // the present state is the one on disk
  StateChanged = 16,   // the changed flag, the undo and redo steps or the file name
};
struct DocumentChange {
  unsigned events = 0;
  DocumentChange(std::initializer_list<DocumentEvent> list) {
    for (DocumentEvent e : list) events |= static_cast<unsigned>(e);
  }
  bool Has(DocumentEvent e) const { return (events & static_cast<unsigned>(e)) != 0; }
};

class Document {
 public:
  // Steps kept for undo; the oldest go first.
  static constexpr size_t kUndoLimit = 1000;

  // reader reads what Open and Reload are given; without one only native files are read.
  explicit Document(std::string fileName = {}, PathReader reader = {});

  // Replaces what the document holds by the file at path (undo starts afresh) and names the
  // document after it; a path that does not exist opens empty under that name, as a new
  // document. What was read before a failure stays and the failure is thrown on. Listeners
  // hear of it once.
  void Open(const std::string& path);
  // Open of the document's own file again, after another program changed it.
  void Reload() { Open(fileName_); }
  // The document was read from a recovery file: it takes the name of the file it belongs to and
  // counts as changed, as what it holds was never saved there.
  void Recover(const std::string& fileName);
  // What the last Open had to tell the user (empty when nothing).
  const std::string& OpenMessage() const { return openMessage_; }
  // SaveAs under its own name.
  void Save() { SaveAs(fileName_); }

  // Unsaved changes: the stack-up is not in the state last loaded or saved (or its state on
  // disk is unknown, as for changes recovered after a crash). Derived, never set.
  bool Changed() const { return !AtSavedState(); }

  // Every window that shows the document listens: each is called once after a change, with
  // what the change was about, and never after its subscription is gone.
  using Listener = std::function<void(const DocumentChange&)>;
  [[nodiscard]] Subscription Subscribe(Listener listener) {
    return listeners_.Subscribe(std::move(listener));
  }
  size_t ListenerCount() const { return listeners_.Count(); }

  // Its derived data is kept current by every load, edit, undo and refresh.
  const Tstak& Stak() const { return stak_; }
  // The cross-section's display mode and height limits (as drawing::DisplayLimits gives them);
  // they are no entries and no step of undo. Listeners hear of a change of them only.
  void SetDisplay(int mode, double minDisplayThick, double maxDisplayThick);

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName);
  // The file an import read (empty for a native file), kept after a Save As: an export must
  // not offer to write over it.
  const std::string& ImportSource() const { return importSource_; }
  void SetImportSource(std::string path) { importSource_ = std::move(path); }
  TextEncoding Encoding() const { return encoding_; }
  // The native text: as read until the first refresh, then as built from the stack-up.
  const TextLines& StakText() const { return stakText_; }
  // The text of the last import or export; exports build theirs here.
  const TextLines& ImportText() const { return importText_; }
  TextLines& ImportText() { return importText_; }

  // Reads a file into a fresh document. A native file's text (the reader says which it read)
  // becomes the native text as read and undo starts there; any other file is an import: one
  // undo step "Import", its text the import text and the native text emptied. What was read
  // before a failure stays (the failure is thrown on).
  void Load(const FileReader& read);
  // Load of a native file by the native reader. Throws FileError.
  void ReadStakFile(const std::string& path);
  // Load of another file: its text read here and walked by the reader. Returns the note.
  std::string ImportFile(const std::string& path, const ImportReader& reader);
  // The present state is the one on disk: the changed flag clears.
  void MarkSaved();
  // The present state is not on disk (changes recovered after a crash): the flag sets.
  void MarkUnsaved();

  // What the reader of the last load skipped or defaulted. The notes stay until the next load:
  // they describe the file as it was read.
  const std::vector<Finding>& LoadNotes() const { return report_.notes; }
  // True when the notes' file is an import (its text is the import text), false when it is
  // the native file.
  bool NotesInImportText() const { return importLoaded_; }
  // True while the text the notes' lines count in is shown as it was read: the import text
  // until an export replaces it; the native text until it is first rebuilt.
  bool ReadTextShown() const;
  // The load notes and every finding of a check of the stack-up as it stands. Findings carry
  // the line their entry was read from while the entries and that text are as read.
  std::vector<Finding> Check() const;

  // The text an export built replaces the import text.
  void SetImportText(TextLines lines);

  // A made-up name ("unnamed") or a file whose own extension is not ".stak" (any letter case)
  // is saved under a name the user chooses.
  bool NeedsName() const;
  // Builds the native text and writes it. On success the document is named `path` and is in
  // its saved state; on failure (FileError) name, flag and steps stay as they were.
  void SaveAs(const std::string& path);

  // Recomputes the derived data and rebuilds the native text, as every refresh does.
  void Refresh();

  // Applies an edit. A change of any stored field becomes one undo step named `stepName`,
  // drops the steps that could be redone and sets the changed flag.
  EditResult Apply(const std::string& stepName, const EditOperation& operation);

  bool CanUndo() const { return current_ > 0; }
  bool CanRedo() const { return current_ + 1 < history_.size(); }
  // Name of the step that Undo (Redo) would take back (do again); empty when none.
  std::string UndoName() const;
  std::string RedoName() const;
  // Restores the stack-up and the native text of the step before (after); returns the entry
  // that step was about. The changed flag clears exactly at the state last saved.
  EntryRef Undo();
  EntryRef Redo();
  bool AtSavedState() const { return saved_ && *saved_ == current_; }
  size_t StepCount() const { return history_.size() - 1; }

 private:
  struct State {
    StakSnapshot snapshot;
    TextLines stakText;
    std::string name;  // of the step that led here
    EntryRef entry;
    bool asRead = false;  // the entries and native text as the last load left them
  };
  void Restore(const State& state);
  void Notify(std::initializer_list<DocumentEvent> events) const {
    if (!quiet_) listeners_.Notify(events);
  }
  void Reset();
  void PushStep(std::string name, EntryRef entry);

  Tstak stak_;
  std::string importSource_;
  std::string fileName_;
  TextEncoding encoding_ = TextEncoding::Windows1252;
  TextLines stakText_;
  TextLines importText_;
  std::vector<State> history_;
  size_t current_ = 0;
  std::optional<size_t> saved_;
  LoadReport report_;
  bool importLoaded_ = false;
  bool importTextAsRead_ = false;
  ListenerList<DocumentChange> listeners_;
  PathReader reader_;
  std::string openMessage_;
  // Set while one operation makes several changes that listeners hear of once, at its end.
  bool quiet_ = false;
};

}  // namespace model
