// Writes that never destroy the old file: a temporary file beside it, flushed, renamed over it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "model/platform_files.h"
#include "model/text_file.h"
#include "model/text_shared.h"

namespace model {

namespace fs = std::filesystem;

namespace {

// The file a path names once every symbolic link on the way to it is followed: a save writes
// the file the link names and keeps the link. A link that names nothing yet gives the path the
// file is to be created at.
fs::path FollowLinks(fs::path path) {
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// A name for the temporary file beside `target`: the target's name with a tail that no other
// write picks, cut so the whole stays within the 255 bytes a file name may have.
fs::path TemporaryBeside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string tail =
      ".~" + std::to_string(stamp % 1000000007) + "-" + std::to_string(counter++) + ".tmp";
  const std::u8string full = target.filename().u8string();
  std::string name(full.begin(), full.end());
  constexpr size_t kMaxName = 255;
  if (name.size() + tail.size() > kMaxName) {
    size_t keep = kMaxName - tail.size();
    // Cut at the start of a character, never inside one.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  name += tail;
  return target.parent_path() / fs::path(std::u8string(name.begin(), name.end()));
}

// Temporary files of earlier writes to `target` that never reached their rename (the program
// was killed): the next write of the same target removes them.
void RemoveLeftTemporaries(const fs::path& target, const fs::path& keep) {
  const std::u8string full = target.filename().u8string();
  const std::string name(full.begin(), full.end());
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec),
       end;
       !ec && it != end; it.increment(ec)) {
    const std::u8string u8 = it->path().filename().u8string();
    const std::string other(u8.begin(), u8.end());
    // NAME.~DIGITS-DIGITS.tmp, NAME cut short when the whole would pass 255 bytes.
    const size_t tail = other.rfind(".~");
    if (tail == std::string::npos || other.size() < tail + 8 ||
        other.compare(other.size() - 4, 4, ".tmp") != 0)
      continue;
    const std::string digits = other.substr(tail + 2, other.size() - 4 - tail - 2);
    const size_t dash = digits.find('-');
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (dash == 0 || dash == std::string::npos || dash + 1 == digits.size() ||
        !std::all_of(digits.begin(), digits.begin() + static_cast<long>(dash), isDigit) ||
        !std::all_of(digits.begin() + static_cast<long>(dash) + 1, digits.end(), isDigit))
      continue;
    const std::string stem = other.substr(0, tail);
    const bool cut = other.size() >= 250 && name.compare(0, stem.size(), stem) == 0;
    if ((stem != name && !cut) || it->path() == keep) continue;
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(it->path(), ignored)))
      fs::remove(it->path(), ignored);
  }
}

}  // namespace

namespace {

// Why the file a path names (links followed) may not be replaced; empty when it may. Sets
// `existing` when there is a file.
std::string WhyNotReplaced(const fs::path& target, bool& existing) {
  std::error_code ec;
  existing = false;
  // A loop of links names no file: writing would replace the link by a file of its own.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    return "too many levels of symbolic links (a link that leads back to itself?)";
  }
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) return "it is a folder";
  existing = fs::exists(status);
  if (existing) {
    // A file set read-only is kept so, also for a user the system would let write it.
    constexpr fs::perms kWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & kWrite) == fs::perms::none) return "the file is read-only";
    if (!platform::MayWrite(target)) return "permission denied: you may not write this file";
  }
  return {};
}

}  // namespace

void CheckWritableTarget(const std::string& path) {
  bool existing = false;
  const std::string why = WhyNotReplaced(FollowLinks(PathFromUtf8(path)), existing);
  if (!why.empty()) throw FileError("Cannot write file \"" + path + "\": " + why);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const fs::path target = FollowLinks(PathFromUtf8(path));
  const fs::path temp = TemporaryBeside(target);
  bool created = false;
  auto fail = [&](const std::string& why) {
    std::error_code ec;
    if (created) fs::remove(temp, ec);
    throw FileError("Cannot write file \"" + path + "\": " + why);
  };
  std::error_code ec;
  bool existing = false;
  if (const std::string why = WhyNotReplaced(target, existing); !why.empty()) fail(why);
  // The temporary name is kept short, so an over-long name would only fail at the rename.
  const std::u8string name = target.filename().u8string();
  if (name.size() > 255) fail("cannot create a file in its folder: the name is too long");
  {
    platform::NewFile out;
    if (!out.Create(temp)) fail("cannot create a file in its folder: " + out.why());
    created = true;
    if (existing) out.TakeModeAndOwnerOf(target);
    // The data reaches the disk before the rename, so a crash leaves the old file or the new.
    if (!out.Write(bytes) || !out.SyncAndClose()) fail("write error (" + out.why() + ")");
  }
  fs::rename(temp, target, ec);
  if (ec) fail(platform::Reason(ec));
  platform::SyncFolder(target.parent_path());
  RemoveLeftTemporaries(target, temp);
}

TextEncoding WriteTextFile(const std::string& path, const TextLines& lines, TextEncoding encoding) {
  TextEncoding used = encoding;
  WriteFileAtomically(path, EncodeText(lines.Joined("\r\n"), encoding, used));
  return used;
}

}  // namespace model
