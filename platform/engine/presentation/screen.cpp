/*
 * Keeps the display settings in the running engine's Screen service and answers for them through
 * static calls. Each call looks the service up through Find; without an engine, reads give fixed
 * defaults and writes do nothing. Sizes and the vertical-sync count are brought into range before
 * they are stored, so readers need no checks of their own.
 */
#include "platform/engine/presentation/screen.h"

#include <algorithm>

namespace engine {

Screen* Screen::Find() {
  Engine* engine = Engine::TryCurrent();
  return engine ? &engine->Service<Screen>() : nullptr;
}

int Screen::width() {
  const Screen* s = Find();
  return s ? s->width_ : kDefaultWidth;
}

int Screen::height() {
  const Screen* s = Find();
  return s ? s->height_ : kDefaultHeight;
}

bool Screen::fullScreen() {
  const Screen* s = Find();
  return s ? s->fullScreen_ : true;
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
  Screen* s = Find();
  if (!s) return;
  // The native size puts no upper limit on what is stored here.
  s->width_ = std::max(width, 1);
  s->height_ = std::max(height, 1);
  s->fullScreen_ = fullScreen;
}

void Screen::SetFullScreen(bool fullScreen) {
  if (Screen* s = Find()) s->fullScreen_ = fullScreen;
}

Resolution Screen::nativeResolution() {
  const Screen* s = Find();
  return s ? s->native_ : Resolution{kDefaultWidth, kDefaultHeight};
}

void Screen::SetNativeResolution(Resolution resolution) {
  if (Screen* s = Find()) s->native_ = {std::max(resolution.width, 1), std::max(resolution.height, 1)};
}

std::vector<Resolution> Screen::resolutions() {
  // The common sizes up to the display's own, smallest first.
  static const Resolution kCommon[] = {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};
  const Resolution native = nativeResolution();
  std::vector<Resolution> out;
  for (const Resolution& r : kCommon)
    if (r.width <= native.width && r.height <= native.height) out.push_back(r);
  // Later table entries are larger in width or height, so a native size found in the table can
  // only be last here and is not added twice. 2560x1080 is not in the table, so it follows
  // 1920x1080; 1024x600 is below every entry and becomes the only one.
  if (out.empty() || !(out.back() == native)) out.push_back(native);
  return out;
}

int Screen::vSyncCount() {
  const Screen* s = Find();
  return s ? s->vSyncCount_ : 0;
}

void Screen::SetVSyncCount(int count) {
  if (Screen* s = Find()) s->vSyncCount_ = std::clamp(count, 0, 4);
}

bool Screen::supportsImageEffects() {
  const Screen* s = Find();
  return s ? s->supportsImageEffects_ : true;
}

void Screen::SetSupportsImageEffects(bool supported) {
  if (Screen* s = Find()) s->supportsImageEffects_ = supported;
}

}  // namespace engine
