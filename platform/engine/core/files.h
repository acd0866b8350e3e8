#pragma once
// Writing files so that nothing is lost on a bad day: a reader (or the next
// run, after a crash mid-write) sees either the old file or the new one.

#include <filesystem>
#include <string>

namespace engine {

// Temporary file beside the target, write, flush to disk, rename over the
// target. False (the target untouched, the temporary removed) on any failure.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// The whole file, or nullopt-like false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace engine
