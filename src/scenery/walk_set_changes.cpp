#include "src/scenery/walk_set_changes.h"

#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/camera.h"
#include "platform/framework/constant_id.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Log;
using engine::Sprite;
using engine::SpriteRenderer;

namespace {

// A whole number from `from` to `to`, both included.
int DrawInclusive(int from, int to) { return engine::Random::Range(from, to + 1); }

// The entry at `index`, or null with one line when the list is too short.
template <class T>
T* Entry(const engine::Component& c, std::string_view list, const std::vector<engine::Ref<T>>& items, int index) {
  // Null can mean a refused index or a slot whose reference is empty, so callers have to test the
  // result.
  return c.CheckIndex(list, index, items.size()) ? items[size_t(index)].get() : nullptr;
}

// Shows the object's own sprite renderer with `sprite`.
void ShowOwn(engine::Component& c, Sprite* sprite) {
  // The sprite is assigned even when null, so an unset reference replaces the old picture too.
  if (auto* r = c.object().GetComponent<SpriteRenderer>()) {
    r->sprite = sprite;
    r->SetEnabled(true);
  }
}

// Only the renderer goes off; the object stays active and keeps its sprite, ready for the next
// ShowOwn.
void HideOwn(engine::Component& c) {
  if (auto* r = c.object().GetComponent<SpriteRenderer>()) r->SetEnabled(false);
}

// Names must match exactly, including case.
bool NameIn(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

framework::Variables& Vars() { return framework::Variables::Current(); }

}  // namespace

// -------------------------------------------------------- ChangeWalkBGTrees

void ChangeWalkBGTrees::OnTick() {
  engine::Transform& t = transform();
  engine::Vector3 pos = t.position();
  float x = pos.x - speed * engine::Time::DeltaTime();
  // Foreground plants wrap at any point of the story; the others only while local variables 0 and
  // 1 are both 0. Otherwise they slide on past the wrap point.
  const bool storyLetsWrap = FGPLANTS || (Vars().GetLocalInt(0) == 0 && Vars().GetLocalInt(1) == 0);
  if (x < kWrapBelow && !changed && storyLetsWrap) {
    // Must come before ChangeSprite, which clears the flag again for the names it knows. Set
    // afterwards, it would stay on and block every later wrap.
    changed = true;
    ChangeSprite();
    x = kWrapTo;
  }
  // While local variable 1 holds 1, the computed x is dropped and the piece stands still.
  if (Vars().GetLocalInt(1) != 1) {
    pos.x = x;
    t.SetPosition(pos);
  }
}

// Both ends are included. If the entry is missing, the old sprite stays.
void ChangeWalkBGTrees::ShowSprite(int from, int to) {
  const int index = DrawInclusive(from, to);
  if (Sprite* s = Entry(*this, "sprites", sprites, index)) {
    if (auto* r = object().GetComponent<SpriteRenderer>()) r->sprite = s;
  }
}

void ChangeWalkBGTrees::ShowForegroundTree() {
  auto* own = object().GetComponent<SpriteRenderer>();
  const bool shown = DrawInclusive(1, 3) <= 2;  // two chances in three
  if (own) own->SetEnabled(shown);
  if (shown && own) {
    // The tree sprite has a fixed place, so the list needs at least eight entries.
    if (Sprite* s = Entry(*this, "sprites", sprites, 7)) own->sprite = s;
  }
  // Only the first tree controls the birdhouse, so the second can wrap without touching it.
  if (object().name != "FG_tree_01") return;
  engine::SceneObject* birdhouse = engine::Engine::Current().Find("Birdhouse");
  SpriteRenderer* house = birdhouse ? birdhouse->GetComponent<SpriteRenderer>() : nullptr;
  if (!house) {
    ReportMissingOnce("\"Birdhouse\" sprite");
    return;
  }
  // A hidden tree always hides its birdhouse. Otherwise an even draw decides, which makes the
  // birdhouse visible in 2/3 * 1/2 = one wrap out of three.
  house->SetEnabled(shown && engine::Random::Range(0, 2) == 0);
}

// The object's name selects its slice of the sprite list, so renaming an object in the scene
// changes or ends its sprite changes.
void ChangeWalkBGTrees::ChangeSprite() {
  const std::string& name = object().name;
  if (FGPLANTS) {
    if (NameIn(name, {"FG_tree_01", "FG_tree_02"}))
      ShowForegroundTree();
    else if (NameIn(name, {"FG_B1_01", "FG_B2_01", "FG_B3_01", "FG_B4_01", "FG_B4_02", "FG_B5_01", "FG_B6_01"}))
      ShowSprite(0, 5);
    // Cleared for every foreground object, listed or not, so an unlisted one keeps wrapping with
    // the same picture.
    changed = false;
    return;
  }
  // The groups below share one list, each with its own index range: 0 to 1, 3 to 4, 6 to 10 and 12
  // to 13. Inserting a sprite in the middle shifts the later groups.
  if (NameIn(name, {"BG_trees_01", "BG_trees_02", "BG_trees_03"}))
    ShowSprite(0, 1);
  else if (NameIn(name, {"Bigtree_01", "Bigtree_02", "Bigtree_03"}))
    ShowSprite(3, 4);
  else if (NameIn(name, {"Faraway_BG_01", "Faraway_BG_02", "Faraway_BG_03", "Faraway_BG_04", "Faraway_BG_05",
                         "Faraway_BG_06"}))
    ShowSprite(6, 10);
  else if (NameIn(name, {"Middle_trees_01", "Middle_trees_02", "Middle_trees_03"}))
    ShowSprite(12, 13);
  else
    return;  // not one of the set: it stays changed and never wraps again
  changed = false;
}

// ----------------------------------------------------------- WalkChangeBush

int WalkChangeBush::previousWalkBush = 0;
// Static like the bush value above, so all objects with this component share one memory: what one
// shows, the next cannot draw.
int WalkChangeBush::previousWalkPlant = 0;

// The bool exists only so that its initializer runs at program start and registers the hooks. The
// statics outlive the objects, so the reset hook has to put them back to 0.
[[maybe_unused]] static const bool kBushReset = [] {
  engine::Engine::AddResetHook([] {
    WalkChangeBush::previousWalkBush = 0;
    WalkChangeBush::previousWalkPlant = 0;
  });
  // The values are read when the function is called, not when it is registered.
  engine::Engine::AddClassValues("WalkChangeBush", [] {
    return nlohmann::json{{"previousWalkBush", WalkChangeBush::previousWalkBush},
                          {"previousWalkPlant", WalkChangeBush::previousWalkPlant}};
  });
  return true;
}();

void WalkChangeBush::ChangeFrontBush() {
  int r = 0;
  // Redraws until the number differs from the last bush shown, and three others always remain. At
  // first the memory is 0, so 1, 2 or 3 comes up and a bush shows two times in three. After bush 1
  // the choices are 0, 2 and 3, so it shows one time in three.
  do r = DrawInclusive(0, 3);
  while (r == previousWalkBush);
  if (r == 1 || r == 2) {
    ShowOwn(*this, (r == 1 ? FGTree1 : FGTree2).get());
    previousWalkBush = r;
  } else {
    // The memory is kept, so gaps can follow each other, and the same bush cannot return straight
    // after a gap.
    HideOwn(*this);
  }
}

void WalkChangeBush::ChangeSmallPlants() {
  int r = 0;
  // Ten numbers for seven plants: 0, 8 and 9 leave the place empty. After a plant has been shown,
  // six of the nine remaining numbers give another plant.
  do r = DrawInclusive(0, 9);
  while (r == previousWalkPlant);
  // The order fixes the numbering: 1 is the first entry and 7 the last, hence r - 1. Adding a
  // plant means changing the array size, the test below and the range of the draw together.
  const std::array<const engine::Ref<Sprite>*, 7> plants{&MaskBuske, &Ros1, &Ros2, &Ros3, &V1, &V2, &V3};
  if (r >= 1 && r <= 7) {
    ShowOwn(*this, plants[size_t(r - 1)]->get());
    previousWalkPlant = r;
  } else {
    HideOwn(*this);
  }
}

// ------------------------------------------------------ WalkCarSpriteChange

int WalkCarSpriteChange::previousCar = 0;

// Same start-up registration as for the bushes, here for the last car shown.
[[maybe_unused]] static const bool kCarReset = [] {
  engine::Engine::AddResetHook([] { WalkCarSpriteChange::previousCar = 0; });
  engine::Engine::AddClassValues("WalkCarSpriteChange",
                                 [] { return nlohmann::json{{"previousCar", WalkCarSpriteChange::previousCar}}; });
  return true;
}();

void WalkCarSpriteChange::OnFirstTick() { ChangeCar(); }

void WalkCarSpriteChange::ChangeCar() {
  if (duds >= 3) {  // three empty places in a row: a car for sure
    duds = 0;
    // The forced car ignores previousCar, so it may repeat the last one shown.
    const bool first = engine::Random::Range(0, 2) == 0;
    ShowOwn(*this, (first ? carOne : carTwo).get());
    previousCar = first ? 1 : 2;
    return;
  }
  int r = 0;
  // With no car remembered, 1 to 4 can come up and half of them show a car. After car 1 the
  // choices are 0, 2, 3 and 4, so only one in four does.
  do r = DrawInclusive(0, 4);
  while (r == previousCar);
  if (r == 1 || r == 2) {
    ShowOwn(*this, (r == 1 ? carOne : carTwo).get());
    previousCar = r;
  } else {
    HideOwn(*this);
    // Only the forced pick above sets this back to 0; a car drawn the normal way leaves the count
    // as it is.
    duds += 1;
  }
}

// ---------------------------------------------------------------- ChangeCar

void ChangeCar::OnFirstTick() { SwitchCar(); }

// The driver gets a new walking speed on each call, even when the car's picture stays the same.
void ChangeCar::SwitchCar() {
  if (framework::Character* driver = npc.get())
    driver->SetWalkSpeedScale(engine::Random::Range(2.f, 3.5f));
  else
    ReportMissing("npc");
  // Bounded by kCarsUsed, not by the list's length, so the list must hold at least that many cars
  // and extra ones are never drawn.
  const int r = DrawInclusive(0, kCarsUsed - 1);
  // A repeated number keeps the current car; there is no second draw.
  if (r == previousValue) return;
  if (Sprite* s = Entry(*this, "cars", cars, r)) {
    if (auto* own = object().GetComponent<SpriteRenderer>()) own->sprite = s;
    // Stored only once the sprite was found, so a failed pick doesn't count as the current car.
    previousValue = r;
  }
}

// ------------------------------------------------------------- ChangePlants

void ChangePlants::OnFirstTick() { ChangeSprite(); }

void ChangePlants::ChangeSprite() {
  for (int i = 0; i < kPlantsUsed; ++i) {
    // Each plant draws on its own, so several may share a sprite. An empty slot skips that plant
    // and the loop goes on.
    const int pick = DrawInclusive(0, kSpritesUsed - 1);
    engine::SceneObject* plant = Entry(*this, "obj", obj, i);
    if (!plant) continue;
    Sprite* s = Entry(*this, "sprites", sprites, pick);
    if (!s) continue;
    if (auto* r = plant->GetComponent<SpriteRenderer>()) r->sprite = s;
  }
}

// ------------------------------------------------------ ChangeOrdarh, Stone

void ChangeOrdarh::MaxOrder() {
  if (auto* r = object().GetComponent<SpriteRenderer>()) r->sortingOrder = maxOrder;
}

// Both operations overwrite the same sorting order and neither keeps the value it replaces.
void ChangeOrdarh::MinOrder() {
  if (auto* r = object().GetComponent<SpriteRenderer>()) r->sortingOrder = minOrder;
}

void ChangeStone::OnEnable() {
  // Read each time the object is enabled. Only the chosen stone is switched on; stones already
  // visible stay so.
  const int index = Vars().GetLocalInt(8);
  if (engine::SceneObject* stone = Entry(*this, "_stones", _stones, index)) {
    if (auto* r = stone->GetComponent<SpriteRenderer>()) r->SetEnabled(true);
  }
}

// -------------------------------------------------------------- ChangeSpace

void ChangeSpace::OnTick() {
  // Looked up on every tick, so a source set in the field beforehand is replaced.
  aud = object().GetComponent<engine::AudioSource>();
  const float step = speed * engine::Time::DeltaTime();
  // The limit is tested before the step and the result isn't clamped. With maxSpatial 1 and a step
  // of 0.1, a val of 0.95 becomes 1.05 and then rests there.
  if (fade) {
    if (val > 0.f) val -= step;
  } else if (val < maxSpatial) {
    val += step;
  }
  if (engine::AudioSource* source = aud.get()) source->spatialBlend = val;
}

// ------------------------------------------------------------- StrawRustler

void StrawRustler::OnCreate() { _animator = object().GetComponent<engine::Animator>(); }

// Whatever collider enters sets off the rustle, and the exit handler plays the way back.
void StrawRustler::OnTriggerEnter(engine::Collider2D&) {
  if (engine::Animator* a = _animator.get()) a->Play("strawRustleDown");
}

void StrawRustler::OnTriggerExit(engine::Collider2D&) {
  if (engine::Animator* a = _animator.get()) a->Play("strawRustleBack");
}

// ------------------------------------------------------------- CrackHandler

void CrackHandler::CrackNext() {
  // Once the list is used up, further calls do nothing.
  if (_crackGOIndex < 0 || size_t(_crackGOIndex) >= _translators.size()) return;
  // One translator starts per call; those started earlier keep running.
  if (ConstantTranslate* t = _translators[size_t(_crackGOIndex)].get())
    t->SetEnabled(true);
  else
    ReportMissing(fmt::format("translator {}", _crackGOIndex));
  // Advances past an empty slot too, so a gap costs one call and doesn't block the cracks after
  // it.
  ++_crackGOIndex;
}

// ----------------------------------------------------------------- Roadkill

void Roadkill::OnFirstTick() {
  if (engine::SceneObject* camera = engine::Engine::Current().Find("Main Camera"))
    CamFX_FX_Glitch3 = camera->GetComponent<engine::NoisyGlitchFilter>();
  if (!CamFX_FX_Glitch3) ReportMissing("noisy glitch filter on \"Main Camera\"");
  // Zeroing the strengths lets InvertON run unchanged: the material still inverts while the filter
  // receives 0.
  if (NoEffects) {
    _noiseAmount = 0.f;
    _glitchAmount = 0.f;
  }
}

void Roadkill::InvertON() {
  engine::Material* m = mat.get();
  // The material is required for the whole effect: without it the camera filter isn't touched
  // either. A missing filter only drops the glitch.
  if (!m) {
    Log::Info("is null");
    return;
  }
  m->SetFloat(kEffectAmount, 1.f);
  if (engine::NoisyGlitchFilter* f = CamFX_FX_Glitch3.get()) {
    f->noiseAmount = _noiseAmount;
    f->glitchAmount = _glitchAmount;
  }
}

void Roadkill::InvertOFF() {
  engine::Material* m = mat.get();
  if (!m) return;
  // Writes plain zeros, so filter values from before InvertON are not brought back.
  m->SetFloat(kEffectAmount, 0.f);
  if (engine::NoisyGlitchFilter* f = CamFX_FX_Glitch3.get()) {
    f->noiseAmount = 0.f;
    f->glitchAmount = 0.f;
  }
}

// ---------------------------------------------------------------- Catscript

void Catscript::PopPosition() {
  if (engine::SceneObject* standIn = _VavedezoRo.get())
    standIn->SetActive(true);
  else
    ReportMissing("_VavedezoRo");
  if (auto* memory = object().GetComponentInParent<framework::RememberVisibility>())
    memory->startState = framework::RememberVisibility::StartState::Off;
  else
    ReportMissing("visibility memory on itself or a parent");
  HideOwn(*this);
  Vars().SetLocalBool(2, true);
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(ChangeWalkBGTrees) {
  t.Field("speed", &ChangeWalkBGTrees::speed);
  t.Field("sprites", &ChangeWalkBGTrees::sprites);
  // Setting this to true beforehand keeps the piece from wrapping until ChangeSprite clears it.
  t.Field("changed", &ChangeWalkBGTrees::changed);
  t.Field("FGPLANTS", &ChangeWalkBGTrees::FGPLANTS);
  t.Operation("ChangeSprite", &ChangeWalkBGTrees::ChangeSprite);
}

VQ_COMPONENT(WalkChangeBush) {
  // The last picks are missing from this table because they belong to the class; they are
  // published through AddClassValues instead.
  t.Field("FGTree1", &WalkChangeBush::FGTree1);
  t.Field("FGTree2", &WalkChangeBush::FGTree2);
  t.Field("MaskBuske", &WalkChangeBush::MaskBuske);
  t.Field("Ros1", &WalkChangeBush::Ros1);
  t.Field("Ros2", &WalkChangeBush::Ros2);
  t.Field("Ros3", &WalkChangeBush::Ros3);
  t.Field("V1", &WalkChangeBush::V1);
  t.Field("V2", &WalkChangeBush::V2);
  t.Field("V3", &WalkChangeBush::V3);
  t.Operation("ChangeFrontBush", &WalkChangeBush::ChangeFrontBush);
  t.Operation("ChangeSmallPlants", &WalkChangeBush::ChangeSmallPlants);
}

VQ_COMPONENT(WalkCarSpriteChange) {
  t.Field("carOne", &WalkCarSpriteChange::carOne);
  t.Field("carTwo", &WalkCarSpriteChange::carTwo);
  t.Field("duds", &WalkCarSpriteChange::duds);
  t.Operation("ChangeCar", &WalkCarSpriteChange::ChangeCar);
}

VQ_COMPONENT(ChangeCar) {
  t.Field("cars", &ChangeCar::cars);
  t.Field("npc", &ChangeCar::npc);
  t.Field("previousValue", &ChangeCar::previousValue);
  t.Operation("SwitchCar", &ChangeCar::SwitchCar);
}

VQ_COMPONENT(ChangePlants) {
  t.Field("obj", &ChangePlants::obj);
  t.Field("sprites", &ChangePlants::sprites);
  t.Operation("ChangeSprite", &ChangePlants::ChangeSprite);
}

VQ_COMPONENT(ChangeOrdarh) {
  t.Field("maxOrder", &ChangeOrdarh::maxOrder);
  t.Field("minOrder", &ChangeOrdarh::minOrder);
  t.Operation("MaxOrder", &ChangeOrdarh::MaxOrder);
  t.Operation("MinOrder", &ChangeOrdarh::MinOrder);
}

VQ_COMPONENT(ChangeStone) { t.Field("_stones", &ChangeStone::_stones); }

VQ_COMPONENT(ChangeSpace) {
  // Shows the source found on the latest tick.
  t.Field("aud", &ChangeSpace::aud);
  t.Field("fade", &ChangeSpace::fade);
  t.Field("val", &ChangeSpace::val);
  t.Field("speed", &ChangeSpace::speed);
  t.Field("maxSpatial", &ChangeSpace::maxSpatial);
  t.Operation("Fador", &ChangeSpace::Fador);
  t.Operation("MaxOut", &ChangeSpace::MaxOut);
}

VQ_COMPONENT(StrawRustler) { t.Field("_animator", &StrawRustler::_animator); }

VQ_COMPONENT(CrackHandler) {
  // The list order is the order in which the cracks start.
  t.Field("_translators", &CrackHandler::_translators);
  t.Field("_crackGOIndex", &CrackHandler::_crackGOIndex);
  t.Operation("CrackNext", &CrackHandler::CrackNext);
}

VQ_COMPONENT(Roadkill) {
  t.Field("mat", &Roadkill::mat);
  t.Field("CamFX_FX_Glitch3", &Roadkill::CamFX_FX_Glitch3);
  t.Field("_noiseAmount", &Roadkill::_noiseAmount);
  t.Field("_glitchAmount", &Roadkill::_glitchAmount);
  t.Field("NoEffects", &Roadkill::NoEffects);
  t.Operation("InvertON", &Roadkill::InvertON);
  t.Operation("InvertOFF", &Roadkill::InvertOFF);
}

VQ_COMPONENT(Catscript) {
  t.Field("_VavedezoRo", &Catscript::_VavedezoRo);
  t.Operation("PopPosition", &Catscript::PopPosition);
}

}  // namespace game
