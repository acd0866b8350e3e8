/*
 * Answers size and full-screen queries from the current engine's Screen service, looked up afresh
 * on each call. With no engine running, reads fall back to defaults and writes are dropped.
 */
#include "platform/engine/screen.h"

#include <algorithm>

namespace engine {
namespace {

Screen* Current() {
  Engine* engine = Engine::TryCurrent();
  return engine ? &engine->Service<Screen>() : nullptr;
}

}  // namespace

int Screen::width() {
  const Screen* s = Current();
  return s ? s->width_ : kDefaultWidth;
}

int Screen::height() {
  const Screen* s = Current();
  return s ? s->height_ : kDefaultHeight;
}

bool Screen::fullScreen() {
  const Screen* s = Current();
  // True matches the initial value of fullScreen_, so callers see the same default either way.
  return s ? s->fullScreen_ : true;
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
  Screen* s = Current();
  if (!s) return;
  s->width_ = std::max(width, 1);
  s->height_ = std::max(height, 1);
  s->fullScreen_ = fullScreen;
}

void Screen::SetFullScreen(bool fullScreen) {
  if (Screen* s = Current()) s->fullScreen_ = fullScreen;
}

}  // namespace engine
