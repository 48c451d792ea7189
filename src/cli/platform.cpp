/*
 * Implements the operating-system helpers twice, for Windows and for POSIX, chosen at compile time
 * by _WIN32. SharedLibrary's constructor either keeps a handle or records the system's error text,
 * and Symbol looks a name up only through an open handle. ExecutableFolder and Utf8 hand paths
 * back as UTF-8 bytes, empty when the folder is unknown. The stream and file-size functions are
 * empty on the system that needs no change.
 */
#include "cli/platform.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <dlfcn.h>

#include <csignal>
#endif

namespace cli {

namespace fs = std::filesystem;

namespace {

// Copies the UTF-8 form byte for byte, so the result does not depend on the system's narrow
// encoding.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

#if defined(_WIN32)

SharedLibrary::SharedLibrary(const std::string& path) {
  // Built from UTF-8 so that the wide-character call receives non-ASCII names correctly.
  const fs::path p(std::u8string(path.begin(), path.end()));
  // No error box from the system when the file or one of its libraries is missing.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  handle_ = reinterpret_cast<void*>(LoadLibraryW(p.c_str()));
  // Read before the error mode is restored, so the code is the one left by the load.
  const DWORD code = GetLastError();
  SetErrorMode(oldMode);
  if (handle_ == nullptr) error_ = std::system_category().message(static_cast<int>(code));
}

void* SharedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string ExecutableFolder() {
  // Starts at MAX_PATH characters and doubles while the name fills the whole buffer: 260, then
  // 520, and so on.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the name was cut off.
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return Utf8(fs::path(buffer).parent_path());
}

std::string ModuleFileName(std::string_view base) {
  return std::string(base) + ".dll";
}

void SetBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// Windows sends no SIGXFSZ, so nothing is needed.
void FailWritesPastTheFileSizeLimit() {}

#else

SharedLibrary::SharedLibrary(const std::string& path) {
  // RTLD_NOW makes unresolved symbols fail here rather than at the first call; RTLD_LOCAL keeps
  // the module's symbols out of the global lookup.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror can return null, hence the fallback text.
    const char* why = dlerror();
    error_ = why != nullptr ? why : "unknown error";
  }
}

void* SharedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

std::string ExecutableFolder() {
  std::error_code ec;
  // Linux names the running program here; other systems fall back to the library search path.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return Utf8(exe.parent_path());
}

std::string ModuleFileName(std::string_view base) {
  return std::string(base) + ".so";
}

void SetBinaryStandardStreams() {}

void FailWritesPastTheFileSizeLimit() {
  // With the signal ignored, a write past the limit returns the EFBIG error instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
}

#endif

}  // namespace cli
