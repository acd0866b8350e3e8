/*
 * Writes a game's JSON files into a private temporary folder and runs them in one Runtime.
 * LoadScenes builds the text of the game file from its scene map and passes it to Load, which
 * writes everything before the runtime reads it. FramesOf and Errors look at the engine's log, not
 * at the fixture's own state.
 */
#include "tests/support/framework_fixture.h"

#include <unistd.h>

#include <fstream>

namespace testing_support {

FrameworkFixture::FrameworkFixture() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterised tests have slashes in their names, which would create nested folders.
  for (char& c : name)
    if (c == '/') c = '_';
  // The process id keeps test processes running side by side out of each other's folders.
  dir = std::filesystem::temp_directory_path() / ("vq_fw_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  runtime = std::make_unique<framework::Runtime>();
}

FrameworkFixture::~FrameworkFixture() {
  // The runtime goes first, so the folder still exists while it shuts down.
  runtime.reset();
  std::filesystem::remove_all(dir);
}

void FrameworkFixture::Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }

std::vector<std::string> FrameworkFixture::Load(const std::string& game,
                                                const std::map<std::string, std::string>& files) {
  for (const auto& [file, text] : files) Write(file, text);
  Write("game.json", game);
  engine::Diagnostics problems;
  // Starts only a game that loaded; otherwise the caller gets the problems and an unstarted
  // runtime.
  if (runtime->Load(dir / "game.json", problems)) runtime->Start();
  return problems.Texts();
}

std::vector<std::string> FrameworkFixture::LoadScenes(const std::map<std::string, std::string>& scenes,
                                                      const std::string& extra, const std::string& start) {
  std::string list;
  // The map is sorted, so scenes are listed by file name, whatever order the test wrote them in.
  for (const auto& [file, text] : scenes) list += (list.empty() ? "\"" : ", \"") + file + "\"";
  std::string game = "{\"scenes\": [" + list + "]";
  if (!start.empty()) game += ", \"startScene\": \"" + start + "\"";
  if (!extra.empty()) game += ", " + extra;
  return Load(game + "}", scenes);
}

std::vector<int64_t> FrameworkFixture::FramesOf(const std::string& text) {
  std::vector<int64_t> frames;
  for (const auto& e : engine::Log::Entries())
    if (e.text == text) frames.push_back(e.frame);
  return frames;
}

std::vector<std::string> FrameworkFixture::Errors() {
  std::vector<std::string> out;
  for (const auto& e : engine::Log::Entries())
    if (e.level == engine::LogLevel::Error) out.push_back(e.text);
  return out;
}

}  // namespace testing_support
