/*
 * Turns authored image paths, shader names and material values into what a renderer shows, and
 * works out each picture's pixel rectangle and world box. An image path goes through its codec to
 * Decode, which shares pixels through a process-wide map under a mutex. Sprite then picks its
 * image, clips its rectangle and derives its size, and SpriteBounds carries that size through the
 * transform. Shader names resolve to the game's own asset first, otherwise to a per-engine table.
 * A renderer uses the shared material until its own copy is made.
 */
#include "platform/engine/presentation/sprites.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <utility>

#include <fmt/format.h>
#include <stb_image.h>

#include "platform/engine/core/scene_object.h"

VQ_RECORD_FIELDS(engine::PixelRect) {
  using engine::PixelRect;
  r.Field("x", &PixelRect::x);
  r.Field("y", &PixelRect::y);
  r.Field("width", &PixelRect::width);
  r.Field("height", &PixelRect::height);
}

namespace engine {

// ------------------------------------------------------------------ images

std::optional<glm::ivec2> ImageFile::ReadPngSize(const std::filesystem::path& file) {
  // Signature (8 bytes), then the IHDR chunk: length, "IHDR", width, height (big-endian).
  static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> head{};
  // A file shorter than these 24 bytes fails the read and counts as no PNG.
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
  if (!std::equal(kSignature.begin(), kSignature.end(), head.begin())) return std::nullopt;
  if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return std::nullopt;
  const auto word = [&](size_t at) {
    // Widened before shifting, so a top byte of 0x80 or more cannot overflow an int and the range
    // check below sees the true value. Bytes 00 00 07 80 give 7 * 256 + 128 = 1920.
    return int64_t(head[at]) << 24 | int64_t(head[at + 1]) << 16 | int64_t(head[at + 2]) << 8 | int64_t(head[at + 3]);
  };
  const int64_t w = word(16), h = word(20);
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
  return glm::ivec2(int(w), int(h));
}

namespace {

// Decoded files by path, kept while some image file holds them; an entry is
// reused only while the file's size and write time are unchanged.
struct DecodedEntry {
  // Weak, so the map does not keep pixels alive. Once the last image file lets go, the entry stays
  // but no longer yields pixels, and the next read decodes again.
  std::weak_ptr<const Pixels> pixels;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written;
};

std::mutex gDecodedMutex;
std::map<std::string, DecodedEntry, std::less<>>& Decoded() {
  static std::map<std::string, DecodedEntry, std::less<>> decoded;
  return decoded;
}

// Images up to this many pixels a side are decoded; larger ones are refused.
constexpr int kMaxImageSide = 16384;

}  // namespace

// Looks the file up in the shared map and decodes it on a miss. The lock covers only the lookup
// and the store, so a slow decode does not hold up other threads; two threads that miss together
// each decode, and the later store replaces the earlier entry while both results stay valid.
std::shared_ptr<const Pixels> ImageFile::Decode(const std::filesystem::path& file, std::string* error) {
  const auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::shared_ptr<const Pixels>();
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail("does not exist");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot be read");
  const auto written = std::filesystem::last_write_time(file, ec);
  // Normalised as text, so "a/./b.png" and "a/b.png" share an entry. The disk is not consulted, so
  // a relative and an absolute spelling of one file get separate entries.
  const std::string key = file.lexically_normal().string();
  {
    std::lock_guard lock(gDecodedMutex);
    auto it = Decoded().find(key);
    if (it != Decoded().end() && it->second.size == size && it->second.written == written)
      if (auto shared = it->second.pixels.lock()) return shared;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return fail("cannot be read");
  int w = 0, h = 0, channels = 0;
  // stb_image takes the length as an int, hence the upper bound. Only the header is parsed here,
  // so the size limit can be applied before memory for the pixels is taken.
  if (bytes.empty() || bytes.size() > size_t(INT32_MAX) ||
      !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h, &channels))
    return fail("is not an image that can be decoded");
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
    return fail("is too large (at most " + std::to_string(kMaxImageSide) + " pixels a side)");
  // The final 4 asks for RGBA whatever the file holds, which the buffer length below relies on. At
  // the size limit that is 16384 * 16384 * 4 bytes, or 1 GiB.
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h,
                                        &channels, 4);
  if (!data) return fail(std::string("does not decode (") + stbi_failure_reason() + ")");
  auto pixels = std::make_shared<Pixels>();
  pixels->width = w;
  pixels->height = h;
  pixels->rgba.assign(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  std::lock_guard lock(gDecodedMutex);
  Decoded()[key] = {pixels, size, written};
  return pixels;
}

// Drops the reason for a failure: the caller sees null pixels and a size of 0 x 0, with the path
// still filled in.
ImageFile ImageFile::Load(const std::filesystem::path& file) {
  ImageFile out;
  out.path = file.string();
  out.pixels = Decode(file);
  if (out.pixels) {
    out.width = out.pixels->width;
    out.height = out.pixels->height;
  }
  return out;
}

// Builds the result aside and assigns it only at the end, so a refused path leaves v as it was. An
// empty path is accepted and means no image.
bool Codec<ImageFile>::Read(const Json& j, ImageFile& v, const ReadContext& c) {
  std::string path;
  if (!Codec<std::string>::Read(j, path, c)) return false;
  ImageFile out;
  out.path = path;
  if (!path.empty()) {
    const std::filesystem::path relative(path);
    if (relative.is_absolute()) {
      c.Fail("image path \"" + path + "\" must be relative to the file's folder");
      return false;
    }
    // Normalising first brings any climb out of the folder to the front: "a/../../b.png" becomes
    // "../b.png" and is refused, while "a/../b.png" becomes "b.png" and passes.
    const std::filesystem::path normal = relative.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") {
      c.Fail("image path \"" + path + "\" leads out of the file's folder");
      return false;
    }
    const std::filesystem::path folder = std::filesystem::path(c.file).parent_path();
    std::string error;
    out.pixels = ImageFile::Decode(folder / normal, &error);
    if (!out.pixels) {
      c.Fail("image file \"" + (folder / normal).string() + "\" " + error);
      return false;
    }
    out.width = out.pixels->width;
    out.height = out.pixels->height;
  }
  v = std::move(out);
  return true;
}

void SpriteSheet::Validate(const ReadContext& ctx) const {
  for (const auto& [frameName, r] : frames) {
    // The sums are 64-bit so that large authored numbers cannot wrap round and pass. A frame at x
    // 100 with width 30 needs an image at least 130 wide. A sheet without a decoded file is 0 x 0,
    // so each of its frames fails.
    if (r.empty() || r.x < 0 || r.y < 0 || int64_t(r.x) + r.width > file.width || int64_t(r.y) + r.height > file.height)
      ctx.At("frames").At(frameName).Fail(fmt::format("frame {}x{} at ({}, {}) is not inside the {}x{} image", r.width,
                                                      r.height, r.x, r.y, file.width, file.height));
  }
}

const Pixels* Sprite::image() const {
  if (!renderTexture.empty()) return nullptr;
  // A sheet takes precedence over the sprite's own file, even when the sheet has no decoded
  // pixels.
  if (const SpriteSheet* s = sheet.get()) return s->file.pixels.get();
  return file.pixels.get();
}

// Picks the rectangle in order: the sheet's frame, then rect, then width x height from the top
// left with the image's own size for a side left at 0. A frame name the sheet lacks falls back to
// rect.
PixelRect Sprite::sourceRect() const {
  const Pixels* img = image();
  if (!img) return {};
  PixelRect r = rect;
  if (const SpriteSheet* s = sheet.get())
    if (const PixelRect* f = s->frames.Find(frame)) r = *f;
  if (r.empty()) r = {0, 0, width > 0 ? width : img->width, height > 0 ? height : img->height};
  // Clip to the image.
  const int x0 = std::clamp(r.x, 0, img->width), y0 = std::clamp(r.y, 0, img->height);
  // The far edge is clipped separately from the near one, so a rectangle hanging over loses only
  // the part outside: x -10 with width 30 becomes x 0 with width 20. One wholly outside ends with
  // width or height 0.
  const int x1 = int(std::clamp<int64_t>(int64_t(r.x) + r.width, 0, img->width));
  const int y1 = int(std::clamp<int64_t>(int64_t(r.y) + r.height, 0, img->height));
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// Each side left at 0 is filled in by itself, without keeping proportions: width 64 and height 0
// on a 100 x 50 image give 64 x 50.
Vector2 Sprite::pixelSize() const {
  if (width > 0 && height > 0) return {float(width), float(height)};
  if (image()) {
    const PixelRect r = sourceRect();
    return {float(width > 0 ? width : r.width), float(height > 0 ? height : r.height)};
  }
  return {float(width > 0 ? width : file.width), float(height > 0 ? height : file.height)};
}

Vector2 Sprite::worldSize() const {
  // A scale of 0 or less gives size 0 instead of a division by zero. At 100 pixels per unit, 200
  // pixels are 2 units.
  return pixelsPerUnit > 0.f ? pixelSize() / pixelsPerUnit : Vector2(0.f);
}

void Sprite::Validate(const ReadContext& ctx) const {
  const SpriteSheet* s = sheet.get();
  // An empty frame name is looked up like any other, so a sprite with a sheet has to name one of
  // its frames.
  if (s && !s->frames.Find(frame)) ctx.At("frame").Fail("sheet \"" + s->name + "\" has no frame \"" + frame + "\"");
  if (!s && !frame.empty()) ctx.At("frame").Fail("a frame needs a sheet");
}

// ----------------------------------------------------------------- shaders

std::string Shader::GetTag(std::string_view tag) const {
  const std::string* value = tags.Find(tag);
  return value ? *value : std::string();
}

bool Shader::HasProperty(std::string_view name) const {
  return std::find(properties.begin(), properties.end(), name) != properties.end();
}

// Gives the same pointer for the same name as long as the service lives: the map owns each shader
// through a unique_ptr, so later insertions do not move it. A shader made here has a name but no
// tags or declared properties.
Shader* ShaderGlobals::FindOrMake(std::string_view name) {
  auto it = made_.find(name);
  if (it != made_.end()) return it->second.get();
  auto shader = std::make_unique<Shader>();
  shader->name = std::string(name);
  Shader* raw = shader.get();
  made_.emplace(std::string(name), std::move(shader));
  return raw;
}

Shader* Shader::Find(std::string_view name) {
  Engine* engine = Engine::TryCurrent();
  if (!engine || name.empty()) return nullptr;
  // The game's own shader wins over one made on demand under the same name.
  if (Shader* own = engine->FindAsset<Shader>(name)) return own;
  return engine->Service<ShaderGlobals>().FindOrMake(name);
}

void Shader::SetGlobalFloat(std::string_view name, float value) {
  if (Engine* engine = Engine::TryCurrent()) engine->Service<ShaderGlobals>().floats[std::string(name)] = value;
}

float Shader::GetGlobalFloat(std::string_view name) {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return 0.f;
  const ShaderGlobals* globals = engine->FindService<ShaderGlobals>();
  const float* value = globals ? globals->floats.Find(name) : nullptr;
  return value ? *value : 0.f;
}

// JSON null clears the reference. A name that belongs to another kind of resource is refused here,
// before Shader::Find could make an empty shader under it and hide the mistake.
bool Codec<Ref<Shader>>::Read(const Json& j, Ref<Shader>& v, const ReadContext& c) {
  if (j.is_null()) {
    v.Reset();
    return true;
  }
  std::string name;
  if (!Codec<std::string>::Read(j, name, c)) return false;
  Asset* own = c.resolver ? c.resolver->ResolveAsset(name) : nullptr;
  if (own && !dynamic_cast<Shader*>(own)) {
    c.Fail("resource \"" + name + "\" is not a shader");
    return false;
  }
  Shader* shader = own ? static_cast<Shader*>(own) : Shader::Find(name);
  if (!shader) {
    c.Fail("no shader named \"" + name + "\"");
    return false;
  }
  v = shader;
  return true;
}

Json Codec<Ref<Shader>>::Write(const Ref<Shader>& v, const WriteContext&) {
  const Shader* shader = v.get();
  return shader ? Json(shader->name) : Json();
}

// --------------------------------------------------------------- materials

std::unique_ptr<Material> Material::Create(Shader* shader, std::string name) {
  auto m = std::make_unique<Material>();
  m->shader = shader;
  // An empty name takes the shader's; with no shader either, it stays empty.
  m->name = name.empty() && shader ? shader->name : std::move(name);
  return m;
}

// Copies each value table, so changes to the copy do not reach the original, while the shader
// itself stays shared. A new table in Material has to be copied here too. Cloning a clone adds the
// suffix a second time.
std::unique_ptr<Material> Material::Clone() const {
  auto m = std::make_unique<Material>();
  m->name = name + " (Instance)";
  m->shader = shader;
  m->floats = floats;
  m->colors = colors;
  m->textureOffsets = textureOffsets;
  m->vectors = vectors;
  return m;
}

bool Material::HasProperty(std::string_view name) const {
  if (floats.Find(name) || colors.Find(name) || textureOffsets.Find(name) || vectors.Find(name)) return true;
  const Shader* s = shader.get();
  return s && s->HasProperty(name);
}

void Material::SetFloat(std::string_view name, float value) { floats[std::string(name)] = value; }

// Each value type has its own table, so a name set only as a colour reads 0 here although
// HasProperty is true for it.
float Material::GetFloat(std::string_view name) const {
  const float* value = floats.Find(name);
  return value ? *value : 0.f;
}

void Material::SetColor(std::string_view name, const Color& value) { colors[std::string(name)] = value; }

Color Material::GetColor(std::string_view name) const {
  const Color* value = colors.Find(name);
  return value ? *value : Color::White();
}

void Material::SetTextureOffset(std::string_view name, const Vector2& offset) {
  textureOffsets[std::string(name)] = offset;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
  const Vector2* value = textureOffsets.Find(name);
  return value ? *value : Vector2(0.f);
}

// --------------------------------------------------------------- renderers

bool Bounds::Contains(const Vector3& point) const {
  // Points on the faces count as inside, so a box of size 0 still contains its centre.
  const Vector3 lo = min(), hi = max();
  return point.x >= lo.x && point.y >= lo.y && point.z >= lo.z && point.x <= hi.x && point.y <= hi.y &&
         point.z <= hi.z;
}

// Copies the shared material once and keeps the copy, so later changes to the shared material's
// values do not show on this renderer. Code that only reads should use currentMaterial, which
// makes no copy.
Material* Renderer::material() {
  if (!instance_) {
    if (const Material* shared = sharedMaterial.get()) {
      instance_ = shared->Clone();
    } else {
      instance_ = Material::Create(Shader::Find(kDefaultShader));
      instance_->name += " (Instance)";
    }
  }
  return instance_.get();
}

// Destroys the previous own material. Passing null returns the renderer to its shared one, and the
// next call to material() copies afresh.
void Renderer::SetMaterial(std::unique_ptr<Material> own) { instance_ = std::move(own); }

void Renderer::SetSharedMaterial(Material* shared) {
  sharedMaterial = shared;
  // Pointers handed out earlier by material() dangle after this.
  instance_.reset();
}

Material* Renderer::currentMaterial() const { return instance_ ? instance_.get() : sharedMaterial.get(); }

// Takes the four corners of the sprite's quad to world space and boxes them. Without a sprite it
// gives an empty box at the transform's position.
Bounds SpriteBounds(const Sprite* sprite, const Transform& transform, bool flipX, bool flipY) {
  if (!sprite) return {transform.position(), Vector3(0.f)};
  const Vector2 size = sprite->worldSize();
  // Local corners about the pivot; a flip mirrors the picture about it.
  float x0 = -sprite->pivot.x * size.x, x1 = (1.f - sprite->pivot.x) * size.x;
  float y0 = -sprite->pivot.y * size.y, y1 = (1.f - sprite->pivot.y) * size.y;
  // Negates and swaps the two edges, which keeps the lower one first: pivot 0.25 on a width of 4
  // gives -1 to 3, flipped -3 to 1. The exchange stores the new x1 while handing back the old one.
  if (flipX) x0 = -std::exchange(x1, -x0);
  if (flipY) y0 = -std::exchange(y1, -y0);
  // Starts inside out, so the first corner sets both ends.
  Vector3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  // Rotation can make any corner the outermost, so all four are needed: a 2 x 2 quad turned by 45
  // degrees has a box about 2.83 wide.
  for (const Vector3& corner : {Vector3(x0, y0, 0.f), Vector3(x1, y0, 0.f), Vector3(x0, y1, 0.f), Vector3(x1, y1, 0.f)}) {
    const Vector3 world = transform.TransformPoint(corner);
    lo = glm::min(lo, world);
    hi = glm::max(hi, world);
  }
  return {(lo + hi) * 0.5f, hi - lo};
}

Bounds SpriteRenderer::bounds() const { return SpriteBounds(sprite.get(), transform(), flipX, flipY); }

// Masks have no flip flags, so the defaults of false apply.
Bounds SpriteMask::bounds() const { return SpriteBounds(sprite.get(), transform()); }

// ------------------------------------------------------------ registration

VQ_ASSET(SpriteSheet) {
  t.Field("file", &SpriteSheet::file);
  t.Field("frames", &SpriteSheet::frames);
}

VQ_ASSET(Sprite) {
  t.Field("file", &Sprite::file);
  t.Field("sheet", &Sprite::sheet);
  t.Field("frame", &Sprite::frame);
  t.Field("rect", &Sprite::rect);
  t.Field("renderTexture", &Sprite::renderTexture);
  t.Field("width", &Sprite::width);
  t.Field("height", &Sprite::height);
  t.Field("pixelsPerUnit", &Sprite::pixelsPerUnit);
  t.Field("pivot", &Sprite::pivot);
  t.Field("shape", &Sprite::shape);
  t.Field("color", &Sprite::color);
}

VQ_ASSET(Shader) {
  t.Field("tags", &Shader::tags);
  t.Field("properties", &Shader::properties);
}

VQ_ASSET(Material) {
  t.Field("shader", &Material::shader);
  t.Field("floats", &Material::floats);
  t.Field("colors", &Material::colors);
  t.Field("textureOffsets", &Material::textureOffsets);
}

VQ_COMPONENT(Renderer) {
  t.Field("sharedMaterial", &Renderer::sharedMaterial);
  t.Field("sortingLayerName", &Renderer::sortingLayerName);
  t.Field("sortingOrder", &Renderer::sortingOrder);
}

VQ_COMPONENT(SpriteRenderer) {
  // Brings in the fields registered for Renderer, so the shared material and sorting fields are
  // authored directly on this component.
  t.Inherit<Renderer>();
  t.Field("sprite", &SpriteRenderer::sprite);
  t.Field("maskInteraction", &SpriteRenderer::maskInteraction);
  t.Field("color", &SpriteRenderer::color);
  t.Field("flipX", &SpriteRenderer::flipX);
  t.Field("flipY", &SpriteRenderer::flipY);
}

VQ_COMPONENT(SpriteMask) {
  t.Inherit<Renderer>();
  t.Field("sprite", &SpriteMask::sprite);
  t.Field("alphaCutoff", &SpriteMask::alphaCutoff);
}

}  // namespace engine
