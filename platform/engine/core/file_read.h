#pragma once
// Reading files that come from outside (game files, input scripts, saves,
// preferences): only regular files, never more than a stated size. A
// directory, FIFO or device is refused by name before anything opens it, so
// a pipe cannot block a run and /dev/zero cannot fill memory.

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

// Largest files read, in bytes. A file above its cap is refused unread.
inline constexpr size_t kMaxGameFileBytes = size_t(64) << 20;     // game, scene, template and bindings files
inline constexpr size_t kMaxInputScriptBytes = size_t(16) << 20;  // input scripts
inline constexpr size_t kMaxSaveBytes = size_t(16) << 20;         // one save slot's file
inline constexpr size_t kMaxPreferencesBytes = size_t(1) << 20;   // the preferences file

// What the path is when it is not a regular file, as a message tail:
// "no such file", "is a directory, not a file", "is a FIFO (named pipe), not a
// file", "is a device, not a file", "is a socket, not a file". Empty for a
// regular file (links are followed).
std::string NotARegularFile(const std::filesystem::path& path);

// Why a file was not read; `text` is a message tail as above, or "is 70000000
// bytes, more than the 67108864 a file of its kind may have", "cannot be read".
struct ReadProblem {
  enum class Kind { None, NotRegular, TooLarge, Unreadable };
  Kind kind = Kind::None;
  std::string text;
  explicit operator bool() const { return kind != Kind::None; }
};

// The whole file into `out` (untouched on a problem).
ReadProblem ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out);

}  // namespace engine
