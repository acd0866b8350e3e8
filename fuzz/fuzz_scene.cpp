// A scene file as the runner's target, read and checked as `check` does.

#include "fuzz/support.h"
#include "platform/framework/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Quiet();
  const std::filesystem::path file = fuzz::Scratch() / "fuzz.scene.json";
  fuzz::WriteFile(file, data, size);
  framework::Runtime runtime;
  engine::Diagnostics errors;
  runtime.Load(file, errors);
  return 0;
}
