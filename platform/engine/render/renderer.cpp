#include "platform/engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <typeinfo>
#include <unordered_map>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/particles.h"
#include "platform/engine/presentation/post_processing.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/engine/render/passes.h"
#include "platform/engine/render/png.h"
#include "platform/engine/render/shaders.h"
#include "platform/engine/render/text.h"

namespace engine::render {

void Image::Resize(int w, int h) {
  width = std::max(w, 1);
  height = std::max(h, 1);
  rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
}

namespace {

// ------------------------------------------------------------ pixel math

// a * b / 255, rounded (exact for 0..255 inputs).
[[gnu::always_inline]] inline int Mul255(int a, int b) {
  const int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// 0..1 to 0..255, rounded half up (no library call: it runs per fragment).
[[gnu::always_inline]] inline int ToByte(float v) { return ByteFromUnit(v); }

// byte / 255 for every byte.
const struct ByteToFloat {
  float values[256];
  ByteToFloat() {
    for (int i = 0; i < 256; ++i) values[i] = UnitFromByte(i);
  }
  float operator[](int i) const { return values[i]; }
} kByteToFloat;

// Premultiplied "over": src onto dst.
[[gnu::always_inline]] inline void Over(uint8_t* dst, int r, int g, int b, int a) {
  const int inv = 255 - a;
  dst[0] = uint8_t(r + Mul255(dst[0], inv));
  dst[1] = uint8_t(g + Mul255(dst[1], inv));
  dst[2] = uint8_t(b + Mul255(dst[2], inv));
  dst[3] = uint8_t(a + Mul255(dst[3], inv));
}

// Four bytes as one word and back, whatever the machine's byte order.
[[gnu::always_inline]] inline uint32_t Load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
[[gnu::always_inline]] inline void Store4(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t Word(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t px[4] = {r, g, b, a};
  return Load4(px);
}

// Every pixel opaque black.
void FillBlack(Image& image) {
  const uint32_t black = Word(0, 0, 0, 255);
  uint8_t* p = image.rgba.data();
  const size_t n = image.rgba.size() / 4;
  for (size_t i = 0; i < n; ++i) Store4(p + i * 4, black);
}

// Every pixel of the picture made opaque (its colour kept).
void MakeOpaque(Image& image) {
  const uint32_t alpha = Word(0, 0, 0, 255);
  uint8_t* p = image.rgba.data();
  const size_t n = image.rgba.size() / 4;
  for (size_t i = 0; i < n; ++i) Store4(p + i * 4, Load4(p + i * 4) | alpha);
}

// Where each row of a picture is clear, opaque, or in between: the rows of an
// unturned quad skip the clear runs, copy the opaque ones and blend the rest.
// A row's opaque runs come first, then the others (each pixel is drawn once,
// so the order does not matter, and each list is worked without a test per run).
struct TexelRuns {
  struct Run {
    int begin = 0, end = 0;  // picture columns [begin, end)
    uint32_t premultiplied = 0;  // of a run of alpha 1..254: where its texels, premultiplied, start in `premultiplied`
  };
  // Row y: opaque runs [rowStart[y], rowSplit[y]), then runs of alpha 1..254
  // [rowSplit[y], rowStart[y + 1]).
  std::vector<uint32_t> rowStart, rowSplit;
  std::vector<Run> runs;
  std::vector<uint8_t> premultiplied;  // the texels of the runs of alpha 1..254, premultiplied
};

TexelRuns FindRuns(const Pixels& p) {
  TexelRuns t;
  t.rowStart.reserve(size_t(p.height) + 1);
  t.rowSplit.reserve(size_t(p.height));
  std::vector<TexelRuns::Run> partial;
  for (int y = 0; y < p.height; ++y) {
    t.rowStart.push_back(uint32_t(t.runs.size()));
    partial.clear();
    const uint8_t* row = p.rgba.data() + size_t(y) * size_t(p.width) * 4;
    for (int x = 0; x < p.width;) {
      const uint8_t a = row[size_t(x) * 4 + 3];
      if (a == 0) {
        ++x;
        continue;
      }
      const bool opaque = a == 255;
      const int begin = x;
      while (x < p.width && row[size_t(x) * 4 + 3] != 0 && (row[size_t(x) * 4 + 3] == 255) == opaque) ++x;
      if (opaque) {
        t.runs.push_back({begin, x, 0});
        continue;
      }
      partial.push_back({begin, x, uint32_t(t.premultiplied.size())});
      for (int c = begin; c < x; ++c) {
        const uint8_t* texel = row + size_t(c) * 4;
        const int ta = texel[3];
        for (int k = 0; k < 3; ++k) t.premultiplied.push_back(uint8_t(Mul255(texel[k], ta)));
        t.premultiplied.push_back(uint8_t(ta));
      }
    }
    t.rowSplit.push_back(uint32_t(t.runs.size()));
    t.runs.insert(t.runs.end(), partial.begin(), partial.end());
  }
  t.rowStart.push_back(uint32_t(t.runs.size()));
  return t;
}

// A premultiplied row laid over another, pixel by pixel ("over" with no
// test: an opaque pixel replaces, a clear one leaves). Written so the loop vectorises.
void OverRow(uint8_t* __restrict dst, const uint8_t* __restrict src, int pixels) {
  for (int i = 0; i < pixels; ++i) {
    const int inv = 255 - src[i * 4 + 3];
    for (int c = 0; c < 4; ++c) {
      const int t = dst[i * 4 + c] * inv + 128;
      dst[i * 4 + c] = uint8_t(src[i * 4 + c] + ((t + (t >> 8)) >> 8));
    }
  }
}

// -------------------------------------------------------- per-engine state

// What a renderer keeps between frames of one engine: render textures, the
// movie-blur history of each camera, and the texel runs of the pictures drawn.
class RenderState : public EngineService {
 public:
  explicit RenderState(Engine&) {}
  std::map<std::string, Image, std::less<>> textures;
  std::map<uint64_t, Image> history;  // by camera id key
  int64_t texturesFrame = -1;  // frame whose drawing filled `textures`

  // The runs of a decoded picture, found on first use. Pictures are never
  // changed once decoded; an entry whose picture is gone is dropped (another
  // picture may come to lie at its address).
  const TexelRuns* RunsOf(const std::shared_ptr<const Pixels>& pixels) {
    if (!pixels) return nullptr;
    auto it = runs_.find(pixels.get());
    if (it != runs_.end() && !it->second.pixels.expired()) return &it->second.runs;
    if (it != runs_.end()) runs_.erase(it);
    if (runs_.size() >= 256)
      for (auto i = runs_.begin(); i != runs_.end();) i = i->second.pixels.expired() ? runs_.erase(i) : std::next(i);
    return &runs_.emplace(pixels.get(), Cached{pixels, FindRuns(*pixels)}).first->second.runs;
  }

 private:
  struct Cached {
    std::weak_ptr<const Pixels> pixels;
    TexelRuns runs;
  };
  std::unordered_map<const Pixels*, Cached> runs_;
};

// ------------------------------------------------------------- drawing

// What a quad shows.
struct Source {
  const uint8_t* pixels = nullptr;  // null: a solid placeholder
  int stride = 0;                   // bytes a row
  int x = 0, y = 0, width = 1, height = 1;  // the rectangle shown, top-left origin
  bool premultiplied = false;       // render textures are
  bool circle = false;              // placeholder shape
  Color color = Color::White();     // placeholder colour
  const TexelRuns* runs = nullptr;  // of the whole picture; null: not known
};

// Which part of the quad shows (a filled interface image).
struct Fill {
  ImageType type = ImageType::Simple;
  FillMethod method = FillMethod::Horizontal;
  int origin = 0;
  bool clockwise = true;
  float amount = 1.f;

  bool Shows(float u, float v) const {
    if (type != ImageType::Filled) return true;
    if (amount >= 1.f) return true;
    if (amount <= 0.f) return false;
    switch (method) {
      case FillMethod::Horizontal: return origin == 1 ? u >= 1.f - amount : u < amount;
      case FillMethod::Vertical: return origin == 1 ? v >= 1.f - amount : v < amount;
      case FillMethod::Radial360: {
        // Angle from the origin's direction, turning clockwise (or not), 0..1 of a turn.
        static constexpr float kStart[4] = {-1.5707964f, 0.f, 1.5707964f, 3.1415927f};  // bottom, right, top, left
        float a = std::atan2(v - 0.5f, u - 0.5f) - kStart[std::clamp(origin, 0, 3)];
        if (clockwise) a = -a;
        float turn = a / 6.2831855f;
        turn -= std::floor(turn);
        return turn < amount;
      }
    }
    return true;
  }
};

// A quad in target pixels: point(u, v) = origin + u * axisU + v * axisV, with
// (u, v) in 0..1 from the picture's bottom left.
struct Quad {
  float ox = 0, oy = 0, ux = 0, uy = 0, vx = 0, vy = 0;
};

struct Clip {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
};

enum class MaskTest { None, Inside, Outside };

struct DrawOptions {
  Color tint = Color::White();
  float alpha = 1.f;
  bool flipX = false, flipY = false;
  const ShaderProgram* program = nullptr;  // null: the texel as it is
  TexelProgram texels = nullptr;           // the program's texel form, if it has one
  bool ontoClear = false;                  // the target is transparent black under the whole quad
  const Material* material = nullptr;
  const NamedValues<float>* globals = nullptr;
  double time = 0.0;
  const std::vector<uint8_t>* mask = nullptr;
  MaskTest maskTest = MaskTest::None;
  const Fill* fill = nullptr;
};

// Row buffers reused from quad to quad (one set a thread).
std::vector<Fragment>& scratchRow() {
  thread_local std::vector<Fragment> row;
  return row;
}
std::vector<int>& scratchRowX() {
  thread_local std::vector<int> rowX;
  return rowX;
}

// Narrows [xa, xb) to the columns of a row where base + (x + 0.5 - ox) * step
// can lie in [0, 1) (one pixel of slack either way; each pixel is still
// tested exactly); x0, x1 are the quad's bounds.
inline void NarrowColumns(float base, float step, float ox, int x0, int x1, int& xa, int& xb) {
  if (step == 0.f) {
    if (base < 0.f || base >= 1.f) xb = xa;
    return;
  }
  float lo = (0.f - base) / step + ox - 0.5f, hi = (1.f - base) / step + ox - 0.5f;
  if (lo > hi) std::swap(lo, hi);
  // A near-zero step (a quad turned by a right angle) gives bounds far
  // outside the picture: clamp before making whole numbers of them.
  lo = std::clamp(lo, float(x0) - 2.f, float(x1) + 2.f);
  hi = std::clamp(hi, float(x0) - 2.f, float(x1) + 2.f);
  xa = std::max(xa, int(std::floor(lo)) - 1);
  xb = std::min(xb, int(std::ceil(hi)) + 2);
}

std::vector<int>& scratchInts(int which) {
  thread_local std::vector<int> lists[1];
  return lists[which];
}
std::vector<uint8_t>& scratchBytes(int which) {
  thread_local std::vector<uint8_t> lists[2];
  return lists[which];
}

// The columns of an unturned quad, the same on every row: worked out on its
// first band and kept for the others.
struct UnturnedColumns {
  bool ready = false;
  bool empty = false;    // no column shows the picture
  int xs = 0, n = 0;     // the pixels drawn: columns xs .. xs + n - 1
  int cmin = 0, cmax = 0;
  bool rising = true;    // the texel column grows to the right
  size_t texelsAt = 0;   // in the list: the texel column of each pixel drawn (n)
  size_t underAt = 0;    // then how many of them show a texel column before c (width + 1)
};

void FindColumns(const Quad& q, const Source& src, const DrawOptions& o, int x0, int x1, float iux,
                 std::vector<int>& list, UnturnedColumns& out) {
  out.ready = true;
  out.empty = true;
  // u's row part is 0 for an unturned quad: the columns are the same on every row.
  int xa = x0, xb = x1;
  NarrowColumns(0.f, iux, q.ox, x0, x1, xa, xb);
  if (xa >= xb) return;
  const double step = double(iux) * double(src.width);
  // A quad so thin that one pixel spans 100,000 texels or more (a scale
  // near 0) shows nothing: its fixed-point steps would not fit in 64 bits.
  if (!(std::abs(step) < 1e5) || !(std::abs((double(xa) + 0.5 - double(q.ox)) * step) < 1e9)) return;
  int64_t col = int64_t(std::llround((double(xa) + 0.5 - double(q.ox)) * step * 4294967296.0));
  const int64_t colStep = int64_t(std::llround(step * 4294967296.0));
  const int64_t colEnd = int64_t(src.width) << 32;
  const int lastX = src.width - 1;
  // The texel column (flips applied) of each pixel drawn, from column xs on.
  const size_t at = list.size();
  int xs = xa, n = 0;
  for (int x = xa; x < xb; ++x, col += colStep) {
    if (col < 0 || col >= colEnd) {
      if (n > 0) break;  // the columns inside the picture are one stretch
      continue;
    }
    if (n == 0) xs = x;
    const int c = int(col >> 32);
    list.push_back(o.flipX ? lastX - c : c);
    ++n;
  }
  if (n == 0) return;
  const int* cols = list.data() + at;
  out.empty = false;
  out.xs = xs, out.n = n;
  out.rising = cols[0] <= cols[n - 1];
  out.cmin = std::min(cols[0], cols[n - 1]), out.cmax = std::max(cols[0], cols[n - 1]);
  out.texelsAt = at;
  // below[c]: how many pixels show a texel column before c. The pixels of
  // the texel columns [c0, c1) are then one stretch, found without a search.
  out.underAt = list.size();
  list.resize(list.size() + size_t(src.width) + 1, 0);
  int* below = list.data() + out.underAt;
  cols = list.data() + at;
  for (int i = 0; i < n; ++i) ++below[cols[i] + 1];
  for (int c = 0; c < src.width; ++c) below[c + 1] += below[c];
}

// An unturned quad of a picture (no fill, mask or premultiplied source;
// no program or one with a texel form). Along a row the texel column steps
// in 32.32 fixed point from the pixel centres, the same for every row, so
// the column of each pixel is worked out once a quad; the texel row then
// goes by runs: clear runs are skipped, opaque untinted ones copied (or, on
// a row showing the same texel row as the one above, copied from it) and
// the rest blended. A texel program shades each texel of the row once.
// Draws exactly what the pixel-by-pixel sampling draws. `kept` (with its
// list) holds the columns from band to band; null: worked out here.
void DrawUnturned(Image& target, const Quad& q, const Source& src, const DrawOptions& o, int x0, int x1, int y0,
                  int y1, float iux, float ivy, int ta, int tr, int tg, int tb, UnturnedColumns* kept,
                  std::vector<int>* keptList) {
  const bool plainTint = ta == 255 && tr == 255 && tg == 255 && tb == 255;
  UnturnedColumns here;
  UnturnedColumns& columns = kept ? *kept : here;
  std::vector<int>& list = kept ? *keptList : scratchInts(0);
  if (!kept) list.clear();
  if (!columns.ready) FindColumns(q, src, o, x0, x1, iux, list, columns);
  if (columns.empty) return;
  const int xs = columns.xs, n = columns.n, cmin = columns.cmin, cmax = columns.cmax;
  const bool rising = columns.rising;
  // Plain pointers from here on: the loops below store bytes, which the
  // compiler must otherwise assume may change the lists under them.
  const int* const texelOf = list.data() + columns.texelsAt;
  const int* const under = list.data() + columns.underAt;
  const auto pixelsOf = [&](int c0, int c1, int& i0, int& i1) {
    if (rising) i0 = under[c0], i1 = under[c1];
    else i0 = n - under[c1], i1 = n - under[c0];
  };

  // A texel program's row, shaded and premultiplied, for the texel columns cmin..cmax.
  std::vector<uint8_t>& shaded = scratchBytes(0);
  std::vector<uint8_t>& shown = scratchBytes(1);
  if (o.texels) {
    shaded.resize(size_t(cmax - cmin + 1) * 4);
    shown.resize(size_t(cmax - cmin + 1));
  }
  int shadedRow = -1;
  uint8_t* const shade = o.texels ? shaded.data() : nullptr;

  const TexelRuns::Run whole{src.x, src.x + src.width, 0};
  const float srcH = float(src.height);
  int lastRow = -1, lastY = -1;
  for (int y = y0; y < y1; ++y) {
    const float py = float(y) + 0.5f - q.oy;
    float v = py * ivy;
    if (v < 0.f || v >= 1.f) continue;
    if (o.flipY) v = 1.f - v;
    const int sy = src.y + std::min(int((1.f - v) * srcH), src.height - 1);
    const uint8_t* texRow = src.pixels + size_t(sy) * size_t(src.stride) + size_t(src.x) * 4;
    uint8_t* out = target.at(xs, y);
    const bool asAbove = sy == lastRow && y == lastY + 1;
    lastRow = sy, lastY = y;
    if (o.texels && sy != shadedRow) {
      shadedRow = sy;
      for (int c = cmin; c <= cmax; ++c) {
        const uint8_t* t = texRow + size_t(c) * 4;
        uint8_t* f = &shade[size_t(c - cmin) * 4];
        int r = t[0], g = t[1], b = t[2], a = t[3];
        if (!plainTint) a = Mul255(a, ta), r = Mul255(r, tr), g = Mul255(g, tg), b = Mul255(b, tb);
        f[0] = uint8_t(r), f[1] = uint8_t(g), f[2] = uint8_t(b), f[3] = uint8_t(a);
        shown[size_t(c - cmin)] = a != 0;
      }
      o.texels({shaded.data(), cmax - cmin + 1, o.material, o.globals, o.time});
      for (int k = 0; k <= cmax - cmin; ++k) {
        uint8_t* f = &shade[size_t(k) * 4];
        const int a = shown[size_t(k)] ? f[3] : 0;
        f[0] = uint8_t(Mul255(f[0], a)), f[1] = uint8_t(Mul255(f[1], a)), f[2] = uint8_t(Mul255(f[2], a)), f[3] = uint8_t(a);
      }
    }
    // The row's opaque runs [first, split) and the others [split, last)
    // (without runs: the whole row, as others).
    const TexelRuns::Run *first = &whole, *split = first, *last = first + 1;
    if (src.runs) {
      const TexelRuns::Run* all = src.runs->runs.data();
      first = all + src.runs->rowStart[size_t(sy)];
      split = all + src.runs->rowSplit[size_t(sy)];
      last = all + src.runs->rowStart[size_t(sy) + 1];
    }
    // Calls draw(d, i0, i1) for the pixels [i0, i1) of each run that shows.
    const auto forRuns = [&](const TexelRuns::Run* run, const TexelRuns::Run* end, auto&& draw) {
      for (; run != end; ++run) {
        const int c0 = std::max(run->begin - src.x, cmin), c1 = std::min(run->end - src.x, cmax + 1);
        if (c0 >= c1) continue;
        int i0 = 0, i1 = 0;
        pixelsOf(c0, c1, i0, i1);
        if (i0 < i1) draw(out + size_t(i0) * 4, i0, i1, *run);
      }
    };
    const auto copyAbove = [&](uint8_t* d, int i0, int i1, const TexelRuns::Run&) {
      std::memcpy(d, d - size_t(target.width) * 4, size_t(i1 - i0) * 4);
    };
    // Straight alpha over (a texel whose tinted alpha is 0 adds nothing).
    const auto blend = [&](uint8_t* d, int i0, int i1, const TexelRuns::Run&) {
      for (int i = i0; i < i1; ++i, d += 4) {
        const uint8_t* t = texRow + size_t(texelOf[i]) * 4;
        int r = t[0], g = t[1], b = t[2], a = t[3];
        if (!plainTint) a = Mul255(a, ta), r = Mul255(r, tr), g = Mul255(g, tg), b = Mul255(b, tb);
        Over(d, Mul255(r, a), Mul255(g, a), Mul255(b, a), a);
      }
    };
    if (o.texels && o.ontoClear) {
      // Over transparent black a premultiplied colour stays as it is.
      if (asAbove) {
        forRuns(first, last, copyAbove);
      } else {
        forRuns(first, last, [&](uint8_t* d, int i0, int i1, const TexelRuns::Run&) {
          for (int i = i0; i < i1; ++i, d += 4) Store4(d, Load4(&shade[size_t(texelOf[i] - cmin) * 4]));
        });
      }
    } else if (o.texels) {
      // Premultiplied over; a texel left clear adds nothing.
      forRuns(first, last, [&](uint8_t* d, int i0, int i1, const TexelRuns::Run&) {
        for (int i = i0; i < i1; ++i, d += 4) {
          const uint8_t* f = &shade[size_t(texelOf[i] - cmin) * 4];
          Over(d, f[0], f[1], f[2], f[3]);
        }
      });
    } else if (plainTint) {
      if (asAbove) {
        forRuns(first, split, copyAbove);
      } else {
        forRuns(first, split, [&](uint8_t* d, int i0, int i1, const TexelRuns::Run&) {
          for (int i = i0; i < i1; ++i, d += 4) Store4(d, Load4(texRow + size_t(texelOf[i]) * 4));
        });
      }
      if (src.runs) {
        // The picture's own premultiplied texels of the run.
        const uint8_t* const pre = src.runs->premultiplied.data();
        const int shift = src.x;
        forRuns(split, last, [&](uint8_t* d, int i0, int i1, const TexelRuns::Run& run) {
          const uint8_t* p = pre + run.premultiplied;
          const int from = run.begin - shift;  // the run's first texel column
          for (int i = i0; i < i1; ++i, d += 4) {
            const uint8_t* t = p + size_t(texelOf[i] - from) * 4;
            Over(d, t[0], t[1], t[2], t[3]);
          }
        });
      } else {
        forRuns(split, last, blend);
      }
    } else {
      forRuns(first, last, blend);
    }
  }
}

// Nearest-texel sampling, so pictures stay crisp and the same bytes come out everywhere.
void DrawQuad(Image& target, const Quad& q, const Source& src, const DrawOptions& o, const Clip& clip,
              UnturnedColumns* kept = nullptr, std::vector<int>* keptList = nullptr) {
  const float det = q.ux * q.vy - q.uy * q.vx;
  if (!(std::abs(det) > 1e-6f)) return;
  const float xs[4] = {q.ox, q.ox + q.ux, q.ox + q.vx, q.ox + q.ux + q.vx};
  const float ys[4] = {q.oy, q.oy + q.uy, q.oy + q.vy, q.oy + q.uy + q.vy};
  const int x0 = std::max(clip.x0, int(std::floor(*std::min_element(xs, xs + 4))));
  const int x1 = std::min(clip.x1, int(std::ceil(*std::max_element(xs, xs + 4))));
  const int y0 = std::max(clip.y0, int(std::floor(*std::min_element(ys, ys + 4))));
  const int y1 = std::min(clip.y1, int(std::ceil(*std::max_element(ys, ys + 4))));
  if (x0 >= x1 || y0 >= y1) return;
  // Inverse: (u, v) of a pixel centre.
  const float iux = q.vy / det, iuy = -q.vx / det, ivx = -q.uy / det, ivy = q.ux / det;
  const int ta = ToByte(o.tint.a * o.alpha);
  if (ta == 0) return;
  const int tr = ToByte(o.tint.r), tg = ToByte(o.tint.g), tb = ToByte(o.tint.b);
  const bool plainTint = ta == 255 && tr == 255 && tg == 255 && tb == 255;
  const Fill* fill = o.fill && o.fill->type == ImageType::Filled && o.fill->amount < 1.f ? o.fill : nullptr;
  if (o.fill && o.fill->type == ImageType::Filled && !(o.fill->amount > 0.f)) return;
  const bool masked = o.maskTest != MaskTest::None;
  const bool wantInside = o.maskTest == MaskTest::Inside;
  const float srcW = float(src.width), srcH = float(src.height);
  // Placeholder colour, straight alpha, tinted once.
  const int pr = Mul255(ToByte(src.color.r), tr), pg = Mul255(ToByte(src.color.g), tg), pb = Mul255(ToByte(src.color.b), tb);
  const int pa = Mul255(ToByte(src.color.a), ta);
  if (!src.pixels && pa == 0) return;

  const bool simple = src.pixels && !src.premultiplied && !fill && !masked && iuy == 0.f && ivx == 0.f;
  if (simple && (!o.program || o.texels)) {
    DrawUnturned(target, q, src, o, x0, x1, y0, y1, iux, ivy, ta, tr, tg, tb, kept, keptList);
    return;
  }
  const bool copyOpaque = plainTint && !o.program;
  std::vector<Fragment>& row = scratchRow();
  std::vector<int>& rowX = scratchRowX();
  if (o.program) {
    row.reserve(size_t(x1 - x0));
    rowX.reserve(size_t(x1 - x0));
  }
  for (int y = y0; y < y1; ++y) {
    row.clear();
    rowX.clear();
    const float py = float(y) + 0.5f - q.oy;
    const float uy = py * iuy, vy = py * ivy;
    // The columns where u and v can lie in 0..1 (one pixel of slack either
    // way; each pixel is still tested exactly).
    int xa = x0, xb = x1;
    NarrowColumns(uy, iux, q.ox, x0, x1, xa, xb);
    NarrowColumns(vy, ivx, q.ox, x0, x1, xa, xb);
    uint8_t* out = target.at(0, y);
    if (simple) {
      // Not turned, plain texels: v (and so the texel row) is the same along the row.
      float v = vy;
      if (v < 0.f || v >= 1.f) continue;
      if (o.flipY) v = 1.f - v;
      const int sy = src.y + std::min(int((1.f - v) * srcH), src.height - 1);
      const uint8_t* texRow = src.pixels + size_t(sy) * size_t(src.stride) + size_t(src.x) * 4;
      // The texel column in 32.32 fixed point, stepped along the row (whole-number math from here on).
      const double step = double(iux) * double(srcW);
      int64_t col = int64_t(std::llround((double(xa) + 0.5 - double(q.ox)) * step * 4294967296.0));
      const int64_t colStep = int64_t(std::llround(step * 4294967296.0));
      const int64_t colEnd = int64_t(src.width) << 32;
      const int lastX = src.width - 1;
      if (colStep > 0 && !o.flipX && !o.program) {
        // The columns inside the texture, worked out once: no test per pixel.
        int xs = xa;
        if (col < 0) {
          const int64_t skip = (-col + colStep - 1) / colStep;
          xs = int(std::min<int64_t>(int64_t(xb), int64_t(xa) + skip));
          col += (int64_t(xs) - int64_t(xa)) * colStep;
        }
        const int xe = col >= colEnd ? xs : int(std::min<int64_t>(int64_t(xb), int64_t(xs) + (colEnd - 1 - col) / colStep + 1));
        uint8_t* d = out + size_t(xs) * 4;
        for (int x = xs; x < xe; ++x, col += colStep, d += 4) {
          const uint8_t* t = texRow + size_t(col >> 32) * 4;
          int a = t[3];
          if (a == 255 && plainTint) {
            d[0] = t[0], d[1] = t[1], d[2] = t[2], d[3] = 255;
            continue;
          }
          if (a == 0) continue;
          int r = t[0], g = t[1], b = t[2];
          if (!plainTint) a = Mul255(a, ta), r = Mul255(r, tr), g = Mul255(g, tg), b = Mul255(b, tb);
          if (a == 0) continue;
          Over(d, Mul255(r, a), Mul255(g, a), Mul255(b, a), a);
        }
        continue;
      }
      for (int x = xa; x < xb; ++x, col += colStep) {
        if (col < 0 || col >= colEnd) continue;
        const int sx = o.flipX ? lastX - int(col >> 32) : int(col >> 32);
        const uint8_t* t = texRow + size_t(sx) * 4;
        int a = t[3];
        if (a == 0) continue;
        uint8_t* d = out + size_t(x) * 4;
        if (a == 255 && copyOpaque) {
          d[0] = t[0], d[1] = t[1], d[2] = t[2], d[3] = 255;
          continue;
        }
        int r = t[0], g = t[1], b = t[2];
        if (!plainTint) a = Mul255(a, ta), r = Mul255(r, tr), g = Mul255(g, tg), b = Mul255(b, tb);
        if (a == 0) continue;
        if (o.program) {
          row.push_back({kByteToFloat[r], kByteToFloat[g], kByteToFloat[b], kByteToFloat[a]});
          rowX.push_back(x);
          continue;
        }
        Over(d, Mul255(r, a), Mul255(g, a), Mul255(b, a), a);
      }
    } else {
      for (int x = xa; x < xb; ++x) {
        const float px = float(x) + 0.5f - q.ox;
        float u = px * iux + uy, v = px * ivx + vy;
        if (u < 0.f || u >= 1.f || v < 0.f || v >= 1.f) continue;
        if (fill && !fill->Shows(u, v)) continue;
        if (masked && (((*o.mask)[size_t(y) * size_t(target.width) + size_t(x)] != 0) != wantInside)) continue;
        if (o.flipX) u = 1.f - u;
        if (o.flipY) v = 1.f - v;
        int r, g, b, a;
        if (src.pixels) {
          const int sx = src.x + std::min(int(u * srcW), src.width - 1);
          const int sy = src.y + std::min(int((1.f - v) * srcH), src.height - 1);
          const uint8_t* t = src.pixels + size_t(sy) * size_t(src.stride) + size_t(sx) * 4;
          a = t[3];
          if (a == 0) continue;
          if (a == 255 && plainTint && !o.program) {
            // Opaque texel, untinted: premultiplied and straight agree.
            std::memcpy(out + size_t(x) * 4, t, 3);
            out[size_t(x) * 4 + 3] = 255;
            continue;
          }
          r = t[0], g = t[1], b = t[2];
          if (src.premultiplied && a < 255) r = r * 255 / a, g = g * 255 / a, b = b * 255 / a;
          if (!plainTint) a = Mul255(a, ta), r = Mul255(r, tr), g = Mul255(g, tg), b = Mul255(b, tb);
          if (a == 0) continue;
        } else {
          if (src.circle) {
            const float du = u - 0.5f, dv = v - 0.5f;
            if (du * du + dv * dv > 0.25f) continue;
          }
          r = pr, g = pg, b = pb, a = pa;
        }
        if (o.program) {
          row.push_back({kByteToFloat[r], kByteToFloat[g], kByteToFloat[b], kByteToFloat[a]});
          rowX.push_back(x);
          continue;
        }
        Over(out + size_t(x) * 4, Mul255(r, a), Mul255(g, a), Mul255(b, a), a);
      }
    }
    if (!o.program || row.empty()) continue;
    // Runs of neighbouring pixels are shaded together.
    ShadeRow shade{row.data(), int(row.size()), rowX.front(), y, target.width, target.height, o.material, o.globals, o.time};
    (*o.program)(shade);
    for (size_t i = 0; i < row.size(); ++i) {
      const Fragment& f = row[i];
      if (f.a < 0.f) {
        // A clearing fragment: the picture becomes transparent here.
        std::memset(out + size_t(rowX[i]) * 4, 0, 4);
        continue;
      }
      const int a = ToByte(f.a);
      if (a == 0) continue;
      Over(out + size_t(rowX[i]) * 4, Mul255(ToByte(f.r), a), Mul255(ToByte(f.g), a), Mul255(ToByte(f.b), a), a);
    }
  }
}

// Where a camera's picture lies on its target and how world points map to it.
struct View {
  const Camera* camera = nullptr;
  Clip viewport;       // pixels of the target
  float halfHeight = 5.f;
  float aspect = 1.f;  // viewport width / height
  Vector3 position{0.f};
  Quaternion inverseRotation{1.f, 0.f, 0.f, 0.f};

  // Camera-local point (x right, y up, z forward).
  Vector3 Local(const Vector3& world) const { return inverseRotation * (world - position); }
  // Target pixel (top-left origin) of a camera-local point.
  Vector2 Pixel(const Vector3& local) const {
    const float half = camera->orthographic ? halfHeight
                                            : std::max(local.z, 1e-4f) * std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    const float w = float(viewport.x1 - viewport.x0), h = float(viewport.y1 - viewport.y0);
    return {float(viewport.x0) + (local.x / (2.f * half * aspect) + 0.5f) * w,
            float(viewport.y0) + (0.5f - local.y / (2.f * half)) * h};
  }
};

View MakeView(const Camera& camera, const Image& target) {
  View v;
  v.camera = &camera;
  const PixelBox box = CameraViewport(camera, target.width, target.height);
  v.viewport = {int(box.x), int(box.y), int(box.x + box.width), int(box.y + box.height)};
  const int w = std::max(v.viewport.x1 - v.viewport.x0, 1), h = std::max(v.viewport.y1 - v.viewport.y0, 1);
  v.aspect = float(w) / float(h);
  v.halfHeight = camera.orthographicSize;
  v.position = camera.transform().position();
  v.inverseRotation = glm::inverse(camera.transform().rotation());
  return v;
}

Source SourceOf(const Sprite& sprite, RenderState& state) {
  Source s;
  if (!sprite.renderTexture.empty()) {
    auto it = state.textures.find(sprite.renderTexture);
    if (it == state.textures.end() || it->second.empty()) {
      s.color = Color::Clear();
      return s;
    }
    const Image& t = it->second;
    s.pixels = t.rgba.data();
    s.stride = t.width * 4;
    s.width = t.width;
    s.height = t.height;
    s.premultiplied = true;
    return s;
  }
  if (const Pixels* p = sprite.image()) {
    const PixelRect r = sprite.sourceRect();
    if (r.empty()) {
      s.color = Color::Clear();
      return s;
    }
    s.pixels = p->rgba.data();
    s.stride = p->width * 4;
    s = {s.pixels, s.stride, r.x, r.y, r.width, r.height, false, false, Color::White()};
    // The shared picture behind image(), whose runs are kept.
    const std::shared_ptr<const Pixels>& shared = sprite.sheet ? sprite.sheet->file.pixels : sprite.file.pixels;
    if (shared.get() == p) s.runs = state.RunsOf(shared);
    return s;
  }
  s.circle = sprite.shape == SpriteShape::circle;
  s.color = sprite.color;
  return s;
}

// The quad of a sprite placed by a transform, in the view's pixels.
bool SpriteQuad(const View& view, const Sprite& sprite, const Transform& t, Quad& q, float& depth) {
  const Vector2 size = sprite.worldSize();
  if (!(size.x > 0.f) || !(size.y > 0.f)) return false;
  const float x0 = -sprite.pivot.x * size.x, y0 = -sprite.pivot.y * size.y;
  const Vector3 lo = view.Local(t.TransformPoint({x0, y0, 0.f}));
  const Vector3 ru = view.Local(t.TransformPoint({x0 + size.x, y0, 0.f}));
  const Vector3 lv = view.Local(t.TransformPoint({x0, y0 + size.y, 0.f}));
  const Vector3 centre = view.Local(t.position());
  if (centre.z < view.camera->nearClipPlane || centre.z > view.camera->farClipPlane) return false;
  const Vector2 o = view.Pixel(lo), u = view.Pixel(ru), v = view.Pixel(lv);
  q = {o.x, o.y, u.x - o.x, u.y - o.y, v.x - o.x, v.y - o.y};
  depth = centre.z;
  return true;
}

// ------------------------------------------------------------ draw lists

struct Item {
  int layer = 0;   // sorting layer index
  int order = 0;   // sorting order
  float depth = 0; // distance along the camera's forward: farther first
  size_t seq = 0;  // scene order
  const SpriteRenderer* sprite = nullptr;
  const ParticleSystem* particles = nullptr;
};

int SortingLayerIndex(std::string_view name) {
  // The project's sorting layers, back to front; other names sort as "Default".
  static constexpr std::string_view kLayers[] = {"Background", "Default", "Foreground", "UI"};
  for (size_t i = 0; i < std::size(kLayers); ++i)
    if (kLayers[i] == name) return int(i);
  return 1;
}

// The program an object is drawn with by this camera (null: the texel as it
// is); `drawn` false when the camera draws nothing of it: its replacement has
// no program for the object's tag, or the program draws nothing at the
// global floats and material as they are.
const ShaderProgram* ProgramFor(const Camera& camera, const Renderer& renderer, const NamedValues<float>* globals,
                                bool& drawn, TexelProgram& texels) {
  drawn = true;
  texels = nullptr;
  const Material* m = renderer.currentMaterial();
  const Shader* own = m ? m->shader.get() : nullptr;
  if (const Shader* replacement = camera.replacementShader()) {
    const std::string& tag = camera.replacementTag();
    std::string value = own ? own->GetTag(tag) : std::string();
    if (value.empty() && tag == ShaderPrograms::kRenderTypeTag) value = ShaderPrograms::kDefaultRenderType;
    const ShaderProgram* p = ShaderPrograms::Find(replacement->name, value);
    if (!p || ShaderPrograms::Hidden(replacement->name, globals, m)) drawn = false;
    if (p) texels = ShaderPrograms::FindTexels(replacement->name, value);
    return p;
  }
  if (!own || own->name == Renderer::kDefaultShader) return nullptr;
  const std::string type = ShaderPrograms::RenderTypeOf(own);
  const ShaderProgram* p = ShaderPrograms::Find(own->name, type);
  if (p && ShaderPrograms::Hidden(own->name, globals, m)) drawn = false;
  if (p) texels = ShaderPrograms::FindTexels(own->name, type);
  return p;
}

// A quad to draw with what it shows and how.
struct QuadDraw {
  Quad q;
  Source src;
  DrawOptions o;
  UnturnedColumns columns;  // kept from band to band
};

class SoftwareBackend : public Backend {
 public:
  void DrawFrame(Engine& engine, Image& target) override;

 private:
  // `blackPending`: the target is to be taken as opaque black but is not
  // filled yet (filled here before the picture is laid on it); a camera that
  // covers all of it hands its picture over instead. Null for render textures.
  void DrawCamera(Engine& engine, const Camera& camera, Image& target, RenderState& state,
                  const std::vector<const Canvas*>& canvases, bool* blackPending = nullptr);
  void DrawCanvas(const Canvas& canvas, Image& target, const Clip& viewport, RenderState& state);
  void BuildMask(const View& view, Image& layer, RenderState& state);

  // What a component is to a camera, found with casts once per class (a
  // scene has few classes and many components).
  enum class Drawn : uint8_t { Nothing, Sprite, Particles, Label, Camera, Canvas, Volume };
  Drawn KindOf(const Component& c);

  std::vector<uint8_t> mask_;
  Image layer_;
  std::vector<QuadDraw> draws_;
  std::vector<std::vector<uint32_t>> bandDraws_;
  std::vector<int> columnList_;  // the kept columns of this camera's quads
  bool opaquePending_ = false;  // the screen took a camera's picture as it was
  std::vector<std::pair<const std::type_info*, Drawn>> kinds_;
};

SoftwareBackend::Drawn SoftwareBackend::KindOf(const Component& c) {
  const std::type_info* type = &typeid(c);
  for (const auto& [known, kind] : kinds_)
    if (known == type) return kind;
  Drawn kind = Drawn::Nothing;
  if (dynamic_cast<const SpriteRenderer*>(&c)) kind = Drawn::Sprite;
  else if (dynamic_cast<const ParticleSystem*>(&c)) kind = Drawn::Particles;
  else if (dynamic_cast<const Text*>(&c) || dynamic_cast<const TextLabel*>(&c)) kind = Drawn::Label;
  else if (dynamic_cast<const Camera*>(&c)) kind = Drawn::Camera;
  else if (dynamic_cast<const Canvas*>(&c)) kind = Drawn::Canvas;
  else if (dynamic_cast<const PostProcessVolume*>(&c)) kind = Drawn::Volume;
  kinds_.push_back({type, kind});
  return kind;
}

void SoftwareBackend::BuildMask(const View& view, Image& layer, RenderState& state) {
  mask_.assign(size_t(layer.width) * size_t(layer.height), 0);
  Engine& engine = Engine::Current();
  // Masks are drawn as opaque white where their alpha passes the cutoff, into a scratch picture.
  Image scratch;
  for (const SpriteMask* m : engine.FindComponents<SpriteMask>()) {
    if (!m->enabled() || !view.camera->DrawsLayer(m->object().layer)) continue;
    const Sprite* sprite = m->sprite.get();
    Quad q;
    float depth = 0;
    if (!sprite || !SpriteQuad(view, *sprite, m->transform(), q, depth)) continue;
    if (scratch.empty()) scratch.Resize(layer.width, layer.height);
    std::fill(scratch.rgba.begin(), scratch.rgba.end(), uint8_t(0));
    DrawQuad(scratch, q, SourceOf(*sprite, state), {}, view.viewport);
    const int cutoff = ToByte(m->alphaCutoff);
    for (size_t i = 0; i < mask_.size(); ++i)
      if (scratch.rgba[i * 4 + 3] > cutoff) mask_[i] = 1;
  }
}

void SoftwareBackend::DrawCamera(Engine& engine, const Camera& camera, Image& target, RenderState& state,
                                 const std::vector<const Canvas*>& canvases, bool* blackPending) {
  const View view = MakeView(camera, target);
  if (view.viewport.x0 >= view.viewport.x1 || view.viewport.y0 >= view.viewport.y1) return;
  // The camera's own picture, in a buffer kept from camera to camera.
  Image& layer = layer_;
  // Cleared to transparent black, unless the clear colour below covers it all.
  const bool clearsAll = camera.clearFlags == CameraClearFlags::SolidColor && view.viewport.x0 == 0 &&
                         view.viewport.y0 == 0 && view.viewport.x1 == target.width && view.viewport.y1 == target.height;
  if (layer.width != target.width || layer.height != target.height) layer.Resize(target.width, target.height);
  else if (!clearsAll) std::fill(layer.rgba.begin(), layer.rgba.end(), uint8_t(0));
  if (camera.clearFlags == CameraClearFlags::SolidColor) {
    const Color c = camera.backgroundColor;
    const int a = ToByte(c.a);
    const uint8_t px[4] = {uint8_t(Mul255(ToByte(c.r), a)), uint8_t(Mul255(ToByte(c.g), a)),
                           uint8_t(Mul255(ToByte(c.b), a)), uint8_t(a)};
    const uint32_t word = Load4(px);
    for (int y = view.viewport.y0; y < view.viewport.y1; ++y) {
      uint8_t* p = layer.at(view.viewport.x0, y);
      for (int x = view.viewport.x0; x < view.viewport.x1; ++x, p += 4) Store4(p, word);
    }
  }

  // What this camera draws, back to front; text labels outside canvases after them.
  std::vector<Item> items;
  std::vector<const Component*> worldLabels;
  size_t seq = 0;
  bool needsMask = false;
  engine.ForEachObject([&](SceneObject& o) {
    ++seq;
    if (!o.activeInHierarchy() || !camera.DrawsLayer(o.layer)) return;
    // Sprite renderers, then particle systems, in component order (no list is made).
    bool others = false;  // particle systems or labels
    for (const auto& owned : o.components()) {
      const Drawn kind = KindOf(*owned);
      others = others || kind == Drawn::Particles || kind == Drawn::Label;
      if (kind != Drawn::Sprite) continue;
      const auto* r = static_cast<const SpriteRenderer*>(owned.get());
      if (!r->enabled() || !r->sprite) continue;
      const float depth = view.Local(o.transform().position()).z;
      items.push_back({SortingLayerIndex(r->sortingLayerName), r->sortingOrder, depth, seq, r, nullptr});
      needsMask = needsMask || r->maskInteraction != SpriteMaskInteraction::None;
    }
    if (!others) return;
    for (const auto& owned : o.components()) {
      const Drawn kind = KindOf(*owned);
      if (kind == Drawn::Particles) {
        const auto* p = static_cast<const ParticleSystem*>(owned.get());
        if (p->enabled() && p->particleCount() > 0)
          items.push_back({SortingLayerIndex("Default"), 0, view.Local(o.transform().position()).z, seq, nullptr, p});
      } else if (kind == Drawn::Label && owned->enabled() && !o.GetComponentInParent<Canvas>()) {
        worldLabels.push_back(owned.get());
      }
    }
  });
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.seq < b.seq;
  });
  if (needsMask) BuildMask(view, layer, state);

  const ShaderGlobals* globals = engine.FindService<ShaderGlobals>();
  // Whether anything lands in the camera's picture (a cleared one counts).
  bool drew = camera.clearFlags == CameraClearFlags::SolidColor;
  // The quads, in drawing order, then drawn band by band of the picture:
  // each band stays in the cache while every quad over it is drawn, and
  // every pixel still sees the quads in the same order.
  std::vector<QuadDraw>& draws = draws_;
  draws.clear();
  columnList_.clear();
  for (const Item& item : items) {
    if (item.sprite) {
      const SpriteRenderer& r = *item.sprite;
      bool drawn = true;
      TexelProgram texels = nullptr;
      const ShaderProgram* program = ProgramFor(camera, r, globals ? &globals->floats : nullptr, drawn, texels);
      if (!drawn) continue;
      Quad q;
      float depth = 0;
      if (!SpriteQuad(view, *r.sprite.get(), r.transform(), q, depth)) continue;
      DrawOptions o;
      o.tint = r.color;
      o.flipX = r.flipX;
      o.flipY = r.flipY;
      o.program = program;
      o.texels = texels;
      o.ontoClear = !drew;  // the picture is still the transparent black it starts as
      o.material = r.currentMaterial();
      o.globals = globals ? &globals->floats : nullptr;
      o.time = engine.gameTime();
      if (r.maskInteraction != SpriteMaskInteraction::None) {
        o.mask = &mask_;
        o.maskTest = r.maskInteraction == SpriteMaskInteraction::VisibleInsideMask ? MaskTest::Inside : MaskTest::Outside;
      }
      draws.push_back({q, SourceOf(*r.sprite.get(), state), o, {}});
      drew = true;
    } else if (item.particles) {
      drew = true;
      const ParticleSystem& p = *item.particles;
      const Vector3 origin = p.transform().position();
      const std::vector<float>& ages = p.ages();
      const uint64_t first = p.spawnedCount() - ages.size();
      Source dot;
      dot.color = p.startColor;
      const float s = std::max(p.startSize, 0.f);
      for (size_t i = 0; i < ages.size(); ++i) {
        const uint32_t h = HashBits(uint32_t(first + i), p.id().index);
        const float angle = float(h % 3600u) / 3600.f * 6.2831855f;
        const float dist = p.startSpeed * ages[i];
        const Vector3 at = origin + Vector3(std::cos(angle) * dist, std::sin(angle) * dist, 0.f);
        const Vector2 c = view.Pixel(view.Local(at));
        const Vector2 e = view.Pixel(view.Local(at + Vector3(s * 0.5f, s * 0.5f, 0.f)));
        const float hx = std::max(std::abs(e.x - c.x), 0.5f), hy = std::max(std::abs(e.y - c.y), 0.5f);
        draws.push_back({{c.x - hx, c.y + hy, 2 * hx, 0, 0, -2 * hy}, dot, {}, {}});
      }
    }
  }
  // Each quad is listed, in drawing order, under the bands its rows reach.
  constexpr int kBand = 64;  // rows: 960 pixels by 64 rows is a quarter of a megabyte
  const int bands = (view.viewport.y1 - view.viewport.y0 + kBand - 1) / kBand;
  std::vector<std::vector<uint32_t>>& inBand = bandDraws_;
  if (inBand.size() < size_t(bands)) inBand.resize(size_t(bands));
  for (int b = 0; b < bands; ++b) inBand[size_t(b)].clear();
  for (size_t i = 0; i < draws.size(); ++i) {
    const Quad& q = draws[i].q;
    const float ys[4] = {q.oy, q.oy + q.uy, q.oy + q.vy, q.oy + q.uy + q.vy};
    const float top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
    // Rows floor(top) .. ceil(bottom) - 1 (clamped to the viewport; a quad out of it is in no band).
    if (!(bottom > float(view.viewport.y0)) || !(top < float(view.viewport.y1))) continue;
    const float vy0 = float(view.viewport.y0), vy1 = float(view.viewport.y1);
    const int first = (int(std::floor(std::clamp(top, vy0, vy1))) - view.viewport.y0) / kBand;
    const int last = std::min(bands - 1, (int(std::ceil(std::clamp(bottom, vy0, vy1))) - 1 - view.viewport.y0) / kBand);
    for (int b = first; b <= last; ++b) inBand[size_t(b)].push_back(uint32_t(i));
  }
  for (int b = 0; b < bands; ++b) {
    Clip band = view.viewport;
    band.y0 = view.viewport.y0 + b * kBand;
    band.y1 = std::min(band.y0 + kBand, view.viewport.y1);
    for (const uint32_t i : inBand[size_t(b)])
      DrawQuad(layer, draws[i].q, draws[i].src, draws[i].o, band, &draws[i].columns, &columnList_);
  }


  // Text labels on scene objects (outside any canvas), over the scene: one
  // font-size point is a hundredth of a world unit, laid out in the
  // object's rectangle (its RectTransform's size in hundredths of a unit,
  // else one unit square, the text centred on one line).
  for (const Component* c : worldLabels) {
    const SceneObject& o = c->object();
    const Vector3 local = view.Local(o.transform().position());
    if (local.z < camera.nearClipPlane || local.z > camera.farClipPlane) continue;
    const Vector2 at = view.Pixel(local);
    const float perUnit = std::abs(view.Pixel(local + Vector3(1.f, 0.f, 0.f)).x - at.x);
    const RectTransform* rt = o.GetComponent<RectTransform>();
    const Vector2 size = (rt ? rt->sizeDelta : Vector2(100.f, 100.f)) * 0.01f * perUnit;
    const Vector2 pivot = rt ? rt->pivot : Vector2(0.5f, 0.5f);
    const PixelBox box{at.x - pivot.x * size.x, at.y - (1.f - pivot.y) * size.y, size.x, size.y};
    const PixelBox clip{float(view.viewport.x0), float(view.viewport.y0), float(view.viewport.x1 - view.viewport.x0),
                        float(view.viewport.y1 - view.viewport.y0)};
    const float unit = 0.01f * perUnit;  // pixels per point
    if (const auto* text = dynamic_cast<const Text*>(c)) {
      TextStyle style{text->font.get(), float(text->fontSize) * unit, unit, text->color,
                      rt ? text->alignment : TextAnchor::MiddleCenter, rt ? text->wrap : false, text->richText};
      DrawText(layer, text->text, style, box, clip);
      drew = drew || !text->text.empty();
    } else if (const auto* label = dynamic_cast<const TextLabel*>(c)) {
      TextStyle style{label->font.get(), label->fontSize * unit, unit, label->color,
                      rt ? label->alignment : TextAnchor::MiddleCenter, rt ? label->wrap : false, label->richText};
      DrawText(layer, label->text, style, box, clip);
      drew = drew || !label->text.empty();
    }
  }

  // Interface canvases drawn for this camera, on top of its scene.
  for (const Canvas* canvas : canvases)
    if (canvas->renderCamera.get() == &camera) {
      DrawCanvas(*canvas, layer, view.viewport, state);
      drew = true;
    }

  Image& history = state.history[camera.id().Key()];
  // A picture with nothing in it adds nothing: its filters have nothing to
  // work on (no movie-blur history to fade either) and no render hook is
  // asked to draw over it.
  if (!drew && history.empty()) {
    bool hooked = false;
    for (const auto& owned : camera.object().components())
      hooked = hooked || dynamic_cast<const CameraImageEffect*>(owned.get()) != nullptr;
    if (!hooked) return;
  }
  ApplyImageFilters(camera, layer, history, engine.frameCount());

  // Onto the target, inside the viewport. Over opaque black every colour
  // stays as it is and the alpha becomes opaque, so a picture covering the
  // whole target is taken as it is.
  if (blackPending && *blackPending && view.viewport.x0 == 0 && view.viewport.y0 == 0 && view.viewport.x1 == target.width &&
      view.viewport.y1 == target.height && layer.width == target.width && layer.height == target.height) {
    std::swap(layer.rgba, target.rgba);
    // Opaque before the stack's passes read its alpha, and at the end of the
    // frame: what is laid on it meanwhile keeps its colours whatever its alpha.
    opaquePending_ = true;
    *blackPending = false;
    return;
  }
  if (blackPending && *blackPending) {
    FillBlack(target);
    *blackPending = false;
  }
  // Premultiplied over for every pixel: an opaque one replaces what is
  // below and a clear one leaves it, so no pixel needs a test.
  for (int y = view.viewport.y0; y < view.viewport.y1; ++y)
    OverRow(target.at(view.viewport.x0, y), layer.at(view.viewport.x0, y), view.viewport.x1 - view.viewport.x0);
}

}  // namespace

PixelBox CameraViewport(const Camera& camera, int targetWidth, int targetHeight) {
  const ViewportRect& r = camera.rect;
  const float rx0 = std::clamp(r.x, 0.f, 1.f), ry0 = std::clamp(r.y, 0.f, 1.f);
  const float rx1 = std::clamp(r.x + r.width, 0.f, 1.f), ry1 = std::clamp(r.y + r.height, 0.f, 1.f);
  const float x0 = float(std::lround(rx0 * float(targetWidth))), y0 = float(std::lround((1.f - ry1) * float(targetHeight)));
  const float x1 = float(std::lround(rx1 * float(targetWidth))), y1 = float(std::lround((1.f - ry0) * float(targetHeight)));
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelBox PlaceOnCanvas(const Canvas& canvas, const SceneObject& o, const PixelBox& viewport) {
  const float scale = viewport.height / std::max(canvas.referenceResolution.y, 1.f);
  const Transform& ct = canvas.transform();
  const Vector3 canvasScale = ct.lossyScale();
  const RectTransform* rt = o.GetComponent<RectTransform>();
  const Vector2 sizeDelta = rt ? rt->sizeDelta : Vector2(100.f, 100.f);
  const Vector2 pivot = rt ? rt->pivot : Vector2(0.5f, 0.5f);
  const Vector3 local = ct.InverseTransformPoint(o.transform().position());
  const Vector3 ls = o.transform().lossyScale();
  const float sx = canvasScale.x != 0.f ? ls.x / canvasScale.x : 0.f;
  const float sy = canvasScale.y != 0.f ? ls.y / canvasScale.y : 0.f;
  const float w = sizeDelta.x * sx * scale, h = sizeDelta.y * sy * scale;
  const float px = viewport.x + viewport.width * 0.5f + local.x * scale;
  const float py = viewport.y + viewport.height * 0.5f - local.y * scale;
  return {px - pivot.x * w, py - (1.f - pivot.y) * h, w, h};
}

namespace {

void SoftwareBackend::DrawCanvas(const Canvas& canvas, Image& target, const Clip& viewport, RenderState& state) {
  const float vw = float(viewport.x1 - viewport.x0), vh = float(viewport.y1 - viewport.y0);
  const float scale = vh / std::max(canvas.referenceResolution.y, 1.f);  // of text sizes
  const ShaderGlobals* globals = Engine::Current().FindService<ShaderGlobals>();

  // Depth first, parents before children (children in front).
  std::vector<std::pair<const SceneObject*, float>> stack{{&canvas.object(), 1.f}};
  while (!stack.empty()) {
    auto [o, inherited] = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    float alpha = inherited;
    for (const CanvasGroup* g : o->GetComponents<CanvasGroup>())
      if (g->enabled()) alpha *= std::clamp(g->alpha, 0.f, 1.f);
    if (alpha > 0.f) {
      const PixelBox placed = PlaceOnCanvas(canvas, *o, {float(viewport.x0), float(viewport.y0), vw, vh});
      const float left = placed.x, top = placed.y, w = placed.width, h = placed.height;
      for (const auto& owned : o->components()) {
        const Component* c = owned.get();
        if (!c->enabled()) continue;
        if (const auto* image = dynamic_cast<const engine::Image*>(c)) {
          Fill fill{image->type, image->fillMethod, image->fillOrigin, image->fillClockwise, image->fillAmount()};
          DrawOptions opt;
          opt.tint = image->color;
          opt.alpha = alpha;
          opt.fill = &fill;
          opt.globals = globals ? &globals->floats : nullptr;
          Source src;
          if (const Sprite* sprite = image->sprite.get()) src = SourceOf(*sprite, state);
          DrawQuad(target, {left, top + h, w, 0.f, 0.f, -h}, src, opt, viewport);
        } else if (const auto* text = dynamic_cast<const Text*>(c)) {
          TextStyle style{text->font.get(), float(text->fontSize) * scale, scale, text->color, text->alignment,
                          text->wrap, text->richText};
          DrawText(target, text->text, style, {left, top, w, h},
                   {float(viewport.x0), float(viewport.y0), vw, vh}, alpha);
        } else if (const auto* label = dynamic_cast<const TextLabel*>(c)) {
          TextStyle style{label->font.get(), label->fontSize * scale, scale, label->color, label->alignment,
                          label->wrap, label->richText};
          DrawText(target, label->text, style, {left, top, w, h},
                   {float(viewport.x0), float(viewport.y0), vw, vh}, alpha);
        }
      }
    }
    const std::vector<SceneObject*>& children = o->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, alpha});
  }
}

void SoftwareBackend::DrawFrame(Engine& engine, Image& target) {
  if (target.empty()) target.Resize(Screen::width(), Screen::height());
  RenderState& state = engine.Service<RenderState>();

  // The cameras and canvases of the active objects, in scene order, found in one walk.
  std::vector<const Camera*> cameras;
  std::vector<const Canvas*> canvases;
  bool volumes = false;  // without a post-processing volume the stack does nothing
  engine.ForEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& owned : o.components()) {
      switch (KindOf(*owned)) {
        case Drawn::Camera:
          if (owned->enabled()) cameras.push_back(static_cast<const Camera*>(owned.get()));
          break;
        case Drawn::Canvas: {
          const auto* c = static_cast<const Canvas*>(owned.get());
          const SceneObject* parent = c->object().parent();
          // Canvases that are not inside another canvas.
          if (c->enabled() && !(parent && parent->GetComponentInParent<Canvas>())) canvases.push_back(c);
          break;
        }
        case Drawn::Volume: volumes = true; break;
        default: break;
      }
    }
  });
  // Cameras drawing into textures first, then the screen's; each group by depth.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    const bool at = !a->targetTexture.empty(), bt = !b->targetTexture.empty();
    if (at != bt) return at;
    return a->depth < b->depth;
  });

  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

  bool blackPending = true;  // the screen starts black, filled when first needed
  for (const Camera* camera : cameras) {
    if (camera->targetTexture.empty()) {
      DrawCamera(engine, *camera, target, state, canvases, &blackPending);
    } else {
      Image& texture = state.textures[camera->targetTexture];
      if (texture.width != target.width || texture.height != target.height || state.texturesFrame != engine.frameCount())
        texture.Resize(target.width, target.height);
      DrawCamera(engine, *camera, texture, state, canvases);
    }
  }
  state.texturesFrame = engine.frameCount();
  if (blackPending) FillBlack(target);  // no camera drew on the screen

  if (volumes) {
    if (opaquePending_) MakeOpaque(target);
    ApplyPostProcessing(target, engine.frameCount(), engine.gameTime());
  }

  const Clip screen{0, 0, target.width, target.height};
  for (const Canvas* canvas : canvases)
    if (!canvas->renderCamera) DrawCanvas(*canvas, target, screen, state);

  MakeOpaque(target);
  opaquePending_ = false;
}

}  // namespace

std::unique_ptr<Backend> MakeSoftwareBackend() { return std::make_unique<SoftwareBackend>(); }

void RenderFrame(Engine& engine, Image& target) {
  static std::unique_ptr<Backend> backend = MakeSoftwareBackend();
  backend->DrawFrame(engine, target);
}

Image Snapshot(Engine& engine, int width, int height) {
  RenderState& state = engine.Service<RenderState>();
  auto textures = state.textures;
  auto history = state.history;
  const int64_t texturesFrame = state.texturesFrame;
  // Drawn at the screen's size divided by the largest whole factor that
  // still leaves twice the picture's size, so the layout is the screen's
  // and the cost is small; the area average then takes it to the picture's size.
  const int sw = std::max(Screen::width(), 1), sh = std::max(Screen::height(), 1);
  const int factor = std::max(1, std::min(sw / std::max(2 * width, 1), sh / std::max(2 * height, 1)));
  Image full(std::max(sw / factor, 1), std::max(sh / factor, 1));
  RenderFrame(engine, full);
  state.textures = std::move(textures);
  state.history = std::move(history);
  state.texturesFrame = texturesFrame;
  return Scaled(full, width, height);
}

}  // namespace engine::render
