// What the core's file reads and writes need from the operating system beyond the standard
// library: creating a file exclusively, flushing it to the disk, giving it another file's
// permissions and owner, asking whether this user may write a file, and large pages for a
// large buffer. The one place in the core that knows the system calls for them (POSIX or
// Windows).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace model::platform {

// A new file that is written, flushed to the disk and closed.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates the file; fails when anything exists at `path`. On failure, why() tells.
  bool Create(const std::filesystem::path& path);
  // Writes every byte.
  bool Write(std::string_view bytes);
  // Gives the file the permission bits of `model`, and its owner and group where this user
  // may (else the group alone, else neither).
  void TakeModeAndOwnerOf(const std::filesystem::path& model);
  // Flushes the file's data to the disk and closes it.
  bool SyncAndClose();

  // The reason of the last failure, in words: "no such folder", "permission denied", ...
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  std::string why_;
};

// A failed call's cause in words: "no such folder", "the name is too long", ...
std::string Reason(const std::error_code& error);

// Flushes a folder's entries (a rename in it) to the disk, where the system can.
void SyncFolder(const std::filesystem::path& folder);

// Whether this user may write the existing file at `path`.
bool MayWrite(const std::filesystem::path& path);

// Asks the system to back a large buffer with large pages where it can: a buffer of tens of
// megabytes is otherwise filled in one page fault per 4 KiB. Only a hint; nothing changes for
// the program.
void AdviseLargePages(char* data, size_t size);

}  // namespace model::platform
