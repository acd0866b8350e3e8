/*
 * Calls one bounded file read on a small file, a missing path, a directory, a pipe, a device and
 * an oversized file, and checks the kind of problem, its message and the output string for each.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine/core/file_read.h"

namespace {

namespace fs = std::filesystem;
using engine::ReadProblem;

TEST(ReadRegularFile, RefusesWhatIsNotAFileAndWhatIsTooLarge) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("vq_file_read_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the read.
  std::ofstream(dir / "small.txt") << "hello";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  { std::ofstream(dir / "big.bin"); }
  fs::resize_file(dir / "big.bin", 4097);  // sparse: costs no disk
  struct Case {
    fs::path path;
    ReadProblem::Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {dir / "small.txt", ReadProblem::Kind::None, ""},
      {dir / "none.txt", ReadProblem::Kind::NotRegular, "no such file"},
      {dir, ReadProblem::Kind::NotRegular, "is a directory, not a file"},
      {dir / "pipe", ReadProblem::Kind::NotRegular, "is a FIFO (named pipe), not a file"},  // would block a read
      {"/dev/zero", ReadProblem::Kind::NotRegular, "is a device, not a file"},            // would never end
      {dir / "big.bin", ReadProblem::Kind::TooLarge, "is 4097 bytes, more than the 4096 a file of its kind may have"},
  };
  for (const Case& c : cases) {
    // The starting text shows whether a refused read leaves the output alone.
    std::string out = "untouched";
    const ReadProblem problem = engine::ReadRegularFile(c.path, 4096, out);
    EXPECT_EQ(problem.kind, c.kind) << c.path;
    EXPECT_EQ(problem.text, c.text) << c.path;
    EXPECT_EQ(out, problem ? "untouched" : "hello") << c.path;
  }
  fs::remove_all(dir);
}

}  // namespace
