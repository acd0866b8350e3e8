// A game file as the runner's target, read and checked as `check` does. It
// sits beside copies of the project's scenes, so what it names can be found.

#include "fuzz/support.h"
#include "platform/framework/runtime.h"

namespace {

std::filesystem::path GameFolder() {
  namespace fs = std::filesystem;
  const fs::path scenes = fuzz::Scratch() / "scenes";
  fs::copy(fs::path(VQ_SOURCE_DIR) / "scenes", scenes, fs::copy_options::recursive);
  // The walkway's scenes beside the demo's: game files of either find theirs.
  for (const auto& e : fs::directory_iterator(scenes / "walkway"))
    if (e.path().extension() == ".json" && e.path().filename() != "game.json")
      fs::copy(e.path(), scenes / "demo" / e.path().filename(), fs::copy_options::overwrite_existing);
  return scenes / "demo";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = GameFolder();
  fuzz::Quiet();
  const std::filesystem::path file = folder / "fuzz.game.json";
  fuzz::WriteFile(file, data, size);
  framework::Runtime runtime;
  engine::Diagnostics errors;
  runtime.Load(file, errors);
  return 0;
}
