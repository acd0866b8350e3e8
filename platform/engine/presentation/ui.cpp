/*
 * Loads and checks font files, decides which interface controls may act, and registers the
 * interface types with their authored fields. A press ends in Button::Click, whether it comes from
 * code, the registered operation or EventSystem::Submit, and Click needs the canvas groups up the
 * parent chain and a current event system to agree. Event systems share one list in the engine's
 * EventSystems service, which OnEnable and OnDisable keep in order of enabling. A Dropdown funnels
 * its changes through SetValueWithoutNotify, so index and caption stay in step.
 */
#include "platform/engine/presentation/ui.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <stb_truetype.h>

#include "platform/engine/core/scene_object.h"

namespace engine {

// ------------------------------------------------------------------ fonts

std::shared_ptr<const std::string> FontFile::Read(const std::filesystem::path& file, std::string* error) {
  // The reasons are worded as the end of a sentence, because the codec below puts the file's name
  // in front of them.
  const auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::shared_ptr<const std::string>();
  };
  std::error_code ec;
  // With an error code these calls report failure instead of throwing; a folder also ends up here
  // as "does not exist".
  if (!std::filesystem::is_regular_file(file, ec)) return fail("does not exist");
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot be read");
  // Checked before the contents are loaded, so an oversized file never reaches memory. Exactly 64
  // MiB still passes.
  if (size > (64u << 20)) return fail("is too large for a font (over 64 MiB)");
  std::ifstream in(file, std::ios::binary);
  auto bytes = std::make_shared<std::string>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // stb_truetype takes a bare pointer without a length, so the size test has to come first in the
  // condition below. A font collection places its first font at a non-zero offset and is refused
  // along with files that hold no font.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  stbtt_fontinfo info;
  // A TrueType or OpenType file starts with its table directory; anything shorter is not one.
  if (bytes->size() < 12 || stbtt_GetFontOffsetForIndex(data, 0) != 0 || !stbtt_InitFont(&info, data, 0))
    return fail("is not a TrueType font");
  return bytes;
}

bool Codec<FontFile>::Read(const Json& j, FontFile& v, const ReadContext& c) {
  std::string path;
  if (!Codec<std::string>::Read(j, path, c)) return false;
  const std::filesystem::path relative(path);
  if (path.empty()) {
    c.Fail("a font needs a file");
    return false;
  }
  if (relative.is_absolute()) {
    c.Fail("font path \"" + path + "\" must be relative to the file's folder");
    return false;
  }
  // Normalising by text first lets "a/../b.ttf" through as "b.ttf", while "a/../../b.ttf" becomes
  // "../b.ttf" and is refused.
  const std::filesystem::path normal = relative.lexically_normal();
  if (!normal.empty() && *normal.begin() == "..") {
    c.Fail("font path \"" + path + "\" leads out of the file's folder");
    return false;
  }
  const std::filesystem::path file = std::filesystem::path(c.file).parent_path() / normal;
  std::string error;
  // Built aside, so a failed read leaves v as it was. The path stays as authored, not normalised,
  // because Write gives it back.
  FontFile out;
  out.path = path;
  out.bytes = FontFile::Read(file, &error);
  if (!out.bytes) {
    c.Fail("font file \"" + file.string() + "\" " + error);
    return false;
  }
  v = std::move(out);
  return true;
}

// ------------------------------------------------------------ canvas groups

CanvasGroup* CanvasGroup::FindNearest(const SceneObject& object) { return object.GetComponentInParent<CanvasGroup>(); }

// Unlike FindNearest, this looks at every group up to the root: an interactable group further in
// cannot lift a lock set by one above it. Disabled groups have no say.
bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->parent())
    for (const CanvasGroup* group : o->GetComponents<CanvasGroup>())
      if (group->enabled() && !group->interactable) return false;
  return true;
}

// ------------------------------------------------------------- rectangles

Vector2 RectTransform::anchoredPosition() const {
  const Vector3& p = transform().localPosition;
  return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(const Vector2& position) {
  Vector3& p = transform().localPosition;
  p.x = position.x;
  p.y = position.y;
}

// ---------------------------------------------------------------- images

Graphic::~Graphic() = default;

// The registered property and operation both come through here, so an authored 1.5 is stored as 1.
void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.f, 1.f); }

// ---------------------------------------------------------- event systems

EventSystem* EventSystem::current() {
  Engine* engine = Engine::TryCurrent();
  EventSystems* systems = engine ? engine->FindService<EventSystems>() : nullptr;
  if (!systems) return nullptr;
  // Searched from the newest back. If A and then B were enabled but B's object is inactive, A is
  // current; references whose target is gone are skipped.
  for (auto it = systems->enabled.rbegin(); it != systems->enabled.rend(); ++it)
    if (EventSystem* s = it->get(); s && s->IsActiveAndEnabled()) return s;
  return nullptr;
}

void EventSystem::OnEnable() {
  auto& list = Engine::Current().Service<EventSystems>().enabled;
  // Removing this one before appending keeps it in the list once and moves it to the end, which
  // makes it the newest. Dead references are dropped on the way.
  std::erase_if(list, [this](const Ref<EventSystem>& s) { return s.get() == this || !s; });
  list.push_back(this);
}

void EventSystem::OnDisable() {
  auto& list = Engine::Current().Service<EventSystems>().enabled;
  std::erase_if(list, [this](const Ref<EventSystem>& s) { return s.get() == this || !s; });
}

void EventSystem::SetSelected(SceneObject* object) { selected_ = object; }

// No selection, a selected object that is gone, or one without a Button all give false, as does a
// press that Click refuses.
bool EventSystem::Submit() {
  SceneObject* selected = selected_.get();
  Button* button = selected ? selected->GetComponent<Button>() : nullptr;
  return button && button->Click();
}

// ---------------------------------------------------------------- buttons

bool Button::IsInteractable() const { return interactable && CanvasGroup::AllowsInteraction(object()); }

bool Button::Click() {
  if (!IsActiveAndEnabled() || !IsInteractable() || !EventSystem::AcceptsInput()) return false;
  onClick.Invoke();
  return true;
}

// -------------------------------------------------------------- dropdowns

void Dropdown::SetValue(int index) {
  // Compared after clamping: with three options and value 2, SetValue(7) lands on 2 again and
  // raises nothing. Listeners run after the caption is updated.
  const int before = value_;
  SetValueWithoutNotify(index);
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int index) {
  // The empty case is split off because std::clamp is undefined when its upper bound (here -1)
  // lies below the lower one.
  value_ = options.empty() ? 0 : std::clamp(index, 0, int(options.size()) - 1);
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (Text* caption = captionText.get()) caption->text = captionString();
}

std::string Dropdown::captionString() const {
  // options is public and can shrink after the index was set, so the range is checked again here.
  if (value_ < 0 || value_ >= int(options.size())) return {};
  return options[size_t(value_)];
}

// Settles the authored index once the options are in place, without raising onValueChanged for a
// value nobody changed.
void Dropdown::OnCreate() { SetValueWithoutNotify(value_); }

// ----------------------------------------------------------- registration

// Authored before options may be read, so the index is only clamped at creation.
struct DropdownFields {
  static int Get(const Dropdown& d) { return d.value_; }
  // Stored raw: clamping an authored 2 while options is still empty would turn it into 0.
  static void Set(Dropdown& d, int index) { d.value_ = index; }
};

VQ_ASSET(Font) { t.Field("file", &Font::file); }

VQ_COMPONENT(Canvas) {
  t.Field("renderCamera", &Canvas::renderCamera);
  t.Field("sortingOrder", &Canvas::sortingOrder);
  t.Field("referenceResolution", &Canvas::referenceResolution);
}

VQ_COMPONENT(CanvasGroup) {
  t.Field("alpha", &CanvasGroup::alpha);
  t.Field("interactable", &CanvasGroup::interactable);
  t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

VQ_COMPONENT(RectTransform) {
  t.Field("sizeDelta", &RectTransform::sizeDelta);
  t.Field("pivot", &RectTransform::pivot);
  t.Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition);
}

VQ_COMPONENT(Graphic) {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
}

VQ_COMPONENT(Image) {
  t.Inherit<Graphic>();
  t.Field("sprite", &Image::sprite);
  t.Field("type", &Image::type);
  t.Field("fillMethod", &Image::fillMethod);
  t.Field("fillOrigin", &Image::fillOrigin);
  t.Field("fillClockwise", &Image::fillClockwise);
  t.Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
  t.OperationFn("SetFillAmount", +[](Image& image, float amount) { image.SetFillAmount(amount); });
}

VQ_COMPONENT(Text) {
  t.Inherit<Graphic>();
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("font", &Text::font);
  t.Field("alignment", &Text::alignment);
  t.Field("wrap", &Text::wrap);
  t.Field("richText", &Text::richText);
}

VQ_COMPONENT(TextLabel) {
  t.Inherit<Graphic>();
  t.Field("text", &TextLabel::text);
  t.Field("fontSize", &TextLabel::fontSize);
  t.Field("font", &TextLabel::font);
  t.Field("alignment", &TextLabel::alignment);
  t.Field("wrap", &TextLabel::wrap);
  t.Field("richText", &TextLabel::richText);
}

// Nothing is authored here; the selection is run-time state.
VQ_COMPONENT(EventSystem) {}

VQ_COMPONENT(Button) {
  t.Field("interactable", &Button::interactable);
  t.Field("onClick", &Button::onClick);
  t.OperationFn("Click", +[](Button& b) { b.Click(); });
}

VQ_COMPONENT(Dropdown) {
  t.Field("options", &Dropdown::options);
  t.Field("captionText", &Dropdown::captionText);
  t.Field("onValueChanged", &Dropdown::onValueChanged);
  t.Property("value", &DropdownFields::Get, &DropdownFields::Set);
  t.OperationFn("SetValue", +[](Dropdown& d, int index) { d.SetValue(index); });
}

}  // namespace engine
