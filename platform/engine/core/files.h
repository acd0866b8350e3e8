#pragma once
// Writing files so that nothing is lost on a bad day: a reader (or the next
// run, after a crash mid-write) sees either the old file or the new one.
//
// A write goes through a temporary file beside the target, named
// "<file>.tmp-<random>" and made with an exclusive, no-follow create, so it
// never opens a path that was already there (a leftover, a link planted
// elsewhere). The target is only ever replaced when it is absent or a
// regular file. Temporaries left by a write that was cut short are never
// read; the owner of the files removes them when it next starts
// (RemoveLeftoverTemporaries).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Temporary file beside the target, write, flush to disk, rename over the
// target. False (the target untouched, the temporary removed) on any
// failure, among them a target that is a link, a folder or a device; then
// `problem`, when given, says what went wrong.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* problem = nullptr);

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

// True when `name` is a temporary file a write of the file named `target`
// makes ("<target>.tmp-..."; also the plain "<target>.tmp" earlier versions made).
bool IsTemporaryOf(std::string_view name, std::string_view target);

// Removes from `directory` (not below it) the temporary files of the
// targets `isTarget` accepts (by file name): links are removed as links,
// folders are left alone. The number removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& directory,
                              const std::function<bool(std::string_view target)>& isTarget);

}  // namespace engine
