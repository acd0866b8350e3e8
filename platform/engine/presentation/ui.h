#pragma once
// The interface: canvases, rectangles, images, texts, fonts, buttons,
// dropdowns and the event system that routes clicks and keeps the
// selection. These hold the state a picture is made from and carry the
// interface events; platform/engine/render/ lays out and draws it.
// docs/presentation.md has the field names.
//
// Rectangles: a RectTransform sits next to its object's Transform and keeps
// no position of its own. anchoredPosition is the transform's local x and y
// (reading and writing go straight through; z is left alone), so the
// anchors are taken as all at the parent's pivot and one canvas unit is one
// local unit. sizeDelta and pivot are kept for layout code to read.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/authored_event.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/math.h"
#include "platform/engine/presentation/sprites.h"

namespace engine {

// A TrueType font file, authored as a path relative to the folder of the
// file that defines it. Read whole when the file is read; a missing file or
// one that is not a font is refused, naming the file and the field.
struct FontFile {
  std::string path;                          // as authored
  std::shared_ptr<const std::string> bytes;  // the file, null when not read

  // The file's bytes when it holds a font; null with `error` set otherwise.
  static std::shared_ptr<const std::string> Read(const std::filesystem::path& file, std::string* error = nullptr);
};

class Font : public Asset {
 public:
  // The font labels without one use (DejaVu Sans, from the system's fonts).
  static constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  FontFile file;
};

// Where the lines of a text sit in its rectangle.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Canvas : public Component {
 public:
  Ref<Camera> renderCamera;  // the camera it is drawn for; null: over the screen
  int sortingOrder = 0;      // higher in front
  // Canvas units of the screen (or the camera's view): the height is matched
  // and the width follows the picture's aspect. The centre is (0, 0), +y up.
  Vector2 referenceResolution{1920.f, 1080.f};
};

// Fades and locks everything on its object and below.
class CanvasGroup : public Component {
 public:
  float alpha = 1.f;           // 0..1, multiplies the alpha of what is below
  bool interactable = true;    // false: buttons below take no clicks
  bool blocksRaycasts = true;  // false: pointer hits pass through

  // The group on `object`, else on its nearest ancestor that has one; null if none.
  static CanvasGroup* FindNearest(const SceneObject& object);
  // False when any enabled group on the object or above is not interactable.
  static bool AllowsInteraction(const SceneObject& object);
};

class RectTransform : public Component {
 public:
  Vector2 sizeDelta{100.f, 100.f};  // canvas units
  Vector2 pivot{0.5f, 0.5f};        // 0..1 of the size, from the bottom left

  // The transform's local x and y (see the header's note).
  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(const Vector2& position);
};

// What interface pictures and texts share (abstract).
class Graphic : public Component {
 public:
  ~Graphic() override = 0;

  Color color = Color::White();
  bool raycastTarget = true;  // takes pointer hits
};

// How a filled image shows part of its picture.
enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  Ref<Sprite> sprite;  // null: a plain rectangle of `color`
  ImageType type = ImageType::Simple;  // Filled: fillAmount shows part of it
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial360: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;  // Radial360

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);  // clamped to 0..1

 private:
  float fillAmount_ = 1.f;  // 0..1 of the picture shown
};

// A plain label. Canvas units are taken as points.
class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;  // points
  Ref<Font> font;     // null: the default font
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;   // long lines break at spaces to fit the width
  bool richText = true;  // <b>, <i>, <color=#rrggbb[aa]>, <size=N>, <br> and their closing tags
};

// The rich text label.
class TextLabel : public Graphic {
 public:
  std::string text;
  float fontSize = 36.f;  // points
  Ref<Font> font;         // null: the default font
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool richText = true;
};

// Routes clicks and navigation and keeps the selected object. The one most
// recently enabled is current; with none enabled the interface takes no input.
class EventSystem : public Component {
 public:
  // The current event system, or null when none is enabled on an active object.
  static EventSystem* current();
  // Whether the interface takes clicks and navigation now (some event system is current).
  static bool AcceptsInput() { return current() != nullptr; }

  SceneObject* selected() const { return selected_.get(); }
  void SetSelected(SceneObject* object);
  // Clicks the button on the selected object (the submit action); false when nothing took it.
  bool Submit();

  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<SceneObject> selected_;
};

class Button : public Component {
 public:
  bool interactable = true;
  AuthoredEvent onClick;  // authored listeners, then those added by code

  // A press: invokes onClick when the button is interactable (and no canvas
  // group above forbids it), active and enabled, and an event system takes
  // input. False when the press was refused.
  bool Click();
  bool IsInteractable() const;
};

class Dropdown : public Component {
 public:
  std::vector<std::string> options;  // the texts to choose from
  Ref<Text> captionText;             // shows the chosen option
  AuthoredEventOf<int> onValueChanged;  // after a change of value, with the new index

  int value() const { return value_; }
  // Clamps into the options, shows the choice, and raises onValueChanged when it changed.
  void SetValue(int index);
  void SetValueWithoutNotify(int index);
  // Writes the chosen option into captionText.
  void RefreshShownValue();
  // The chosen option's text ("" without options).
  std::string captionString() const;

  void OnCreate() override;

 private:
  friend struct DropdownFields;
  int value_ = 0;  // index into options
};

// The interface's event systems, most recently enabled last.
class EventSystems : public EngineService {
 public:
  explicit EventSystems(Engine&) {}
  std::vector<Ref<EventSystem>> enabled;
};

}  // namespace engine

VQ_ENUM(engine::TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
        LowerCenter, LowerRight);
VQ_ENUM(engine::ImageType, Simple, Filled);
VQ_ENUM(engine::FillMethod, Horizontal, Vertical, Radial360);

namespace engine {
template <>
struct Codec<FontFile> {
  static bool Read(const Json& j, FontFile& v, const ReadContext& c);
  static Json Write(const FontFile& v, const WriteContext&) { return v.path; }
};
}  // namespace engine
