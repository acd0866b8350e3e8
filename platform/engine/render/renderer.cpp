#include "platform/engine/render/renderer.h"

#include <algorithm>

#include "platform/engine/core/engine.h"
#include "platform/engine/presentation/screen.h"

namespace engine::render {

void Image::Resize(int w, int h) {
  width = std::max(w, 1);
  height = std::max(h, 1);
  rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
}

namespace {

class SoftwareBackend : public Backend {
 public:
  void DrawFrame(Engine&, Image& target) override {
    if (target.empty()) target.Resize(Screen::width(), Screen::height());
    for (std::size_t i = 0; i < target.rgba.size(); i += 4) {
      target.rgba[i] = target.rgba[i + 1] = target.rgba[i + 2] = 0;
      target.rgba[i + 3] = 255;
    }
  }
};

}  // namespace

std::unique_ptr<Backend> MakeSoftwareBackend() { return std::make_unique<SoftwareBackend>(); }

void RenderFrame(Engine& engine, Image& target) {
  static thread_local std::unique_ptr<Backend> backend = MakeSoftwareBackend();
  backend->DrawFrame(engine, target);
}

}  // namespace engine::render
