/*
 * Drives a set of independent scene props, each from its own tick or sequence: a ticket machine, a
 * countdown that ends in a white fade, drifting bridge items, falling leaves, a blinking character
 * and a one-shot effect. The ticket machine and BridgeMovement read story variables, while
 * Bridge_Plants shares one static stop flag among its instances. Timed work either counts down in
 * OnTick or waits in a sequence. Cutscenes run through RunPropList, and operations such as
 * Activator, UnPause and StopMove let outside callers steer the props.
 */
#include "src/minigames/props/props.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Ref;
using engine::Sequence;

namespace {

constexpr int kPropTickets = 30;     // global: the reward-ticket count
constexpr int kToyBought = 98;       // global: the toy has been bought
constexpr int kCoinBought = 1;       // local, by id
constexpr int kDollBought = 3;       // local, by id
constexpr int kBridgeStopped = 1;    // local, by id: the drift stops when not 0

framework::Variables& PropVars() { return framework::Variables::Current(); }

// Accepts any list type with a Run method and skips a reference that is not set.
template <class List>
void RunPropList(const Ref<List>& list) {
  if (List* l = list.get()) l->Run();
}

void ShowArrow(const Ref<engine::SpriteRenderer>& arrow, bool shown) {
  if (engine::SpriteRenderer* r = arrow.get()) r->SetEnabled(shown);
}

}  // namespace

// ------------------------------------------------------------ VendinMachine

void VendinMachine::Activator() { canChoose = true; }

void VendinMachine::HideAll() {
  canChoose = false;
  // Offers go with the arrows, so nothing can be bought on a stale one.
  buyCoin = buyToy = buyDoll = false;
  ShowArrows();
}

// An arrow is lit exactly while its offer stands: left for the coin, up for the toy, right for the
// doll.
void VendinMachine::ShowArrows() const {
  ShowArrow(left, buyCoin);
  ShowArrow(up, buyToy);
  ShowArrow(right, buyDoll);
}

void VendinMachine::OnTick() {
  if (!canChoose) {
    // Repeated every closed frame, so the first open frame starts with no offers. Offers are made
    // at the end of that frame, and buying is possible from the next one.
    HideAll();
    return;
  }
  const ::input::EngineInput& in = ::input::InputSystem::Current().Engine();
  const float horizontal = in.Axis("Horizontal");
  const float vertical = in.Axis("Vertical");
  // A push counts only in the frame the stick leaves the dead zone of 0.1; it must return before
  // it counts again. A stick already held when the machine opens is used up in the first open
  // frame, while nothing is on offer.
  const bool horizontalPush = std::abs(horizontal) > 0.1f && !horizontalHeld_;
  const bool verticalPush = vertical > 0.1f && !verticalHeld_;
  // Updated after the push tests; done earlier, no push would ever be seen.
  horizontalHeld_ = std::abs(horizontal) > 0.1f;
  verticalHeld_ = vertical > 0.1f;
  if (horizontalPush && horizontal > 0.1f && buyDoll) {
    buyDoll = false;
    RunPropList(doll);
  }
  if (horizontalPush && horizontal < -0.1f && buyCoin) {
    buyCoin = false;
    RunPropList(coin);
  }
  if (verticalPush && buyToy) {
    buyToy = false;
    RunPropList(toy);
  }
  // The offers are made afresh each frame from the count and the flags.
  const int tickets = PropVars().GetGlobalInt(kPropTickets);
  // The coin needs at least one ticket, the toy two and the doll three. With two tickets and
  // nothing bought, the left and up arrows show and the right one stays dark.
  buyCoin = tickets > 0 && PropVars().GetLocalInt(kCoinBought) == 0;
  buyToy = tickets > 1 && !PropVars().GetGlobalBool(kToyBought);
  buyDoll = tickets > 2 && PropVars().GetLocalInt(kDollBought) == 0;
  ShowArrows();
}

// ------------------------------------------------------------- TheCountDown

void TheCountDown::UnPause() { paused = false; }

// Starts one step and arms the next. The next step needs both the new time to run out and a call
// to UnPause. The time runs on while paused, so whichever comes later decides when it starts.
void TheCountDown::Stage(const Ref<framework::Cutscene>& cutscene, int next, float time) {
  RunPropList(cutscene);
  progression = next;
  paused = true;
  TimeUntilTheBrightLight = time;
}

void TheCountDown::OnTick() {
  const framework::Character* walker = player.get();
  if (!walker) {
    if (!playerMissingLogged_) ReportMissing("player");
    playerMissingLogged_ = true;
    // Without a player neither the countdown nor the fade advances, and the report is made once.
    return;
  }
  // Standing still holds both the countdown and the fade.
  if (walker->moveSpeed() <= 0.f) return;
  // The step is taken in a later frame than the one that brings the time to zero, since the two
  // are alternatives.
  if (TimeUntilTheBrightLight > 0.f) {
    TimeUntilTheBrightLight -= engine::Time::DeltaTime();
  } else if (!paused) {
    // The progression values are labels, not an order: the path is 1, 2, 4, 3, which gives First,
    // Second, Third and then the fade. Third comes two seconds sooner after Second than Second
    // does after First, in walking time.
    switch (progression) {
      case 1: Stage(First, 2, TimeReset); break;
      case 2: Stage(Second, 4, TimeReset - 2.f); break;
      case 4: Stage(Third, 3, TimeReset); break;
      case 3: fading = true; break;
      default: break;
    }
  }
  if (!fading) return;
  // The fade grows by 0.1 per second, so going from 0 to 1 takes ten seconds of walking. The value
  // can pass 1, hence the clamp on the alpha.
  aa += engine::Time::DeltaTime() * 0.1f;
  if (engine::SpriteRenderer* white = whiteness.get()) white->color = engine::Color{1.f, 1.f, 1.f, std::min(aa, 1.f)};
  // Setting paused here keeps the ending from running again in each following frame.
  if (aa >= 1.f && !paused) {
    paused = true;
    // Doll is the preferred ending; when it is not set, Third runs instead.
    RunPropList(Doll ? Doll : Third);
  }
}

// ------------------------------------------------------------ Bridge_Plants

bool Bridge_Plants::StopMoving = false;

// The flag is static and outlives the scene's objects, so a reset hook is registered for it as the
// program starts. The constant exists only to make this registration run; the second call offers
// the flag's value under the class name.
[[maybe_unused]] static const bool kBridgeReset = [] {
  engine::Engine::AddResetHook(&Bridge_Plants::ResetStopMoving);
  engine::Engine::AddClassValues("Bridge_Plants", [] { return nlohmann::json{{"StopMoving", Bridge_Plants::StopMoving}}; });
  return true;
}();

// Called on one item, this stops the sideways drift of all Bridge_Plants. Items that bob keep
// bobbing.
void Bridge_Plants::StopMove() { StopMoving = true; }
void Bridge_Plants::StartMove() { StopMoving = false; }

// In the frame of a turn the item does not move up or down.
void Bridge_Plants::Bob(engine::Vector3& p) {
  const float step = upDownSpeed * engine::Time::DeltaTime();
  // The direction turns only once a limit has been reached or passed, so the item can overshoot by
  // up to one step. With maxDown 0 and a step of 0.1, y goes from 0.05 to -0.05, holds for one
  // frame, then rises.
  if (goingDown) {
    if (p.y > maxDown)
      p.y -= step;
    else
      goingDown = false;
  } else {
    if (p.y < maxUp)
      p.y += step;
    else
      goingDown = true;
  }
}

void Bridge_Plants::Recycle(engine::Vector3& p) {
  p.x = ToStart;
  // Items marked isCrap keep their look; the others get a random flip and sprite so that repeats
  // look different.
  if (isCrap) return;
  auto* look = object().GetComponent<engine::SpriteRenderer>();
  if (!look) return;
  look->flipX = RandomUtilities::Coinflip();
  // An empty list is reported once and leaves before the random pick; the flip has already been
  // applied.
  if (sprites.empty()) {
    if (!noSpritesLogged_) ReportMissing("sprites");
    noSpritesLogged_ = true;
    return;
  }
  look->sprite = ListExtensions::GetRandom(sprites);
}

void Bridge_Plants::OnTick() {
  engine::Transform& t = transform();
  engine::Vector3 p = t.position();
  // Bobbing and drifting change the same copy of the position, which is written back once at the
  // end.
  if (isCrap) Bob(p);
  // Items drift left, so ToMax is the left edge and ToStart has to lie to its right. Otherwise an
  // item would be recycled every frame instead of drifting.
  if (!StopMoving) {
    if (p.x > ToMax)
      p.x -= MoveSpeed * engine::Time::DeltaTime();
    else
      Recycle(p);
  }
  p.z = 0.f;
  t.SetPosition(p);
}

// ----------------------------------------------------------- BridgeMovement

void BridgeMovement::OnTick() {
  // Unlike Bridge_Plants this has no edge to wrap at, and it obeys a story variable instead of the
  // shared flag.
  if (PropVars().GetLocalInt(kBridgeStopped) != 0) return;
  engine::Transform& t = transform();
  engine::Vector3 p = t.position();
  p.x -= MoveSpeed * engine::Time::DeltaTime();
  p.z = 0.f;
  t.SetPosition(p);
}

// ------------------------------------------ FunRides_LeafSpawnerAndAnimator

void FunRides_LeafSpawnerAndAnimator::OnFirstTick() {
  engine::Scheduler::Current().StartTied(Spawn(this), object().id());
}

Sequence FunRides_LeafSpawnerAndAnimator::Spawn(Ref<FunRides_LeafSpawnerAndAnimator> self) {
  while (self) {
    const engine::Vector2 extra = self->_randomTimeModifierMinMax;
    // The extra is added to the base time: a base of 2 with a range of -0.5 to 0.5 waits between
    // 1.5 and 2.5 seconds.
    co_await engine::WaitSeconds(self->_timeBetweenLeaves + engine::Random::Range(extra.x, extra.y));
    // The spawner may have been destroyed during the wait, so the reference is tested again before
    // use.
    if (!self) co_return;
    self->SpawnLeaf();
  }
}

void FunRides_LeafSpawnerAndAnimator::SpawnLeaf() {
  // Chosen anew for each leaf, so a change of _isNight shows from the next leaf on.
  const engine::Template* leaf = (_isNight ? _nightLeafPrefab : _dayLeafPrefab).get();
  if (!leaf) return ReportMissing(_isNight ? "night leaf template" : "day leaf template");
  if (object().children().empty()) return ReportMissing("child to hold the leaves");
  engine::SceneObject* copy = engine::Engine::Current().Instantiate(*leaf, object().children().front());
  if (!copy) return;
  // Recorded before the animation is picked, so OnTick also clears a leaf that gets no animation
  // name.
  leaves_.emplace_back(copy);
  auto* animator = copy->GetComponent<engine::Animator>();
  if (_animationNames.empty()) {
    if (!noNamesLogged_) ReportMissing("animation names");
    noNamesLogged_ = true;
    return;
  }
  if (animator) animator->Play(ListExtensions::GetRandom(_animationNames));
}

void FunRides_LeafSpawnerAndAnimator::OnTick() {
  // A leaf goes once its fall has played through; without this the copies
  // would pile up for as long as the scene runs.
  std::erase_if(leaves_, [](const Ref<engine::SceneObject>& leaf) {
    engine::SceneObject* o = leaf.get();
    // A leaf already destroyed elsewhere is just dropped from the list.
    if (!o) return true;
    const auto* a = o->GetComponent<engine::Animator>();
    // A leaf without an animator has no fall to wait for and is destroyed on the next pass.
    if (a && a->NormalizedTime(0) < 1.f) return false;
    engine::Engine::Current().Destroy(o);
    return true;
  });
}

// --------------------------------------------------------------- VodoraFlip

void VodoraFlip::OnFirstTick() {
  // Both references are taken before the blink sequence starts, because it reads animator_.
  renderer_ = object().GetComponent<engine::SpriteRenderer>();
  animator_ = object().GetComponent<engine::Animator>();
  StartSequence(Blink());
}

Sequence VodoraFlip::Blink() {
  // Each blink draws the wait before the next; a wait of 0 still yields a frame.
  for (;;) {
    co_await engine::WaitSeconds(engine::Random::Range(_minWait, _maxWait));
    engine::Animator* a = animator_.get();
    // Outside the idle state this blink is skipped, not postponed; the next chance comes after a
    // fresh wait.
    if (a && a->GetBool("Idle")) a->Play(a->GetBool("CarryingStick") ? "stick_blink" : "blink", 0, -1.f);
  }
}

void VodoraFlip::FlipMeX() {
  // The lookup covers a call that arrives before the first tick has filled renderer_.
  if (engine::SpriteRenderer* r = renderer_ ? renderer_.get() : object().GetComponent<engine::SpriteRenderer>())
    r->flipX = !r->flipX;
}

// -------------------------------------------------------------- VomitorTest

void VomitorTest::OnFirstTick() {
  own_ = object().GetComponent<engine::SpriteRenderer>();
  engine::SceneObject* vod = engine::Engine::Current().Find("VOD");
  nat = vod ? vod->GetComponent<engine::SpriteRenderer>() : nullptr;
  if (!nat) return ReportMissing("sprite renderer of \"VOD\"");
  // One above the other sprite's order draws this one in front. It is read once, so later changes
  // to that order are not followed.
  if (engine::SpriteRenderer* r = own_.get()) r->sortingOrder = nat->sortingOrder + 1;
}

// Only raises a flag that the next tick consumes, so several calls before that tick play the
// effect once.
void VomitorTest::PlayPuke() { playingPuke = true; }

void VomitorTest::OnTick() {
  if (!playingPuke) return;
  playingPuke = false;
  // The facing is copied at each play, so the effect matches the way the other sprite looks at
  // that moment.
  if (engine::SpriteRenderer* r = own_.get(); r && nat) r->flipX = nat->flipX;
  if (engine::Animator* a = _anim.get()) a->Play("Vomitor", 0, 0.f);
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(VendinMachine) {
  t.Field("left", &VendinMachine::left);
  t.Field("right", &VendinMachine::right);
  t.Field("up", &VendinMachine::up);
  t.Field("coin", &VendinMachine::coin);
  t.Field("toy", &VendinMachine::toy);
  t.Field("doll", &VendinMachine::doll);
  t.Operation("Activator", &VendinMachine::Activator);
  t.Operation("HideAll", &VendinMachine::HideAll);
}

VQ_COMPONENT(TheCountDown) {
  // The wait before the first step is set apart from TimeReset, which governs the later ones.
  t.Field("TimeUntilTheBrightLight", &TheCountDown::TimeUntilTheBrightLight);
  t.Field("TimeReset", &TheCountDown::TimeReset);
  t.Field("player", &TheCountDown::player);
  t.Field("First", &TheCountDown::First);
  t.Field("Second", &TheCountDown::Second);
  t.Field("Third", &TheCountDown::Third);
  t.Field("Doll", &TheCountDown::Doll);
  t.Field("whiteness", &TheCountDown::whiteness);
  t.Operation("UnPause", &TheCountDown::UnPause);
}

VQ_COMPONENT(Bridge_Plants) {
  t.Field("ToMax", &Bridge_Plants::ToMax);
  t.Field("ToStart", &Bridge_Plants::ToStart);
  t.Field("maxDown", &Bridge_Plants::maxDown);
  t.Field("maxUp", &Bridge_Plants::maxUp);
  t.Field("upDownSpeed", &Bridge_Plants::upDownSpeed);
  t.Field("MoveSpeed", &Bridge_Plants::MoveSpeed);
  t.Field("isCrap", &Bridge_Plants::isCrap);
  // Being a field, goingDown lets items start their bobbing in different directions.
  t.Field("goingDown", &Bridge_Plants::goingDown);
  t.Field("sprites", &Bridge_Plants::sprites);
  t.Operation("StopMove", &Bridge_Plants::StopMove);
  t.Operation("StartMove", &Bridge_Plants::StartMove);
}

VQ_COMPONENT(BridgeMovement) { t.Field("MoveSpeed", &BridgeMovement::MoveSpeed); }

VQ_COMPONENT(FunRides_LeafSpawnerAndAnimator) {
  t.Field("_timeBetweenLeaves", &FunRides_LeafSpawnerAndAnimator::_timeBetweenLeaves);
  t.Field("_randomTimeModifierMinMax", &FunRides_LeafSpawnerAndAnimator::_randomTimeModifierMinMax);
  t.Field("_dayLeafPrefab", &FunRides_LeafSpawnerAndAnimator::_dayLeafPrefab);
  t.Field("_nightLeafPrefab", &FunRides_LeafSpawnerAndAnimator::_nightLeafPrefab);
  t.Field("_animationNames", &FunRides_LeafSpawnerAndAnimator::_animationNames);
  t.Field("_isNight", &FunRides_LeafSpawnerAndAnimator::_isNight);
}

VQ_COMPONENT(VodoraFlip) {
  t.Field("_minWait", &VodoraFlip::_minWait);
  t.Field("_maxWait", &VodoraFlip::_maxWait);
  t.Operation("FlipMeX", &VodoraFlip::FlipMeX);
}

VQ_COMPONENT(VomitorTest) {
  t.Field("_anim", &VomitorTest::_anim);
  t.Operation("PlayPuke", &VomitorTest::PlayPuke);
}

}  // namespace game
