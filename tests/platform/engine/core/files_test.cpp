// Atomic writes against what a data directory may hold: leftovers of cut
// short writes, links planted where a temporary or the target would go,
// and targets that are not regular files.

#include "platform/engine/core/files.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a private folder under the system's temporary directory, with "data" for the
// files under test and "elsewhere" for what links point at. The process id and test name in the
// path keep parallel runs apart.
class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vq_files_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left the same folder behind, and its files would spoil the
    // exact directory listings.
    fs::remove_all(root);
    fs::create_directories(root / "data");
    fs::create_directories(root / "elsewhere");
  }
  void TearDown() override { fs::remove_all(root); }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement and
  // can be read on the next line.
  static void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // A missing file and an empty one both read as an empty string.
  static std::string Read(const fs::path& p) {
    std::stringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
  }
  // Lists one level only, links and folders included. A set is used because directory order is
  // unspecified.
  std::set<std::string> Names(const fs::path& dir) const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
  }
  fs::path root;
};

TEST_F(AtomicWrite, NeverFollowsALeftoverTemporary) {
  const fs::path target = root / "data" / "preferences.json";
  const fs::path victim = root / "elsewhere" / "victim";
  Put(victim, "precious");
  Put(target, "old");
  // The plain name earlier versions wrote through, and one shaped like today's names.
  fs::create_symlink(victim, target.string() + ".tmp");
  // Both links lead to the victim, so a write that opened either name as its temporary would
  // overwrite "precious".
  fs::create_symlink(victim, target.string() + ".tmp-0000000000000000");

  std::string problem;
  ASSERT_TRUE(engine::WriteFileAtomically(target, "new", &problem)) << problem;
  EXPECT_EQ(Read(target), "new");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(Read(victim), "precious");
  // Leftovers are not this write's business; the owner's next start removes them.
  EXPECT_EQ(Names(root / "data"),
            (std::set<std::string>{"preferences.json", "preferences.json.tmp", "preferences.json.tmp-0000000000000000"}));
}

TEST_F(AtomicWrite, RefusesTargetsThatAreNotRegularFiles) {
  const fs::path victim = root / "elsewhere" / "victim";
  Put(victim, "precious");
  const fs::path link = root / "data" / "link.save", folder = root / "data" / "folder.save",
                 fifo = root / "data" / "fifo.save";
  fs::create_symlink(victim, link);
  fs::create_directories(folder);
  // Opening a FIFO for writing normally blocks until a reader appears, so the kind of target has
  // to be checked before it is opened, or this test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const fs::path& target : {link, folder, fifo}) {
    SCOPED_TRACE(target.filename().string());
    std::string problem;
    EXPECT_FALSE(engine::WriteFileAtomically(target, "new", &problem));
    EXPECT_NE(problem.find("is not a regular file"), std::string::npos) << problem;
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_EQ(Names(root / "data"), (std::set<std::string>{"link.save", "folder.save", "fifo.save"}));  // no temporaries
}

TEST(TemporaryNames, BelongToTheirTarget) {
  struct Case {
    const char* name;
    const char* target;
    bool temporary;
  };
  // A temporary is the target's name plus ".tmp", or plus ".tmp-" and a suffix. The suffix must
  // not be empty, and "1.2" fails because of its dot. An empty target has no temporaries, so even
  // ".tmp" is refused.
  const Case cases[] = {
      {"a.save.tmp", "a.save", true},          {"a.save.tmp-3f09ab", "a.save", true},
      {"a.save", "a.save", false},             {"a.save.tmp-", "a.save", false},
      {"a.save.tmpl", "a.save", false},        {"a.save.tmp-1.2", "a.save", false},
      {"a.save.corrupt-1", "a.save", false},   {"b.save.tmp", "a.save", false},
      {".tmp", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::IsTemporaryOf(c.name, c.target), c.temporary) << c.name;
}

TEST_F(AtomicWrite, LeftoversAreRemovedWithoutFollowingThem) {
  const fs::path data = root / "data", victim = root / "elsewhere" / "victim";
  Put(victim, "precious");
  for (const char* name : {"mine.json", "mine.json.tmp", "mine.json.tmp-77aa", "other.json.tmp", "mine.json.tmpl"})
    Put(data / name, "x");
  fs::create_symlink(victim, data / "mine.json.tmp-link0");
  fs::create_directories(data / "mine.json.tmp-dir0");
  // The callback gets the target name worked out from each temporary and says whether the caller
  // owns it, so other.json.tmp stays.
  const int removed =
      engine::RemoveLeftoverTemporaries(data, [](std::string_view target) { return target == "mine.json"; });
  // The three are the plain .tmp, the one ending in 77aa and the link, which is removed itself
  // while its victim stays. The folder is kept although its name fits.
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(Names(data), (std::set<std::string>{"mine.json", "other.json.tmp", "mine.json.tmpl", "mine.json.tmp-dir0"}));
  EXPECT_EQ(Read(victim), "precious");
}

}  // namespace
