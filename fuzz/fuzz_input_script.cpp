// An input script as --input reads it: parsed, its names checked against the
// game's bindings, then played for a few seconds on the walkway game.

#include <string_view>

#include "fuzz/support.h"
#include "platform/framework/runtime.h"
#include "platform/input/input_script.h"

namespace {

constexpr int kFrames = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Quiet();
  input::InputScript script;
  engine::Diagnostics problems;
  if (!input::InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.input", script,
                                 problems))
    return 0;
  framework::Runtime runtime;
  if (!runtime.Load(std::filesystem::path(VQ_SOURCE_DIR) / "scenes/walkway/game.json", problems)) __builtin_trap();
  if (!script.CheckNames(runtime.input(), problems)) return 0;
  runtime.SetScript(std::move(script));
  runtime.dataDir = fuzz::Scratch() / "data";
  runtime.Start();
  for (int i = 0; i < kFrames && !runtime.engine().QuitRequested(); ++i) runtime.Step(runtime.frameDelta);
  return 0;
}
