// The runner killed (SIGKILL) at random moments while it writes saves and
// preferences, many times over one data directory: afterwards every file is
// a complete version (the one before the run or one the run wrote), and each next run
// starts without a complaint. What the kills leave behind (temporaries) is
// removed by the next start.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kKills = 120;
constexpr int kLongestWaitMs = 60;  // the first run's start takes a few, every frame after it writes
// A slower build (the sanitizers) starts more slowly: kills are spread over
// twice the clean run's length when that is longer.

// Two scenes that hand over to each other every frame; each flips a
// preference (written before every change of scene), adds one to the
// counter and saves its own slot.
const char* kGame = R"({"name": "Kill", "scenes": ["a.scene.json", "b.scene.json"], "startScene": "A",
  "globals": [{"id": 1, "type": "int", "value": 0}]})";

std::string Scene(const char* name, bool side, int slot, const char* next) {
  return nlohmann::json::parse(R"({"objects": [{"name": "Writer", "components": [{"type": "ActionList", "fields": {
    "runOnStart": true, "actions": [
      {"type": "ActionSetVariable", "fields": {"variable": 1, "value": 1, "change": "Add"}},
      {"type": "ActionSaveToPreferences", "fields": {"prefname": "side"}},
      {"type": "ActionSaveGame", "fields": {}},
      {"type": "ActionChangeScene", "fields": {}}]}}]}]})")
      .patch(json::array({{{"op", "add"}, {"path", "/scene"}, {"value", name}},
                          {{"op", "add"}, {"path", "/objects/0/components/0/fields/actions/1/fields/state"}, {"value", side}},
                          {{"op", "add"}, {"path", "/objects/0/components/0/fields/actions/2/fields/id"}, {"value", slot}},
                          {{"op", "add"}, {"path", "/objects/0/components/0/fields/actions/3/fields/scene"}, {"value", next}}}))
      .dump();
}

std::string Read(const fs::path& p) {
  std::stringstream s;
  s << std::ifstream(p, std::ios::binary).rdbuf();
  return s.str();
}

class KillDuringSave : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vq_kill_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "game.json") << kGame;
    std::ofstream(root / "a.scene.json") << Scene("A", true, 1, "B");
    std::ofstream(root / "b.scene.json") << Scene("B", false, 2, "A");
    data = root / "data";
  }
  void TearDown() override { fs::remove_all(root); }

  // Starts the runner on the game and the data directory, its log on standard error.
  pid_t Spawn(const std::string& frames) const {
    std::vector<std::string> args = {VQ_RUNNER, "run", (root / "game.json").string(), "--frames", frames,
                                     "--data-dir", data.string(), "--verbose", "--report", (root / "report.json").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, (root / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, VQ_RUNNER, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    EXPECT_EQ(rc, 0) << "cannot start " << VQ_RUNNER;
    return rc == 0 ? pid : -1;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
  // Error lines the last run wrote while it read what the earlier ones left.
  std::vector<std::string> Complaints() const {
    std::vector<std::string> out;
    std::istringstream lines(Read(root / "stderr.txt"));
    for (std::string line; std::getline(lines, line);)
      if (line.find("] error: ") != std::string::npos) out.push_back(line);
    return out;
  }
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> out;
    for (const fs::path& dir : {data, data / "saves"}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
    }
    return out;
  }

  fs::path root, data;
};

TEST_F(KillDuringSave, EveryFileIsTheOldOrTheNewVersion) {
  // A clean run first: what complete files look like.
  const auto started = std::chrono::steady_clock::now();
  const pid_t first = Spawn("4");
  ASSERT_GT(first, 0);
  const int status = Wait(first);
  const auto cleanRun = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const uint64_t longestWaitUs = std::max<uint64_t>(kLongestWaitMs * 1000, 2 * uint64_t(cleanRun.count()));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(root / "stderr.txt");
  std::map<std::string, std::string> picture;  // the screenshot of a slot is the same picture every time
  for (const char* name : {"Vellquarin_1.png", "Vellquarin_2.png"}) picture[name] = Read(data / "saves" / name);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int leftBehind = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const pid_t pid = Spawn("1000000");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % longestWaitUs));
    ::kill(pid, SIGKILL);
    Wait(pid);
    EXPECT_EQ(Complaints(), std::vector<std::string>());
    leftBehind += !Temporaries().empty();

    // Old or new, each file is whole: it reads, and it is byte for byte what a write makes of what it read.
    for (const fs::path& file : {data / "preferences.json", data / "saves" / "Vellquarin_1.save",
                                 data / "saves" / "Vellquarin_2.save"}) {
      const std::string bytes = Read(file);
      const json j = json::parse(bytes, nullptr, false);
      ASSERT_FALSE(j.is_discarded()) << file << ": " << bytes;
      EXPECT_EQ(bytes, j.dump(2) + "\n") << file;
      EXPECT_TRUE(j.contains(file.extension() == ".save" ? "globals" : "values")) << file << ": " << bytes;
    }
    for (const auto& [name, bytes] : picture) EXPECT_EQ(Read(data / "saves" / name), bytes) << name;
  }
  EXPECT_GT(leftBehind, 0) << "no kill landed in the middle of a write";

  // A run that only starts and ends, writing nothing: no complaint, no temporaries left.
  const pid_t last = Spawn("0");
  ASSERT_GT(last, 0);
  const int lastStatus = Wait(last);
  EXPECT_TRUE(WIFEXITED(lastStatus) && WEXITSTATUS(lastStatus) == 0);
  EXPECT_EQ(Complaints(), std::vector<std::string>());
  EXPECT_EQ(Temporaries(), std::vector<std::string>());
}

}  // namespace
