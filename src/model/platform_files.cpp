/*
 * Wraps the POSIX and Windows calls for creating a file that must not exist yet, flushing it and
 * its folder, copying another file's permissions and owner, and testing write access, and turns
 * error numbers into short reasons. A NewFile expects Create to succeed first, then Write as often
 * as needed, then SyncAndClose. Each failing step stores its reason for why(), and the destructor
 * closes a descriptor still open.
 */
#include "model/platform_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace model::platform {

namespace {

// The causes a user can act on get words of their own; others the system's text.
std::string Reason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "no such folder";
    case ENAMETOOLONG:
      return "the name is too long";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "the file system is read-only";
    case ENOSPC:
      return "the disk is full";
    case EFBIG:
      return "the file is too large";
    case EEXIST:
      return "a file of that name is in the way";
    default:
      return std::generic_category().message(error);
  }
}

}  // namespace

std::string Reason(const std::error_code& error) {
#if defined(_WIN32)
  // The system's codes are not errno values there.
  const bool errnoValue = error.category() == std::generic_category();
#else
  // On POSIX both categories carry errno values, so both get the words above. Other categories
  // keep their own message.
  const bool errnoValue =
      error.category() == std::generic_category() || error.category() == std::system_category();
#endif
  return errnoValue ? Reason(error.value()) : error.message();
}

#if defined(_WIN32)

NewFile::~NewFile() {
  if (fd_ >= 0) _close(fd_);
}

bool NewFile::Create(const std::filesystem::path& path) {
  fd_ = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
  if (fd_ < 0) why_ = Reason(errno);
  return fd_ >= 0;
}

bool NewFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // _write takes an unsigned count, so bytes go in pieces of at most 1 GiB, and a short write
    // loops on with the rest.
    const unsigned piece =
        bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes.size());
    const int n = _write(fd_, bytes.data(), piece);
    if (n <= 0) {
      why_ = Reason(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void NewFile::TakeModeAndOwnerOf(const std::filesystem::path& model) {
  // Windows keeps only the read-only attribute here, and a read-only target is refused.
  (void)model;
}

bool NewFile::SyncAndClose() {
  bool ok = _commit(fd_) == 0;
  if (!ok) why_ = Reason(errno);
  // A close failure is reported only when the flush succeeded, so why() keeps the first cause.
  if (_close(fd_) != 0 && ok) {
    ok = false;
    why_ = Reason(errno);
  }
  fd_ = -1;
  return ok;
}

void SyncFolder(const std::filesystem::path&) {}

bool MayWrite(const std::filesystem::path& path) {
  return _waccess(path.c_str(), 2) == 0;
}

#else

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool NewFile::Create(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) why_ = Reason(errno);
  return fd_ >= 0;
}

bool NewFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // A write cut short by a signal is retried. A write of zero bytes with no error is reported as
    // a full disk.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why_ = Reason(n < 0 ? errno : ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void NewFile::TakeModeAndOwnerOf(const std::filesystem::path& model) {
  struct stat st {};
  // When the model cannot be read, the new file keeps the mode it was created with.
  if (::stat(model.c_str(), &st) != 0) return;
  // The owner first: changing it may clear the set-id bits, which the mode then restores.
  if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
    [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  }
  // The mask keeps the permission, set-id and sticky bits and drops the file-type bits of st_mode.
  [[maybe_unused]] const int ignored = ::fchmod(fd_, st.st_mode & 07777);
}

bool NewFile::SyncAndClose() {
  bool ok = ::fsync(fd_) == 0;
  if (!ok) why_ = Reason(errno);
  if (::close(fd_) != 0 && ok) {
    ok = false;
    why_ = Reason(errno);
  }
  fd_ = -1;
  return ok;
}

void SyncFolder(const std::filesystem::path& folder) {
  // An empty folder path means the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool MayWrite(const std::filesystem::path& path) {
  return ::access(path.c_str(), W_OK) == 0;
}

#endif

// Large pages are 2 MiB; a buffer below four of them gains nothing.
void AdviseLargePages([[maybe_unused]] char* data, [[maybe_unused]] size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kLarge = size_t{2} << 20;
  if (size < 4 * kLarge) return;
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  // Rounds the start up and the end down to 2 MiB boundaries, so only whole large pages inside the
  // buffer are advised. For example, 10 MiB at 0x100000 advises 0x200000 to 0xA00000.
  const std::uintptr_t first = (address + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t last = (address + size) & ~(kLarge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace model::platform
