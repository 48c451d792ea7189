// What the command-line tool needs from the operating system: loading a shared library at run
// time, the running program's folder and byte-exact standard streams. The one place that knows
// the system calls for them (POSIX or Windows).
#pragma once

#include <string>
#include <string_view>

namespace cli {

class SharedLibrary {
 public:
  // Opens the library at `path` (UTF-8) with every symbol bound now; on failure loaded() is
  // false and error() tells why.
  explicit SharedLibrary(const std::string& path);
  // Leaves the library loaded: libraries that start threads or register exit handlers (the
  // painter's toolkit does) must not be unloaded before the process ends.
  ~SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // Address of an exported symbol; null when the library has none of that name.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The folder holding the running executable (UTF-8); empty when the system cannot tell.
std::string ExecutableFolder();

// File name of a loadable module called `base` on this system: "base.so" or "base.dll".
std::string ModuleFileName(std::string_view base);

// Standard output and error pass bytes through unchanged (Windows would otherwise turn every LF
// into CR LF), so the tool prints the same bytes on every system.
void SetBinaryStandardStreams();

// A write past the file-size limit fails like any other instead of killing the process (POSIX
// sends SIGXFSZ), so the tool reports it and leaves no temporary file behind.
void FailWritesPastTheFileSizeLimit();

}  // namespace cli
