#pragma once
// Frames to files: `vellquarin render` and the run's `--screenshot-at`.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

// One `--screenshot-at FRAME:FILE`: the picture after that frame, as a PNG file.
struct ScreenshotAt {
  int64_t frame = 0;
  std::string file;
};

// Reads "FRAME:FILE" (FRAME a whole number 1 or more); false with `error` set otherwise.
bool ParseScreenshotAt(const std::string& text, ScreenshotAt& out, std::string& error);
// Draws and writes each screenshot when its frame has run. Files that cannot
// be written are added to `failures` (kept alive by the caller).
void AttachScreenshots(engine::Engine& engine, std::vector<ScreenshotAt> shots, std::vector<std::string>* failures);

// `vellquarin render TARGET [run options] --out DIR [--every K]`; argv[1] is "render".
int RenderCommand(int argc, char** argv);

}  // namespace app
