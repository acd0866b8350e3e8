#pragma once
// Golden frames: pictures the renderer drew once and a person looked at,
// kept in tests/golden/ and compared with a small tolerance. Set
// VQ_UPDATE_GOLDEN=1 to write them again from what the renderer draws now
// (then look at them before committing).

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/render/png.h"
#include "platform/engine/render/renderer.h"

namespace testing_support {

namespace fs = std::filesystem;

inline constexpr int kGoldenWidth = 192, kGoldenHeight = 108;
// Largest difference allowed in any channel of any pixel: room for float
// rounding between compilers, far below what a changed picture gives.
inline constexpr int kTolerance = 3;

inline fs::path GoldenDir() { return fs::path(VQ_SOURCE_DIR) / "tests" / "golden"; }

// Compares the picture with its golden frame; rewrites the golden frame instead when asked to.
inline void ExpectGolden(const engine::render::Image& image, const std::string& name) {
  const fs::path file = GoldenDir() / (name + ".png");
  if (const char* update = std::getenv("VQ_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    fs::create_directories(GoldenDir());
    ASSERT_TRUE(engine::render::WritePng(file, image)) << file;
    return;
  }
  std::string error;
  const auto golden = engine::ImageFile::Decode(file, &error);
  ASSERT_NE(golden, nullptr) << file << ": " << error;
  ASSERT_EQ(golden->width, image.width) << name;
  ASSERT_EQ(golden->height, image.height) << name;
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4 + size_t(c);
        const int d = std::abs(int(golden->rgba[i]) - int(image.rgba[i]));
        if (d > worst) worst = d, worstX = x, worstY = y;
      }
  if (worst > kTolerance) {
    const fs::path seen = fs::temp_directory_path() / ("vq_seen_" + name + ".png");
    engine::render::WritePng(seen, image);
    ADD_FAILURE() << name << ": pixel (" << worstX << ", " << worstY << ") differs by " << worst
                  << " from the golden frame; the frame drawn is in " << seen;
  }
}

// Loads a scene whose file sits beside the demo's game file, so "art/..."
// names the demo's own pictures.
inline void LoadBesideDemo(engine::Engine& e, const std::string& json) {
  engine::Diagnostics problems;
  const std::string file = std::string(VQ_SOURCE_DIR) + "/scenes/demo/test.scene.json";
  auto data = engine::ParseJson(json, file, problems);
  ASSERT_TRUE(data) << problems.Texts().front();
  engine::LoadResources(e, *data, fs::path(file).parent_path(), file, problems);
  engine::SceneData scene{"Test", *data, file};
  engine::ValidateScene(e, scene, problems);
  ASSERT_TRUE(problems.empty()) << problems.Texts().front();
  e.AddScene(std::move(scene));
  e.LoadSceneNow("Test");
}

// The current frame at the golden size.
inline engine::render::Image DrawGoldenFrame(engine::Engine& e) {
  engine::render::Image image(kGoldenWidth, kGoldenHeight);
  engine::render::RenderFrame(e, image);
  return image;
}

}  // namespace testing_support
