// A preferences file as a run finds it in its data directory. What reads
// is written back and must read the same again.

#include "fuzz/support.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/files.h"
#include "platform/engine/core/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static engine::Engine engine;
  fuzz::Quiet();
  const fs::path dir = fuzz::Scratch() / "data";
  fs::remove_all(dir);  // files kept aside by the last input
  fuzz::WriteFile(dir / engine::Preferences::kFileName, data, size);

  const fs::path file = dir / engine::Preferences::kFileName;
  // Written back from what was read, then read and written again: the same bytes.
  const auto rewrite = [&] {
    engine::Preferences p(engine);
    p.SetDirectory(dir);
    if (!fs::exists(file)) return std::string();  // refused, and kept aside
    p.SetInt("\x01pending", 1);
    p.DeleteKey("\x01pending");
    if (!p.Save()) __builtin_trap();
    std::string bytes;
    engine::ReadWholeFile(file, bytes);
    return bytes;
  };
  const std::string once = rewrite();
  if (once.empty()) return 0;
  if (rewrite() != once) __builtin_trap();
  return 0;
}
