/*
 * Alters rendered pictures in place: camera filters, the blended post-processing stack, and
 * programs chosen by a material's shader. ApplyImageFilters walks a camera's components and
 * ApplyPostProcessing the blended stack, both calling the pixel passes above them, while Blit runs
 * a registered image program from a source to a destination. Noise comes from Hash over the frame
 * number and position, so the same frame gives the same picture. MovieBlurPass alone carries
 * pixels between frames, in a history image the caller keeps. Effects and programs sit in
 * process-wide tables; property sheets belong to one engine.
 */
#include "platform/engine/render/passes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/image_filters.h"

namespace engine::render {
namespace {

// A well-mixed 32-bit value of a few integers (same on every machine).
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  // The constants added to b and c let their default zeros still stir the value. The products
  // wrap, which is well defined for unsigned integers; changing any constant changes the noise of
  // every pass that draws on this.
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Mixes b into a by w (0..256).
void Mix(uint8_t* a, const uint8_t* b, int w) {
  // Adding 128 rounds to nearest: 100 and 200 at w = 128 give 150. At w = 0 a stays exact, and at
  // 256 it becomes b.
  for (int c = 0; c < 4; ++c) a[c] = uint8_t((a[c] * (256 - w) + b[c] * w + 128) >> 8);
}

}  // namespace

void ChromaticAberrationPass(Image& image, float offset) {
  // Written as a negated comparison so that a NaN offset also leaves the picture alone.
  if (!(std::abs(offset) > 0.01f) || image.empty()) return;
  const int w = image.width, h = image.height;
  const float cx = float(w) * 0.5f;
  // The shift of each column: stronger toward the left and right edges (full
  // offset there, about a third of it in the middle column).
  thread_local std::vector<int> shifts;
  thread_local std::vector<uint8_t> line;
  shifts.resize(size_t(w));
  for (int x = 0; x < w; ++x) {
    const float edge = (float(x) - cx) / cx;
    // With an offset of 12 the leftmost column shifts by 12 and the middle one by 0.35 * 12 = 4.2,
    // rounded to 4.
    shifts[size_t(x)] = int(std::lround(offset * (0.35f + 0.65f * std::abs(edge))));
  }
  line.resize(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = image.at(0, y);
    // Reads come from a copy of the row, since pixels to the left have already been overwritten
    // when a shift points back at them.
    std::copy(p, p + line.size(), line.begin());
    for (int x = 0; x < w; ++x) {
      const int shift = shifts[size_t(x)];
      // Red is fetched from one side and blue from the other, with the border pixel repeated past
      // the edges. Green and alpha stay put.
      const int xr = std::clamp(x + shift, 0, w - 1), xb = std::clamp(x - shift, 0, w - 1);
      p[size_t(x) * 4] = line[size_t(xr) * 4];
      p[size_t(x) * 4 + 2] = line[size_t(xb) * 4 + 2];
    }
  }
}

void MovieBlurPass(Image& image, Image& history, float radius, float factor) {
  if (!(radius > 0.f) || image.empty()) {
    // Emptying the history makes the next blurred frame start afresh instead of mixing in an old
    // picture.
    history.width = history.height = 0;
    history.rgba.clear();
    return;
  }
  // The weight of the history in 256ths: factor 1 and radius 4 give 4 / 8, so 128. The cap of 0.9
  // (230) makes sure some of the new picture always shows and trails fade.
  const int keep = int(std::lround(std::clamp(factor, 0.f, 1.f) * std::clamp(radius / (radius + 4.f), 0.f, 0.9f) * 256.f));
  // A history of another size, as on the first frame or after a resize, is not mixed in, only
  // replaced below.
  if (history.width == image.width && history.height == image.height && keep > 0)
    for (size_t i = 0; i < image.rgba.size(); i += 4) Mix(&image.rgba[i], &history.rgba[i], keep);
  // The mixed picture is kept, not the raw one, so earlier frames linger with a weight that
  // shrinks each time.
  history = image;
}

namespace {
// p[i] = clamp(p[i] + add[i], 0, high) over a run of bytes (a loop that vectorises).
void AddClamped(uint8_t* __restrict p, const int8_t* __restrict add, int bytes, int high) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(std::clamp(int(p[i]) + int(add[i]), 0, high));
}
}  // namespace

void FilmGrainPass(Image& image, float amount, int64_t frame) {
  // At most 48 levels either way, which fits the int8_t noise below. Amounts that round to 0 do
  // nothing.
  const int strength = int(std::lround(std::clamp(amount, 0.f, 1.f) * 48.f));
  if (strength <= 0) return;
  const uint64_t range = uint64_t(2 * strength + 1);
  // A tile of noise made for this frame, laid over the picture with a
  // different column offset on each row, so no pattern repeats visibly.
  constexpr int kTile = 256;
  thread_local std::vector<int> tile;
  // Twice the tile's width, so a row may start at any offset from 0 to 255 and still read 256
  // values without wrapping.
  tile.resize(size_t(kTile) * 2);
  uint32_t state = Hash(uint32_t(frame), 0x6A09E667u) | 1u;  // never 0, which xorshift keeps
  for (int& n : tile) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Scales the 32-bit state to 0..range-1 without a division, then centres it. Amount 0.5 has
    // strength 24 and range 49, giving -24..24.
    n = int((uint64_t(state) * range) >> 32) - strength;
  }
  // Premultiplied: the grain is scaled by the pixel's coverage (n * a / 255;
  // an opaque pixel takes n as it is) and each channel kept within 0..a.
  // A stretch of pixels of one alpha (most of a picture) takes the tile's
  // noise as bytes (0 on the alpha byte), scaled once for that alpha.
  const auto grainOf = [](int n, int a) { return a == 255 ? n : (n * a * 257) >> 16; };
  thread_local std::vector<int8_t> bytes;
  bytes.resize(tile.size() * 4);
  // Starts at a value no alpha has: `bytes` outlives the call, but the tile it was scaled from is
  // new.
  int bytesAlpha = -1;  // the alpha `bytes` is scaled for
  for (int y = 0; y < image.height; ++y) {
    const size_t offset = Hash(uint32_t(y), uint32_t(frame), 0x3C6EF372u) % uint32_t(kTile);
    const int* noise = &tile[offset];
    uint8_t* p = image.at(0, y);
    for (int x0 = 0; x0 < image.width; x0 += kTile) {
      const int end = std::min(image.width - x0, kTile);
      uint8_t* q = p + size_t(x0) * 4;
      const uint8_t alpha = q[3];
      bool uniform = true;
      // Only a stretch with a single alpha can use the prepared bytes; a mixed one is scaled pixel
      // by pixel further down.
      for (int x = 1; x < end; ++x) uniform &= q[x * 4 + 3] == alpha;
      if (uniform) {
        if (bytesAlpha != alpha) {
          bytesAlpha = alpha;
          for (size_t k = 0; k < tile.size(); ++k) {
            const int8_t g = int8_t(grainOf(tile[k], alpha));
            bytes[k * 4] = bytes[k * 4 + 1] = bytes[k * 4 + 2] = g;
            bytes[k * 4 + 3] = 0;
          }
        }
        // The noise on the alpha byte is 0 and the upper limit is alpha itself, so one loop over
        // all four channels leaves alpha unchanged.
        AddClamped(q, &bytes[offset * 4], end * 4, alpha);
        continue;
      }
      for (int x = 0; x < end; ++x) {
        uint8_t* px = q + x * 4;
        const int a = px[3];
        const int g = grainOf(noise[x], a);
        px[0] = uint8_t(std::clamp(px[0] + g, 0, a));
        px[1] = uint8_t(std::clamp(px[1] + g, 0, a));
        px[2] = uint8_t(std::clamp(px[2] + g, 0, a));
      }
    }
  }
}

// A running sum holds the window of 2 * radius + 1 pixels; each step adds the pixel entering and
// subtracts the one leaving, so the cost per pixel does not grow with the radius. Splitting the
// square into a row and a column pass gives the same window shape.
void BoxBlur(Image& image, int radius) {
  if (radius <= 0 || image.empty()) return;
  const int w = image.width, h = image.height, span = 2 * radius + 1;
  std::vector<uint8_t> tmp(image.rgba.size());
  // Rows into tmp, then columns back (edges repeat the border pixel).
  for (int y = 0; y < h; ++y) {
    int sum[4] = {0, 0, 0, 0};
    // Fills the window around pixel 0, where the places left of the border all count the border
    // pixel.
    for (int k = -radius; k <= radius; ++k)
      for (int c = 0; c < 4; ++c) sum[c] += image.at(std::clamp(k, 0, w - 1), y)[c];
    for (int x = 0; x < w; ++x) {
      uint8_t* t = &tmp[(size_t(y) * size_t(w) + size_t(x)) * 4];
      for (int c = 0; c < 4; ++c) t[c] = uint8_t(sum[c] / span);
      const uint8_t* out = image.at(std::clamp(x - radius, 0, w - 1), y);
      const uint8_t* in = image.at(std::clamp(x + radius + 1, 0, w - 1), y);
      for (int c = 0; c < 4; ++c) sum[c] += in[c] - out[c];
    }
  }
  const auto T = [&](int x, int y) { return &tmp[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
  for (int x = 0; x < w; ++x) {
    int sum[4] = {0, 0, 0, 0};
    for (int k = -radius; k <= radius; ++k)
      for (int c = 0; c < 4; ++c) sum[c] += T(x, std::clamp(k, 0, h - 1))[c];
    for (int y = 0; y < h; ++y) {
      uint8_t* p = image.at(x, y);
      for (int c = 0; c < 4; ++c) p[c] = uint8_t(sum[c] / span);
      const uint8_t* out = T(x, std::clamp(y - radius, 0, h - 1));
      const uint8_t* in = T(x, std::clamp(y + radius + 1, 0, h - 1));
      for (int c = 0; c < 4; ++c) sum[c] += in[c] - out[c];
    }
  }
}

void HoleBlurPass(Image& image, float radius, float spotSize, float centerX, float centerY, float edgeSoftness) {
  const int r = int(std::lround(std::clamp(radius, 0.f, 64.f)));
  if (r <= 0 || image.empty()) return;
  // The whole picture is blurred once into a copy, then mixed back by distance from the centre, so
  // the spot itself keeps its sharp pixels.
  Image blurred = image;
  BoxBlur(blurred, r);
  const float aspect = float(image.width) / float(image.height);
  const float spot = std::max(spotSize, 0.f) * 0.5f;
  // The floor keeps the division below away from zero and leaves a narrow ramp at the spot's edge.
  const float soft = std::max(edgeSoftness, 0.02f);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Viewport units from the bottom left; distance measured with square pixels.
      const float vx = (float(x) + 0.5f) / float(image.width), vy = 1.f - (float(y) + 0.5f) / float(image.height);
      const float d = std::hypot((vx - centerX) * aspect, vy - centerY);
      // spotSize is a diameter in picture heights. With 0.5 and a softness of 0.25, a pixel 0.375
      // from the centre gets t = (0.375 - 0.25) / 0.25 = 0.5, an even mix.
      const float t = std::clamp((d - spot) / soft, 0.f, 1.f);
      Mix(image.at(x, y), blurred.at(x, y), int(std::lround(t * 256.f)));
    }
}

void GlitchPass(Image& image, float amount, int64_t frame) {
  const float a = std::clamp(amount, 0.f, 1.f);
  if (a <= 0.f || image.empty()) return;
  const int w = image.width;
  // A height of 1080 gives bands of 45 rows; small pictures get at least 2, which also keeps the
  // divisor from being 0.
  const int band = std::max(image.height / 24, 2);
  std::vector<uint8_t> row(size_t(w) * 4);
  for (int y = 0; y < image.height; ++y) {
    // Rows of a band share one hash and so move together. Dividing the frame by 3 holds a pattern
    // for three frames.
    const uint32_t hb = Hash(uint32_t(y / band), uint32_t(frame / 3), 17u);
    // About a fifth of the bands at full amount move; each by up to a tenth of the width.
    if (float(hb % 1000u) / 1000.f > a * 0.2f) continue;
    // Uses higher bits than the test above, so the shift is not tied to the small remainders that
    // passed it. The range is -1000..1000 thousandths.
    const int shift = int(float(int(hb >> 10) % 2001 - 1000) / 1000.f * a * float(w) * 0.1f);
    if (shift == 0) continue;
    uint8_t* line = image.at(0, y);
    std::copy(line, line + row.size(), row.begin());
    for (int x = 0; x < w; ++x) {
      const int sx = std::clamp(x - shift, 0, w - 1);
      std::copy_n(&row[size_t(sx) * 4], 4, line + size_t(x) * 4);
    }
  }
}

void NoisyGlitchPass(Image& image, float noiseAmount, float glitchAmount, int64_t frame) {
  // Runs first, so the noise lines and grain are laid over the shifted bands and are not torn by
  // them.
  GlitchPass(image, glitchAmount, frame);
  const float n = std::clamp(noiseAmount, 0.f, 1.f);
  if (n <= 0.f) return;
  for (int y = 0; y < image.height; ++y) {
    const uint32_t hl = Hash(uint32_t(y), uint32_t(frame), 91u);
    if (float(hl % 1000u) / 1000.f > n * 0.08f) continue;  // a few bright noise lines
    for (int x = 0; x < image.width; ++x) {
      uint8_t* p = image.at(x, y);
      const int v = int(Hash(uint32_t(x), uint32_t(y), uint32_t(frame)) % 160u) + 96;
      // v lies in 96..255 and is scaled by alpha before averaging, then capped at alpha to stay
      // premultiplied. On an opaque pixel, 100 with v = 200 becomes 150.
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min((p[c] + v * p[3] / 255 + 1) / 2, int(p[3])));
    }
  }
  FilmGrainPass(image, n * 0.5f, frame);
}

void ApplyImageFilters(const Camera& camera, Image& image, Image& history, int64_t frame) {
  bool blurred = false;
  for (const auto& owned : camera.object().components()) {
    Component* c = owned.get();
    if (!c->enabled()) continue;
    // The first matching cast wins, so a filter type derived from another one listed here must be
    // tested before its base.
    if (auto* f = dynamic_cast<ChromaticAberrationFilter*>(c)) {
      ChromaticAberrationPass(image, f->offset);
    } else if (auto* f = dynamic_cast<MovieBlurFilter*>(c)) {
      MovieBlurPass(image, history, f->radius, f->factor);
      blurred = true;
    } else if (auto* f = dynamic_cast<FilmGrainFilter*>(c)) {
      FilmGrainPass(image, f->amount, frame);
    } else if (auto* f = dynamic_cast<HoleBlurFilter*>(c)) {
      HoleBlurPass(image, f->radius * std::max(f->size, 0.f), f->spotSize, f->centerX, f->centerY,
                   std::max(f->edgeAlphaBlur, f->innerAlphaBlur));
    } else if (auto* f = dynamic_cast<NoisyGlitchFilter*>(c)) {
      NoisyGlitchPass(image, f->noiseAmount, f->glitchAmount, frame);
    } else if (auto* f = dynamic_cast<GlitchFilter*>(c)) {
      GlitchPass(image, f->glitchAmount, frame);
    } else if (auto* hook = dynamic_cast<CameraImageEffect*>(c)) {
      // The hook writes to a copy, so one that draws nothing leaves the picture as it was. A
      // result of another size is dropped.
      Image shown = image;
      hook->OnRenderImage(image, shown, frame, Engine::Current().gameTime());
      if (shown.width == image.width && shown.height == image.height) image = std::move(shown);
    }
  }
  // Without an enabled movie blur the history is let go, so turning the filter on later does not
  // bring back a stale frame.
  if (!blurred && !history.rgba.empty()) history = Image();
}

// ------------------------------------------------------------ the stack

namespace {

struct RegisteredEffect {
  NamedValues<float> defaults;
  FullScreenEffect effect;
};

std::map<std::string, RegisteredEffect, std::less<>>& Effects() {
  // Built on first use, so effects can register during static initialisation in any order.
  // std::less<> allows lookup by string_view without making a string.
  static std::map<std::string, RegisteredEffect, std::less<>> effects;
  return effects;
}

}  // namespace

bool FullScreenEffects::Register(std::string name, NamedValues<float> defaults, FullScreenEffect effect) {
  // A name registered again replaces the earlier entry. The constant true lets a call initialise a
  // variable.
  Effects()[std::move(name)] = {std::move(defaults), std::move(effect)};
  return true;
}

const FullScreenEffect* FullScreenEffects::Find(std::string_view name) {
  auto it = Effects().find(name);
  // Map entries do not move when others are added, so the pointer stays good.
  return it == Effects().end() ? nullptr : &it->second.effect;
}

const NamedValues<float>* FullScreenEffects::Defaults(std::string_view name) {
  auto it = Effects().find(name);
  return it == Effects().end() ? nullptr : &it->second.defaults;
}

// ------------------------------------------------------- image programs

namespace {

std::map<std::string, ImageProgram, std::less<>>& ImageProgramTable() {
  static std::map<std::string, ImageProgram, std::less<>> programs;
  return programs;
}

// The property sheets of one engine, by shader name.
class PropertySheets : public EngineService {
 public:
  explicit PropertySheets(Engine&) {}
  std::map<std::string, std::unique_ptr<Material>, std::less<>> sheets;
};

}  // namespace

bool ImagePrograms::Register(std::string shaderName, ImageProgram program) {
  ImageProgramTable()[std::move(shaderName)] = std::move(program);
  return true;
}

const ImageProgram* ImagePrograms::Find(std::string_view shaderName) {
  auto it = ImageProgramTable().find(shaderName);
  return it == ImageProgramTable().end() ? nullptr : &it->second;
}

void Blit(const Image& source, Image& destination, const Material* material, int64_t frame, double time) {
  // Copied before any program is looked up: without a material, shader or registered program, Blit
  // is a plain copy.
  if (&destination != &source) destination = source;
  const Shader* shader = material ? material->shader.get() : nullptr;
  const ImageProgram* program = shader ? ImagePrograms::Find(shader->name) : nullptr;
  if (!program || source.empty()) return;
  if (&destination == &source) {
    // A program reading and writing the same image would see its own output, so blitting in place
    // reads from a copy.
    const Image copy = source;
    (*program)({copy, destination, material, frame, time});
  } else {
    (*program)({source, destination, material, frame, time});
  }
}

Material* PropertySheet(std::string_view shaderName) {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return nullptr;
  auto& sheets = engine->Service<PropertySheets>().sheets;
  auto it = sheets.find(shaderName);
  // Made on first request and kept, so values set on a sheet are still there the next time it is
  // asked for. Another engine has its own.
  if (it == sheets.end()) it = sheets.emplace(std::string(shaderName), Material::Create(Shader::Find(shaderName))).first;
  return it->second.get();
}

void ApplyPostProcessing(Image& image, int64_t frame, double time) {
  const BlendedPostProcess stack = PostProcessStack::Blend(&FullScreenEffects::Defaults);
  // Intensity 1 means a shift of 12 pixels at the left and right edges.
  if (stack.chromaticAberration.active) ChromaticAberrationPass(image, stack.chromaticAberration.intensity * 12.f);
  // Comes after the aberration, so the grain is not split into coloured fringes. Custom effects
  // then see both; names without a registered effect are skipped.
  if (stack.grain.active) FilmGrainPass(image, stack.grain.intensity, frame);
  for (const BlendedPostProcess::Custom& c : stack.custom)
    if (const FullScreenEffect* effect = FullScreenEffects::Find(c.name)) (*effect)({image, c.floats, frame, time});
}

}  // namespace engine::render
