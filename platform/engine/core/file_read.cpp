/*
 * Reads a whole regular file into a string, up to a size limit set by the caller. The path is
 * checked first and the opened descriptor again, both through one classifier that answers with an
 * empty string for a regular file. Failures to open, check or read come back as a kind with a
 * phrase.
 */
#include "platform/engine/core/file_read.h"

#include <cerrno>

#include <fmt/format.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO (named pipe), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

}  // namespace

std::string NotARegularFile(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows symbolic links, so a link is judged by its target.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot be read";
  return KindOf(st.st_mode);
}

ReadProblem ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out) {
  using Kind = ReadProblem::Kind;
  // The kind is picked by comparing text, so this phrase must match the one in NotARegularFile. A
  // missing file counts as NotRegular.
  if (std::string kind = NotARegularFile(path); !kind.empty())
    return {kind == "cannot be read" ? Kind::Unreadable : Kind::NotRegular, kind};
  // Non-blocking, so a path swapped for a FIFO since the check cannot hang the open; checked again on the descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {Kind::Unreadable, "cannot be read"};
  ReadProblem problem;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = {Kind::Unreadable, "cannot be read"};
  } else if (std::string kind = KindOf(st.st_mode); !kind.empty()) {
    problem = {Kind::NotRegular, kind};
  } else if (size_t(st.st_size) > maxBytes) {
    // A file of exactly maxBytes still passes.
    problem = {Kind::TooLarge,
               fmt::format("is {} bytes, more than the {} a file of its kind may have", st.st_size, maxBytes)};
  }
  std::string bytes;
  if (!problem) {
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    // A file that grows while we read is cut at its size when opened.
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = {Kind::Unreadable, "cannot be read"};
        break;
      }
      if (n == 0) break;
      done += size_t(n);
    }
    // A file that shrinks meanwhile ends early without a problem: 100 bytes at opening but 60 read
    // gives 60.
    bytes.resize(done);
  }
  ::close(fd);
  // On failure the caller's string keeps its old content.
  if (!problem) out = std::move(bytes);
  return problem;
}

}  // namespace engine
