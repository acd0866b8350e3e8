/*
 * Switches objects, components, renderers and particle emission on or off, and creates or destroys
 * objects, with one such job per component. The mirrors poll their source in a tick and write its
 * state to the target, so a change made to the target elsewhere lasts only until their next tick.
 * The others act at creation, work from their ticks, or wait for an operation or a trigger. Where
 * a reference is missing, it is reported and the step that needs it is skipped. The codec at the
 * end reads and writes the component references the toggles use.
 */
#include "src/components/enablers.h"

#include <limits>

#include <fmt/format.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"

namespace game {

using engine::Log;
using engine::Ref;
using engine::SceneObject;

// ------------------------------------------------------------ visibility mirrors

void CopyActivenesFromRenderer::OnLateTick() {
  engine::Renderer* source = _sourceRenderer.get();
  SceneObject* target = _targetGO.get();
  // When both are missing, the line names the source.
  if (!source || !target) return ReportMissingOnce(!source ? "source renderer" : "target object", "references");
  target->SetActive(source->enabled());
}

void CopyActiveness::OnLateTick() {
  SceneObject* source = _sourceGO.get();
  SceneObject* target = _targetGO.get();
  if (!source || !target) return ReportMissingOnce(!source ? "source object" : "target object", "references");
  // The hierarchy flag also counts the parents: a source switched on under an inactive parent
  // makes the target inactive.
  target->SetActive(source->activeInHierarchy());
}

void CopyActivenessFromRenderers::OnTick() {
  SceneObject* target = _targetGO.get();
  if (!target) return ReportMissingOnce("target object", "references");
  // Flags of true, then false, leave the target inactive. Empty entries are passed over, so the
  // last filled one decides, and an empty list leaves the target as it was.
  for (const Ref<engine::Renderer>& r : _sourceRenderers) {
    if (!r) {
      ReportMissingOnce("renderer in one of its entries", "references");
      continue;
    }
    target->SetActive(r->enabled());
  }
}

void CopyRendererActivenessToButton::OnCreate() {
  // Looked up once, replacing any authored value; a button or image added later is not picked up.
  _image = object().GetComponent<engine::Image>();
  _button = object().GetComponent<engine::Button>();
}

void CopyRendererActivenessToButton::OnLateTick() {
  engine::Renderer* source = _targetRenderer.get();
  // All three are needed before anything is written, so the button and image are not left in
  // different states by a missing one.
  if (!source || !_image || !_button)
    return ReportMissingOnce(!source ? "target renderer" : !_image ? "image" : "button", "references");
  _button->SetEnabled(source->enabled());
  _image->SetEnabled(source->enabled());
}

void CheckMyParentSprite::OnTick() {
  // Looked up each tick, unlike the parent's renderer, which is authored.
  auto* own = object().GetComponent<engine::SpriteRenderer>();
  if (!myparent || !own)
    return ReportMissingOnce(!myparent ? "parent sprite renderer" : "sprite renderer", "references");
  own->SetEnabled(myparent->enabled());
}

// ------------------------------------------------------------------ enablers

void EnableInSequence::OnFirstTick() {
  // Starts from the first entry whatever the field held, with the first wait counted from this
  // tick.
  index = 0;
  DrawNextTime();
}

void EnableInSequence::OnTick() {
  // The bounds test comes first and also ends the work: once index reaches the list's size, later
  // ticks return here.
  if (index >= int(objectToEnable.size()) || !(engine::Time::GameTime() > timeToEnable)) return;
  if (SceneObject* o = objectToEnable[size_t(index)].get())
    o->SetActive(true);
  else
    Log::Error(fmt::format("'{}': EnableInSequence has no object in entry {}.", object().Path(), index));
  // Advances past an empty entry too, so its error is logged once and the entries after it still
  // get their turn, each following its own wait.
  ++index;
  DrawNextTime();
}

void EnableInSequence::DrawNextTime() {
  // Counts from the current clock, not from the time that was due. With a due time of 13 met in a
  // frame at 13.1, a draw of 2 gives 15.1, so late frames add up.
  timeToEnable = float(engine::Time::GameTime()) + engine::Random::Range(minTime, maxTime);
}

void EnableRandomChild::OnCreate() {
  if (transform().childCount() == 0) return ReportMissing("children to choose from");
  // Nothing is switched off here: children that are already active stay active beside the chosen
  // one.
  TransformExtensions::GetRandomChild(transform())->object().SetActive(true);
}

void ChanceToEnable::OnCreate() {
  // The smallest positive float lets chance 1 succeed on a draw of exactly 0.
  const float r = engine::Random::Value();
  // A chance of 0.25 needs a draw above 0.75. A chance of 0 needs more than 1, and a draw of
  // exactly 1 still fails because the tiny addend is lost in rounding.
  if (!(r + std::numeric_limits<float>::denorm_min() > 1.f - _chanceToEnable)) return;
  // Tested after the draw, so an empty list is reported only when the chance succeeds. The random
  // pick below needs at least one entry.
  if (_objectsToEnable.empty()) return ReportMissing("objects to enable");
  // An empty entry takes its share of the picks and is not drawn again: with one empty among four,
  // a quarter of the successes enable nothing.
  if (SceneObject* o = ListExtensions::GetRandom(_objectsToEnable).get())
    o->SetActive(true);
  else
    ReportMissing("object in the drawn entry");
}

void ToggleComponent::Toggle() {
  engine::Component* c = _targetComponent.get();
  if (!c) return ReportMissing("target component");
  // Flips the flag as it stands now, so a change made elsewhere between two calls alters what the
  // next call does.
  c->SetEnabled(!c->enabled());
}

void ToggleComponents::Toggle() {
  // Entries are flipped independently, so mixed states stay mixed, and a component listed twice
  // ends as it began.
  for (const ComponentRef& ref : _targetComponents) {
    engine::Component* c = ref.get();
    if (!c) {
      ReportMissing("component in one of its entries");
      continue;
    }
    c->SetEnabled(!c->enabled());
  }
}

namespace {

// The two lines each change of emission writes.
engine::ParticleSystem* Announce(const engine::Component& c, const Ref<engine::ParticleSystem>& ref) {
  engine::ParticleSystem* ps = ref.get();
  if (!ps) {
    c.ReportMissing("particle system in one of its entries");
    // Null tells the caller to pass over this entry and go on with the rest.
    return nullptr;
  }
  Log::Info(ps->ToString());
  Log::Info(ps->EmissionToString());
  return ps;
}

}  // namespace

void ParticleEmissionToggler::ToggleParticleEmission() {
  // Each system flips from its own current flag; one listed twice is flipped back.
  for (const auto& ref : _particleSystemsToToggle)
    if (engine::ParticleSystem* ps = Announce(*this, ref)) ps->emission.enabled = !ps->emission.enabled;
}

// Repeating this changes nothing further, but the log lines are written at each call.
void ParticleEmissionToggler::DisableParticleEmission() {
  for (const auto& ref : _particleSystemsToToggle)
    if (engine::ParticleSystem* ps = Announce(*this, ref)) ps->emission.enabled = false;
}

void ParticleSystemInstantiater::OnFirstTick() {
  // An authored parent is kept; only an empty one is filled.
  if (!Parent) Parent = &transform();
}

void ParticleSystemInstantiater::InstantiateEmitter(int index) {
  // Rejected before the cast to size_t below, which would turn -1 into a huge index. Valid values
  // run from 0 to the list's size less one.
  if (index < 0) return Log::Error("Tried to instantiate particle system using a negative index");
  if (index >= int(ParticleSystems.size()))
    return Log::Error("Tried to instantiate particle system using an index out of range");
  const engine::Template* source = ParticleSystems[size_t(index)].get();
  // An index in range can still name an empty entry, so the report carries its number.
  if (!source) return ReportMissing(fmt::format("template in entry {}", index));
  // Called before the first tick (an early animation event): the same fallback.
  engine::Transform* parent = Parent ? Parent.get() : &transform();
  engine::Engine::Current().Instantiate(*source, &parent->object());
}

// ------------------------------------------------------------- lifetime and triggers

void DestroyAfterSeconds::OnTick() {
  _timeBeforeDelete -= engine::Time::DeltaTime();
  // With 0.03 left and frames of 0.016, the first tick leaves 0.014 and the second goes below 0
  // and destroys. A start value of 0 or less destroys on the first tick.
  if (_timeBeforeDelete <= 0.f) SceneObjectExtensions::Destroy(object());
}

void DestroyMyselfPlox::OnTick() {
  // Tested from the first tick on, so an object that is to get its animator later is destroyed
  // before that.
  if (!object().GetComponentInChildren<engine::Animator>()) SceneObjectExtensions::Destroy(object());
}

void WaitForEffect::OnFirstTick() {
  dewd = object().GetComponent<framework::Character>();
  if (!dewd) return ReportMissing("character");
  // Whatever scale the character has at this moment becomes the one ContinueWalking restores, even
  // if something has already slowed it.
  mySpeed = dewd->walkSpeedScale;
}

void WaitForEffect::StopMyself() { SetScale(0.f); }
void WaitForEffect::ContinueWalking() { SetScale(mySpeed); }
// An absolute scale, not a multiple of mySpeed: a character that began at 0.8 also goes to 3.
void WaitForEffect::GTFO() { SetScale(3.f); }

void WaitForEffect::SetScale(float scale) {
  // Also met when an operation is called before the first tick has filled dewd; that call is
  // reported and has no effect.
  if (!dewd) return ReportMissing("character");
  dewd->SetWalkSpeedScale(scale);
}

void SimpleTriggerEnter2D::OnTriggerEnter(engine::Collider2D& other) {
  // Compares the name of the object that holds the collider, so a collider on a child is matched
  // by the child's name, not its parent's.
  if (other.object().name == _targetName) _event.Invoke();
}

// -------------------------------------------------------------- registration

VQ_COMPONENT(CopyActivenesFromRenderer) {
  t.Field("_sourceRenderer", &CopyActivenesFromRenderer::_sourceRenderer);
  t.Field("_targetGO", &CopyActivenesFromRenderer::_targetGO);
}
VQ_COMPONENT(CopyActiveness) {
  t.Field("_sourceGO", &CopyActiveness::_sourceGO);
  t.Field("_targetGO", &CopyActiveness::_targetGO);
}
VQ_COMPONENT(CopyActivenessFromRenderers) {
  t.Field("_sourceRenderers", &CopyActivenessFromRenderers::_sourceRenderers);
  t.Field("_targetGO", &CopyActivenessFromRenderers::_targetGO);
}
VQ_COMPONENT(CopyRendererActivenessToButton) {
  t.Field("_targetRenderer", &CopyRendererActivenessToButton::_targetRenderer);
  t.Field("_image", &CopyRendererActivenessToButton::_image);
  t.Field("_button", &CopyRendererActivenessToButton::_button);
}
VQ_COMPONENT(CheckMyParentSprite) { t.Field("myparent", &CheckMyParentSprite::myparent); }
VQ_COMPONENT(EnableInSequence) {
  t.Field("minTime", &EnableInSequence::minTime);
  t.Field("maxTime", &EnableInSequence::maxTime);
  t.Field("objectToEnable", &EnableInSequence::objectToEnable);
  t.Field("index", &EnableInSequence::index);
  t.Field("timeToEnable", &EnableInSequence::timeToEnable);
}
// An empty body registers the type alone, with no fields or operations.
VQ_COMPONENT(EnableRandomChild) {}
VQ_COMPONENT(ChanceToEnable) {
  t.Field("_chanceToEnable", &ChanceToEnable::_chanceToEnable);
  t.Field("_objectsToEnable", &ChanceToEnable::_objectsToEnable);
}
VQ_COMPONENT(ToggleComponent) {
  t.Field("_targetComponent", &ToggleComponent::_targetComponent);
  t.Operation("Toggle", &ToggleComponent::Toggle);
}
VQ_COMPONENT(ToggleComponents) {
  t.Field("_targetComponents", &ToggleComponents::_targetComponents);
  t.Operation("Toggle", &ToggleComponents::Toggle);
}
VQ_COMPONENT(ParticleEmissionToggler) {
  t.Field("_particleSystemsToToggle", &ParticleEmissionToggler::_particleSystemsToToggle);
  t.Operation("ToggleParticleEmission", &ParticleEmissionToggler::ToggleParticleEmission);
  t.Operation("DisableParticleEmission", &ParticleEmissionToggler::DisableParticleEmission);
}
VQ_COMPONENT(ParticleSystemInstantiater) {
  t.Field("ParticleSystems", &ParticleSystemInstantiater::ParticleSystems);
  t.Field("Parent", &ParticleSystemInstantiater::Parent);
  t.Operation("InstantiateEmitter", &ParticleSystemInstantiater::InstantiateEmitter);
}
VQ_COMPONENT(DestroyAfterSeconds) { t.Field("_timeBeforeDelete", &DestroyAfterSeconds::_timeBeforeDelete); }
VQ_COMPONENT(DestroyMyselfPlox) {}
VQ_COMPONENT(WaitForEffect) {
  t.Field("dewd", &WaitForEffect::dewd);
  t.Field("mySpeed", &WaitForEffect::mySpeed);
  t.Operation("StopMyself", &WaitForEffect::StopMyself);
  t.Operation("ContinueWalking", &WaitForEffect::ContinueWalking);
  t.Operation("GTFO", &WaitForEffect::GTFO);
}
VQ_COMPONENT(SimpleTriggerEnter2D) {
  t.Field("_event", &SimpleTriggerEnter2D::_event);
  t.Field("_targetName", &SimpleTriggerEnter2D::_targetName);
}
VQ_COMPONENT(CopyRendererActivenessToBehaviour) {}
VQ_COMPONENT(SetRenderQueue) {}

}  // namespace game

// ------------------------------------------------------------------- codec

bool engine::Codec<game::ComponentRef>::Read(const Json& j, game::ComponentRef& v, const ReadContext& c) {
  // Null is a valid value meaning no component; it clears a reference set earlier and counts as
  // success.
  if (j.is_null()) {
    v.component.Reset();
    return true;
  }
  // Handled before the check below, which would reject an object that has this key but no "object"
  // key.
  if (j.is_object() && j.contains("$object")) {  // a copy's own component
    v.component = dynamic_cast<Component*>(ReadObjectKey(j, c));
    return true;
  }
  const bool named = j.is_object();
  // "component" may be left out, but if present it must be a string. Values that are not objects
  // pass on to ReadObjectPath as the short form.
  if (named && (!j.contains("object") || (j.contains("component") && !j["component"].is_string()))) {
    c.Fail(R"(expected "Path" or {"object": "Path", "component": "Type"})");
    return false;
  }
  // The narrowed context places errors at the "object" key in the long form, and at the value
  // itself in the short one.
  SceneObject* o = ReadObjectPath(named ? j["object"] : j, named ? c.At("object") : c);
  if (!o) return false;
  const std::string type = named && j.contains("component") ? j["component"].get<std::string>() : "";
  for (const auto& comp : o->components()) {
    // Skipped even when asked for by type, so naming the transform ends in the failure below.
    if (dynamic_cast<Transform*>(comp.get())) continue;  // never switched off
    // The first match in component order wins. On an object holding a transform, a sprite renderer
    // and a button, the bare path gives the sprite renderer; the button needs its type name,
    // spelled exactly.
    if (type.empty() || comp->TypeName() == type) {
      v.component = comp.get();
      return true;
    }
  }
  // On failure v keeps its earlier value, since it is assigned only on a match.
  c.Fail(type.empty() ? "object " + o->Path() + " has no component besides its transform"
                      : "object " + o->Path() + " has no " + type);
  return false;
}

engine::Json engine::Codec<game::ComponentRef>::Write(const game::ComponentRef& v, const WriteContext& w) {
  const Component* c = v.get();
  // Written as null, which Read turns back into an empty reference.
  if (!c) return Json();
  // A copy names its own objects by path: keep which component of the object it was.
  Json target = w.RefToJson(c);
  // A bare path would read back as the first component after the transform, so the type name goes
  // with it. Results that are not strings are returned unchanged.
  if (target.is_string()) return Json{{"object", std::move(target)}, {"component", std::string(c->TypeName())}};
  return target;
}
