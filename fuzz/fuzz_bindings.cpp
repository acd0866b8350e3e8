// A bindings file, read as a game's "bindings" path is.

#include "fuzz/support.h"
#include "platform/input/input_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static input::InputSystem system;
  fuzz::Quiet();
  const std::filesystem::path file = fuzz::Scratch() / "bindings.json";
  fuzz::WriteFile(file, data, size);
  system.ResetBindings();
  engine::Diagnostics problems;
  system.LoadBindingsFile(file.string(), problems);
  return 0;
}
