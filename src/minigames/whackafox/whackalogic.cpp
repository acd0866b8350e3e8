/*
 * Runs a four-hole whacking game along with the camera feedback, lights and score digits around
 * it. StartGame launches two free sequences: Foxy raises one real fox per round and starts itself
 * again until nine have been shown, while FakeFoxy raises a single decoy. Local variable 1 links
 * them to the hammer: Foxy writes the hole, Swing compares its own hole with it and clears it on a
 * hit, and FakeFoxy keeps away from it. The manager is a separate event hub: InvokeOnHit and
 * InvokeOnMiss reach lights and scoreboard through handlers subscribed on their first tick, so it
 * must exist by then.
 */
#include "src/minigames/whackafox/whackalogic.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/shell/foundation/foundation.h"

// Keep this list in step with the enum in the header; the idle lights turn the numbers 0 to 2 into
// its first three colors.
VQ_ENUM(game::Whackafox_Light::Color, Blue, Pink, Yellow, Red, Green, None);

namespace game {

using engine::Ref;
using engine::Sequence;

namespace {

constexpr int kFoxHoleVariable = 1;   // local: the hole of the current real fox
constexpr int kResultVariable = 2;    // local: hits at game over
constexpr int kTicketsVariable = 30;  // global: hard mode above 4

framework::Variables& Vars() { return framework::Variables::Current(); }

// An unassigned or vanished list is skipped, so each list of the cabinet is optional.
template <class List>
void RunList(const Ref<List>& list) {
  if (List* l = list.get()) l->Run();
}

}  // namespace

// -------------------------------------------------------------- Whackalogic

engine::SpriteRenderer* Whackalogic::Fox(int hole) const {
  switch (hole) {
    case 1: return foxy1.get();
    case 2: return foxy2.get();
    case 3: return foxy3.get();
    case 4: return foxy4.get();
    default: return nullptr;
  }
}

// A missing fox is logged and skipped, so the round goes on with the other holes.
void Whackalogic::MoveFox(int hole, float height, float seconds) const {
  engine::SpriteRenderer* fox = Fox(hole);
  if (!fox) {
    engine::Log::Error(fmt::format("'{}': Whackalogic has no fox for hole {}.", object().Path(), hole));
    return;
  }
  engine::SceneObject& o = fox->object();
  SceneObjectExtensions::LerpTo(o, Vector3Extensions::Copy(o.transform().position(), std::nullopt, height), seconds);
}

void Whackalogic::StartGame() {
  // Read once per game: 4 tickets give the normal game, 5 the hard one, and a change during play
  // has no effect until the next start.
  _isHardMode = Vars().GetGlobalInt(kTicketsVariable) > 4;
  begin = true;
  engine::Scheduler& s = engine::Scheduler::Current();
  // Foxy waits a second before it tests the count, so the reset of `total` further down still
  // comes early enough.
  s.StartFree(Foxy(this, 1.f));
  // One decoy comes up in either mode; Foxy starts the further ones in hard mode.
  s.StartFree(FakeFoxy(this));
  total = 0;
}

void Whackalogic::Hit() { RunList(hitter); }

// A miss costs a point, so the count can fall below 0: from 0, two hits and three misses end at
// -1.
void Whackalogic::Miss() {
  RunList(misser);
  --successfulHits;
}

// Plays one round, then starts the next as a new sequence with its own delay. `self` is looked up
// again after each wait because the cabinet can be destroyed while the sequence sleeps, which
// would leave the old pointer dangling.
Sequence Whackalogic::Foxy(Ref<Whackalogic> self, float timer) {
  co_await engine::WaitSeconds(timer);
  Whackalogic* w = self.get();
  if (!w) co_return;
  // The count grows once per fox, so rounds that find 0 to 8 go ahead and the ninth fox raises it
  // to 9. The round after that ends the game and starts no other.
  if (w->total > 8) {
    w->StartSequence(w->GameOver(0.f));
    w->begin = false;
    co_return;
  }
  RunList(w->aud_appear);
  // Sends down all four, since a decoy may still be up besides the real fox. The wait below lets
  // them arrive before a new one rises.
  for (int hole = 1; hole <= 4; ++hole) w->MoveFox(hole, FOXY_HIDDEN_HEIGHT, w->_foxDisappearSpeed);
  co_await engine::WaitSeconds(w->_foxDisappearSpeed);
  if (!(w = self.get())) co_return;
  RunList(w->aud_disappear);
  // In hard mode a coin toss decides on each decoy: half of the rounds get none, a quarter exactly
  // one, an eighth two. Awaiting the handle holds the real fox back until the decoy's sequence has
  // ended.
  while (w->_isHardMode && engine::Random::Range(0, 2) == 1) {
    const engine::SequenceHandle decoy = engine::Scheduler::Current().StartFree(FakeFoxy(self));
    co_await decoy;
    if (!(w = self.get())) co_return;
  }
  // The draw gives 0 to 3 while holes count from 1: a draw of 2 raises foxy3 and stores 3.
  const int a = engine::Random::Range(0, 4);
  if (engine::SpriteRenderer* fox = w->Fox(a + 1)) fox->SetEnabled(true);
  w->MoveFox(a + 1, FOXY_UP_HEIGHT, w->_foxAppearSpeed);
  // From here on Swing counts a blow to this hole as a hit, even while the fox is still rising.
  Vars().SetLocalInt(kFoxHoleVariable, a + 1);
  ++w->total;
  const float next = w->_isHardMode ? engine::Random::Range(0.6f, 0.9f) : engine::Random::Range(1.0f, 2.5f);
  engine::Scheduler::Current().StartFree(Foxy(self, next));
}

// Lets a fox rise part of the way and sink again without writing the hole variable, so a blow to a
// decoy is a miss unless the real fox is in that hole.
Sequence Whackalogic::FakeFoxy(Ref<Whackalogic> self) {
  co_await engine::WaitSeconds(engine::Random::Range(1.0f, 2.5f));
  int i = engine::Random::Range(0, 4);
  co_await engine::NextFrame();
  // Draws again while the hole belongs to the real fox: with 3 stored, an index of 2 is rejected.
  // Waiting a frame per try keeps an unlucky run of draws from blocking the game. After a hit the
  // variable is 0 and the first draw stands.
  while (Vars().GetLocalInt(kFoxHoleVariable) == i + 1) {
    i = engine::Random::Range(0, 4);
    co_await engine::NextFrame();
  }
  Whackalogic* w = self.get();
  if (!w) co_return;
  if (engine::SpriteRenderer* fox = w->Fox(i + 1)) fox->SetEnabled(true);
  w->MoveFox(i + 1, FOXY_DECOY_HEIGHT, w->_foxAppearSpeed / 2.f);
  // The rise takes half of `_foxAppearSpeed`: with the default 0.1 it ends after 0.05 seconds, and
  // the decoy stays up for about 0.25 more.
  co_await engine::WaitSeconds(w->_foxAppearSpeed + 0.2f);
  if (!(w = self.get())) co_return;
  // A real fox that came up in this very hole meanwhile is left alone.
  if (Vars().GetLocalInt(kFoxHoleVariable) != i + 1) w->MoveFox(i + 1, FOXY_HIDDEN_HEIGHT, w->_foxDisappearSpeed / 2.f);
}

Sequence Whackalogic::GameOver(float time) {
  co_await engine::WaitSeconds(time);
  // Stored before the list runs, so that its actions can read the final count.
  Vars().SetLocalInt(kResultVariable, successfulHits);
  RunList(gameover);
}

// A swing at the hole in the local variable is a hit, at another hole a miss. Either way it starts
// the cool-down that OnTick counts off.
void Whackalogic::Swing(int hole, const char* state) {
  if (engine::Animator* a = anim.get()) a->Play(state);
  canHit = false;
  if (Vars().GetLocalInt(kFoxHoleVariable) == hole) {
    RunList(hitter);
    MoveFox(hole, FOXY_HIDDEN_HEIGHT, _foxHitDisappearSpeed);
    // With 0 stored, a second blow to the sinking fox is a miss, so a fox scores once at most.
    Vars().SetLocalInt(kFoxHoleVariable, 0);
    ++successfulHits;
  } else {
    Miss();
  }
}

void Whackalogic::OnTick() {
  // The cabinet reads the engine's own input, not player 0 of the mapping.
  const ::input::EngineInput& in = ::input::InputSystem::Current().Engine();
  // Leaving works during the cool-down and outside a game, so it comes before that check.
  if (in.ButtonDown("InteractionB")) RunList(leave);
  // Time adds up until `HammerSpeed` is reached; the tick that gets there only rearms the hammer,
  // and a swing is possible from the next one. The same branch blocks swings while no game is on.
  if (!canHit || !begin) {
    if (currentSpeed < HammerSpeed) {
      currentSpeed += engine::Time::DeltaTime();
    } else {
      currentSpeed = 0.f;
      canHit = true;
    }
    return;
  }
  // All four run in the same frame: a diagonal swings twice.
  if (in.Axis("Horizontal") < -0.1f) Swing(1, "Left");
  // `canHit` is tested once above, so the second swing of a diagonal is not held back. With the
  // fox in hole 2, left plus up loses a point at hole 1 and wins one at hole 2, which makes 0 in
  // all.
  if (in.Axis("Vertical") > 0.1f) Swing(2, "Up");
  if (in.Axis("Vertical") < -0.1f) Swing(3, "Down");
  if (in.Axis("Horizontal") > 0.1f) Swing(4, "Right");
}

// ---------------------------------------------------- Whackafox_GameManager

Ref<Whackafox_GameManager> Whackafox_GameManager::_instance;

// The initializer runs for its side effect alone: it registers a hook that drops the stored
// manager on an engine reset, so the next lookup searches again.
[[maybe_unused]] static const bool kManagerReset = [] {
  engine::Engine::AddResetHook([] { Whackafox_GameManager::_instance.Reset(); });
  return true;
}();

Whackafox_GameManager* Whackafox_GameManager::instance() {
  // The search repeats on each call until a manager turns up, and callers must be ready for null.
  if (!_instance) _instance = engine::Engine::Current().FindComponent<Whackafox_GameManager>(true);
  return _instance.get();
}

// Both lists draw their tokens from one counter that starts at 1, so a token from one list never
// matches an entry of the other.
int Whackafox_GameManager::SubscribeOnHit(Handler handler) {
  OnHit_.emplace_back(++nextToken_, std::move(handler));
  return nextToken_;
}

int Whackafox_GameManager::SubscribeOnMiss(Handler handler) {
  OnMiss_.emplace_back(++nextToken_, std::move(handler));
  return nextToken_;
}

// A token that is not in this list removes nothing.
void Whackafox_GameManager::UnsubscribeOnHit(int token) {
  std::erase_if(OnHit_, [&](const auto& h) { return h.first == token; });
}

void Whackafox_GameManager::UnsubscribeOnMiss(int token) {
  std::erase_if(OnMiss_, [&](const auto& h) { return h.first == token; });
}

void Whackafox_GameManager::OnCreate() {
  _instance = this;
  engine::Engine& e = engine::Engine::Current();
  _cameraPuncher = e.FindComponent<CameraPuncher>();
  _cameraShaker = e.FindComponent<CameraShaker>();
  // The manager subscribes to its own events. The handlers hold a Ref instead of a bare `this`,
  // and the quoted method name is also the one registered as an operation below, so rename them
  // together.
  SubscribeOnHit([self = Ref<Whackafox_GameManager>(this)] {
    if (self) self->CallLater("DoCameraPunch", 0.05f);
  });
  SubscribeOnMiss([self = Ref<Whackafox_GameManager>(this)] {
    if (self) self->CallLater("DoCameraShake", 0.05f);
  });
}

void Whackafox_GameManager::OnDestroy() {
  OnHit_.clear();
  OnMiss_.clear();
}

void Whackafox_GameManager::InvokeOnHit() {
  // Handlers run from a copy, because one of them may subscribe or unsubscribe and so move the
  // vector's elements. A handler removed during the round still gets this call; a new one waits
  // for the next event.
  const auto handlers = OnHit_;
  for (const auto& [token, h] : handlers) h();
}

void Whackafox_GameManager::InvokeOnMiss() {
  const auto handlers = OnMiss_;
  for (const auto& [token, h] : handlers) h();
}

void Whackafox_GameManager::DoCameraShake() {
  if (CameraShaker* s = _cameraShaker.get()) s->AddTrauma(1.f);
}

// A hit moves the camera by punch and shake together, a miss by shake alone.
void Whackafox_GameManager::DoCameraPunch() {
  if (CameraPuncher* p = _cameraPuncher.get()) p->AddTrauma(1.f);
  if (CameraShaker* s = _cameraShaker.get()) s->AddTrauma(1.f);
}

// ---------------------------------------------------------- Whackafox_Light

void Whackafox_Light::OnCreate() {
  _renderer = object().GetComponent<engine::SpriteRenderer>();
  // The map has to be filled before the SetColor call below, which looks the sprite up in it. None
  // has an entry without a sprite, which blanks the light.
  _sprites = {{Color::Red, _redLight},       {Color::Green, _greenLight}, {Color::Blue, _blueLight},
              {Color::Pink, _pinkLight},     {Color::Yellow, _yellowLight}, {Color::None, nullptr}};
  SetColor(Color::None);
}

void Whackafox_Light::SetColor(Color value) {
  _color = value;
  // Without a renderer the color is still remembered, and color() reports it.
  if (engine::SpriteRenderer* r = _renderer.get()) {
    auto it = _sprites.find(value);
    r->sprite = it == _sprites.end() ? nullptr : it->second;
  }
}

// -------------------------------------------------- Whackafox_LightAnimator

void Whackafox_LightAnimator::OnFirstTick() {
  _gameManager = Whackafox_GameManager::instance();
  // Without a manager the lights just keep idling.
  if (Whackafox_GameManager* m = _gameManager.get()) {
    const Ref<Whackafox_LightAnimator> self(this);
    m->SubscribeOnHit([self] {
      if (self) self->Start(self->DisplayGreenLights(), true);
    });
    m->SubscribeOnMiss([self] {
      if (self) self->Start(self->DisplayRedLights(), true);
    });
  }
  Start(DisplayIdleLights(), false);
}

// `tied` passes this object's id along; otherwise the id is empty. A second hit during a flash
// replaces it, so the full 0.7 seconds begin anew.
void Whackafox_LightAnimator::Start(Sequence display, bool tied) {
  // Layer 0 of the scheduler: a new display replaces the one that runs.
  engine::Scheduler::Current().StartTagged(std::move(display), engine::SequenceTag::Int(0), engine::TagMode::Replace,
                                           tied ? object().id() : engine::ObjectId{});
}

Sequence Whackafox_LightAnimator::DisplayIdleLights() {
  const Ref<Whackafox_LightAnimator> self(this);
  // The enum order matters here: (k + c) % 3 yields Blue, Pink or Yellow. With c at 1 the first
  // three lights are Pink, Yellow, Blue; with c at 2 they are Yellow, Blue, Pink, so the pattern
  // moves by one light per step.
  int c = 1;
  // Tested again after each wait, before `_lights` is touched.
  while (self) {
    for (size_t k = 0; k < _lights.size(); ++k)
      if (Whackafox_Light* light = _lights[k].get()) light->SetColor(Whackafox_Light::Color((int(k) + c) % 3));
    co_await engine::WaitSeconds(0.1f);
    if (++c > 3) c = 1;
  }
}

Sequence Whackafox_LightAnimator::Flash(Whackafox_Light::Color color) {
  for (auto& light : _lights)
    if (light) light->SetColor(color);
  co_await engine::WaitSeconds(0.7f);
  // The idle display takes over the tag under which this very sequence runs, so this has to be the
  // last step.
  Start(DisplayIdleLights(), true);
}

Sequence Whackafox_LightAnimator::DisplayGreenLights() { return Flash(Whackafox_Light::Color::Green); }
Sequence Whackafox_LightAnimator::DisplayRedLights() { return Flash(Whackafox_Light::Color::Red); }

// ----------------------------------------------------- Whackafox_Scoreboard

void Whackafox_Scoreboard::OnFirstTick() {
  Whackafox_GameManager* m = Whackafox_GameManager::instance();
  if (!m) return;
  const Ref<Whackafox_Scoreboard> self(this);
  // The shown score stays within 0 to 8: hits at 8 and misses at 0 change nothing. It is counted
  // apart from `successfulHits`, which has no such limits.
  m->SubscribeOnHit([self] {
    if (!self || self->_currentScore >= 8) return;
    ++self->_currentScore;
    self->UpdateScoreboard();
  });
  m->SubscribeOnMiss([self] {
    if (!self || self->_currentScore <= 0) return;
    --self->_currentScore;
    self->UpdateScoreboard();
  });
}

void Whackafox_Scoreboard::UpdateScoreboard() {
  // The old digit is hidden before the range check, so a score without a digit leaves the board
  // blank instead of stale.
  if (engine::SceneObject* shown = _activeNumberGO.get()) shown->SetActive(false);
  if (_currentScore < 0 || _currentScore >= int(_numberGOs.size()) || !_numberGOs[size_t(_currentScore)]) {
    engine::Log::Error(fmt::format("'{}': Whackafox_Scoreboard has no digit for {}.", object().Path(), _currentScore));
    _activeNumberGO.Reset();
    return;
  }
  _activeNumberGO = _numberGOs[size_t(_currentScore)];
  _activeNumberGO->SetActive(true);
}

void Whackafox_Scoreboard::Reset() {
  // At -1 no digit is shown and misses are ignored; the next hit brings up 0.
  _currentScore = -1;
  for (auto& digit : _numberGOs)
    if (digit) digit->SetActive(false);
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(Whackalogic) {
  t.Field("_foxAppearSpeed", &Whackalogic::_foxAppearSpeed);
  t.Field("_foxDisappearSpeed", &Whackalogic::_foxDisappearSpeed);
  t.Field("_foxHitDisappearSpeed", &Whackalogic::_foxHitDisappearSpeed);
  t.Field("anim", &Whackalogic::anim);
  t.Field("foxy1", &Whackalogic::foxy1);
  t.Field("foxy2", &Whackalogic::foxy2);
  t.Field("foxy3", &Whackalogic::foxy3);
  t.Field("foxy4", &Whackalogic::foxy4);
  t.Field("leave", &Whackalogic::leave);
  t.Field("aud_appear", &Whackalogic::aud_appear);
  t.Field("aud_disappear", &Whackalogic::aud_disappear);
  t.Field("hitter", &Whackalogic::hitter);
  t.Field("misser", &Whackalogic::misser);
  t.Field("gameover", &Whackalogic::gameover);
  t.Operation("StartGame", &Whackalogic::StartGame);
  t.Operation("Hit", &Whackalogic::Hit);
  t.Operation("Miss", &Whackalogic::Miss);
  t.Reads(engine::GlobalVariable(kTicketsVariable), "tickets: the hard mode above 4");
  t.Needs(engine::LocalVariable(kFoxHoleVariable), "the hole of the current real fox (0: none)");
  t.Needs(engine::LocalVariable(kResultVariable), "written at game over: the hits");
  t.State("score", &Whackalogic::successfulHits);
  t.State("foxesShown", &Whackalogic::total);
  t.State("canHit", &Whackalogic::canHit);
  t.State("playing", &Whackalogic::begin);
  t.State("hardMode", &Whackalogic::_isHardMode);
}

VQ_COMPONENT(Whackafox_GameManager) {
  t.Operation("InvokeOnHit", &Whackafox_GameManager::InvokeOnHit);
  t.Operation("InvokeOnMiss", &Whackafox_GameManager::InvokeOnMiss);
  t.Operation("DoCameraShake", &Whackafox_GameManager::DoCameraShake);
  t.Operation("DoCameraPunch", &Whackafox_GameManager::DoCameraPunch);
}

VQ_COMPONENT(Whackafox_Light) {
  t.Field("_redLight", &Whackafox_Light::_redLight);
  t.Field("_greenLight", &Whackafox_Light::_greenLight);
  t.Field("_blueLight", &Whackafox_Light::_blueLight);
  t.Field("_pinkLight", &Whackafox_Light::_pinkLight);
  t.Field("_yellowLight", &Whackafox_Light::_yellowLight);
  t.Operation("SetColor", &Whackafox_Light::SetColor);
  t.State("color", &Whackafox_Light::color);
}

VQ_COMPONENT(Whackafox_LightAnimator) { t.Field("_lights", &Whackafox_LightAnimator::_lights); }

VQ_COMPONENT(Whackafox_Scoreboard) {
  t.Field("_numberGOs", &Whackafox_Scoreboard::_numberGOs);
  t.Operation("UpdateScoreboard", &Whackafox_Scoreboard::UpdateScoreboard);
  t.Operation("Reset", &Whackafox_Scoreboard::Reset);
}

}  // namespace game
