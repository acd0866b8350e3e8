/*
 * Replaces whole files through a temporary file and a rename, reads whole files back, and finds
 * and deletes the temporaries an interrupted write leaves. A write checks the target, creates the
 * temporary beside it, fills and syncs it, checks the target again, then renames. That order
 * matters: the target's name moves to the new content only once the content is on disk. The naming
 * scheme is shared between creation and cleanup, so a change to the mark or suffix must be made in
 * both.
 */
#include "platform/engine/core/files.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp";
constexpr int kNameAttempts = 64;

// A name no other write (of this run or another) is likely to pick. Never
// from the game's random generator: that one belongs to the run's replay.
std::string UniqueSuffix() {
  // Drawn once per process; the process id is mixed in so that two runs differ even if their
  // random draws match.
  static const uint64_t seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}() ^ uint64_t(::getpid());
  static std::atomic<uint64_t> counter{0};
  // The counter gives every call its own input, and the mixing steps are one-to-one on 64 bits, so
  // a process does not repeat a suffix until the counter wraps.
  uint64_t x = seed + 0x9e3779b97f4a7c15ull * ++counter;  // splitmix64
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  // Sixteen hex digits, all of which pass the letters-and-digits test in IsTemporaryOf.
  return fmt::format("{:016x}", x ^ (x >> 31));
}

std::string Describe(const char* what, const std::filesystem::path& path, int error) {
  return fmt::format("{} {}: {}", what, path.string(), std::strerror(error));
}

// Creates a fresh temporary beside `path`; its descriptor, or -1 with `problem` set.
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path& tmp, std::string& problem) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Appending to the full path keeps the temporary in the target's own directory, hence normally
    // on one filesystem, which rename needs.
    tmp = path.string() + std::string(kTemporaryMark) + "-" + UniqueSuffix();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    // Only a name collision is worth another try; an error such as a missing directory or no
    // permission would come back for every name.
    if (errno != EEXIST) {
      problem = Describe("cannot create", tmp, errno);
      return -1;
    }
  }
  problem = fmt::format("cannot create a temporary file beside {}", path.string());
  return -1;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal arrived before any byte was written, so the same range is tried again. A short
    // write instead advances `done` and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Absent or a regular file (never followed): the only targets a rename may replace.
bool MayReplace(const std::filesystem::path& path, std::string& problem) {
  struct stat st {};
  // lstat reports on a link itself, so a link to a regular file is refused rather than replaced.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    problem = Describe("cannot inspect", path, errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  problem = fmt::format("{} is not a regular file; it is left as it is", path.string());
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* problem) {
  std::string why;
  const auto fail = [&](std::string text) {
    if (problem) *problem = std::move(text);
    return false;
  };
  std::error_code ec;
  // The error is not examined here: if the directory is still missing, creating the temporary
  // fails and reports why.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (!MayReplace(path, why)) return fail(why);
  std::filesystem::path tmp;
  const int fd = CreateTemporary(path, tmp, why);
  if (fd < 0) return fail(why);
  const bool written = WriteAll(fd, bytes);
  // errno is saved at once because the later close and unlink may overwrite it.
  const int writeError = errno;
  // The data must reach the disk before the rename does, or a power loss could leave the target's
  // name on an empty or partial file.
  const bool synced = written && ::fsync(fd) == 0;
  const int syncError = errno;
  ::close(fd);
  if (!written || !synced) {
    ::unlink(tmp.c_str());
    return fail(Describe("cannot write", tmp, written ? syncError : writeError));
  }
  // Checked again right before the rename: something may have appeared meanwhile.
  if (!MayReplace(path, why)) {
    ::unlink(tmp.c_str());
    return fail(why);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(tmp.c_str());
    return fail(Describe("cannot replace", path, renameError));
  }
  // Make the rename itself durable.
  if (path.has_parent_path()) {
    // Best effort: the new content is already in place, so a directory that cannot be opened or
    // synced does not turn the result into a failure.
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  // An empty file sets the fail bit on `buffer`, not on `in`, so it counts as read and gives an
  // empty text.
  if (in.bad()) return false;
  out = buffer.str();
  return true;
}

// For target "a.json", "a.json.tmp-1f" leaves "-1f" after the mark and matches; "a.json.tmp-" and
// "a.json.tmp-1_f" do not.
bool IsTemporaryOf(std::string_view name, std::string_view target) {
  if (target.empty() || !name.starts_with(target)) return false;
  std::string_view rest = name.substr(target.size());
  if (!rest.starts_with(kTemporaryMark)) return false;
  rest.remove_prefix(kTemporaryMark.size());
  if (rest.empty()) return true;
  if (rest.front() != '-' || rest.size() == 1) return false;
  for (const char c : rest.substr(1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

int RemoveLeftoverTemporaries(const std::filesystem::path& directory,
                              const std::function<bool(std::string_view target)>& isTarget) {
  int removed = 0;
  std::error_code ec;
  // An error opening or advancing the listing ends the loop, and the count so far is returned; a
  // missing directory gives 0.
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The last mark is the one that counts: "a.tmp.tmp-12" belongs to target "a.tmp". A name that
    // begins with its last mark has no target and is skipped.
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) continue;
    const std::string_view target = std::string_view(name).substr(0, mark);
    if (!IsTemporaryOf(name, target) || !isTarget(target)) continue;
    // unlink removes a link itself, never what it points at, and refuses folders.
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace engine
