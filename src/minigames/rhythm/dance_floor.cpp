/*
 * Drives the music, reactions, key judge and lights around the dance. One scene variable, the
 * dance state, steers part of it: at 1 the song starts, at 2 the ambience comes back, and above 1
 * the key judge stops. The judge works in two steps: a contact stores the touched object and
 * writes its lane and zone into dirr, then a later tick reads both back and, on the matching key,
 * destroys the note and runs action lists. The lights and the outside animation run on random
 * timers and never read the state.
 */
#include "src/minigames/rhythm/dance_floor.h"

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/minigames/rhythm/music_note_spawner.h"
#include "src/narrative/tutorials.h"
#include "src/shell/foundation/foundation.h"

namespace game {

namespace {

// Reads the variable afresh on each call, so a change made by another component counts from the
// next read. It is the same variable that must be 0 before the note spawner accepts a start press.
int DanceState() { return framework::Variables::Current().GetLocalInt(MusicNoteSpawner::kDanceStateVariable); }

void RunDanceList(const engine::Ref<framework::ActionList>& list) {
  // An unassigned list is skipped, so a lane without a win list still gets its note destroyed and
  // its other reactions.
  if (framework::ActionList* l = list.get()) l->Run();
}

}  // namespace

// ---------------------------------------------------------------- MoveNotes

void MoveNotes::OnTick() {
  // Read once, so both branches below act on the same value within a tick.
  const int state = DanceState();
  if (state == 1) startplay = true;
  if (state != 2) {
    // Reached on each tick while the song is wanted but unassigned, hence the flag that limits the
    // report to one.
    if (startplay && !music) {
      if (!reported_) LogMissing(*this, "music");
      reported_ = true;
    }
    // The IsPlaying test keeps the song from restarting each tick. It also means that a song which
    // ends before state 2 is played again, with the ambience fade repeated.
    if (startplay && music && !music->IsPlaying()) {
      music->Play();
      if (amb) amb->FadeOut(1.f);
    }
  } else if (startplay) {
    if (amb) {
      amb->Stop();
      amb->SetLoop(true);
      amb->FadeIn(1.f);
    }
    // Clearing the flag makes this branch run once per dance, otherwise the ambience would restart
    // on each tick of state 2. The song itself is not stopped here. A return to state 1 arms it
    // again.
    startplay = false;
  }
}

// -------------------------------------------------------------- DiscoCheers

void DiscoCheers::ShowRandom(const std::vector<engine::Ref<engine::Sprite>>& sprites, const char* list) {
  // The picture is the only part that depends on the renderer and a filled list. Without them the
  // bubble still moves and animates with whatever sprite it had.
  engine::SpriteRenderer* r = object().GetComponent<engine::SpriteRenderer>();
  if (sprites.empty()) {
    LogMissing(*this, fmt::format("sprites in {}", list));
  } else if (r) {
    // The upper bound of the integer Range is exclusive, so with three sprites the index is 0, 1
    // or 2. The empty case has to be ruled out first.
    r->sprite = sprites[size_t(engine::Random::Range(0, int(sprites.size())))];
  }
  MoveToRandomPosition();
  Playmation();
}

// Takes the position of a random marker and leaves rotation and scale alone. An empty list is
// logged and an unassigned marker is passed over; in both cases the object stays where it was.
void DiscoCheers::MoveToRandomPosition() {
  if (positions.empty()) {
    LogMissing(*this, "positions");
    return;
  }
  if (engine::Transform* at = positions[size_t(engine::Random::Range(0, int(positions.size())))].get())
    transform().SetPosition(at->position());
}

void DiscoCheers::Cheering() { ShowRandom(cheers, "cheers"); }
void DiscoCheers::Baading() { ShowRandom(bads, "bads"); }

// Moves and animates like the other two reactions but keeps the current sprite.
void DiscoCheers::Combing() {
  MoveToRandomPosition();
  Playmation();
}

void DiscoCheers::Playmation() {
  if (engine::Animator* a = object().GetComponent<engine::Animator>()) a->Play("Amazing", 0, 0.f);
}

// Shared by the four lanes. Renderer and animator are tested separately, so a lane that has only
// one of them still shows that half of the hit.
void DiscoCheers::Perfect(engine::SpriteRenderer* renderer, engine::Sprite* sprite, engine::Animator* animator,
                          const char* state) {
  if (renderer) renderer->sprite = sprite;
  if (animator) animator->Play(state, 0, 0.f);
}

void DiscoCheers::PerfectLeft() { Perfect(LeftNoteRenderer.get(), WinLeftNoteSprite.get(), LeftAnimator.get(), "CorrectLeft"); }
void DiscoCheers::PerfectUp() { Perfect(UpNoteRenderer.get(), WinUpNoteSprite.get(), UpAnimator.get(), "CorrectUp"); }
void DiscoCheers::PerfectDown() { Perfect(DownNoteRenderer.get(), WinDownNoteSprite.get(), DownAnimator.get(), "CorrectDown"); }
void DiscoCheers::PerfectRight() {
  Perfect(RightNoteRenderer.get(), WinRightNoteSprite.get(), RightAnimator.get(), "CorrectRight");
}

// ------------------------------------------------------------ DanceTutorial

void DanceTutorial::OnTick() {
  // Step gets the flag and the fade value along with the speed; the panel is switched off on a
  // tick where it returns true.
  if (HintFade::Step(*this, _fade, _fadevalue, kFadeSpeed))
    if (engine::SceneObject* panel = dance_Tutorial.get()) panel->SetActive(false);
}

// ---------------------------------------------------------------- CheckNote

namespace {

// Ties a note's tag to the text written into dirr and to the key that answers it. OnCollisionEnter
// searches by tag, OnTick by label.
struct ZoneLane {
  const char* tag;
  const char* label;
  const char* key;
};
constexpr ZoneLane kZoneLanes[] = {{"Musicnoteup", "UP", "UpArrow"},
                           {"Musicnotedown", "DOWN", "DownArrow"},
                           {"Musicnoteleft", "LEFT", "LeftArrow"},
                           {"Musicnoteright", "RIGHT", "RightArrow"}};
// Indexed by myPos, so the order must stay 0 too soon, 1 perfect, 2 late. OnTick compares against
// the same three words, so a renamed zone has to change there too.
constexpr const char* kZones[] = {"TooSoon", "Perfect", "Late"};

}  // namespace

void CheckNote::OnCollisionEnter(const engine::Collision2D& collision) {
  collidingDirr = collision.object;
  // The range test protects the kZones lookup, because myPos is an authored field and may hold any
  // number.
  if (!collision.object || myPos < 0 || myPos > 2) return;
  // Example: an object tagged Musicnoteleft touching a zone with myPos 1 gives "LEFT_Perfect".
  for (const ZoneLane& lane : kZoneLanes)
    if (collision.object->CompareTag(lane.tag)) dirr = std::string(lane.label) + "_" + kZones[myPos];
}

// Only the object is forgotten; dirr keeps its last text. OnTick therefore tests the object before
// it trusts the text.
void CheckNote::OnCollisionExit(const engine::Collision2D&) { collidingDirr = nullptr; }

void CheckNote::OnTick() {
  if (DanceState() > 1) return;
  engine::SceneObject* note = collidingDirr.get();
  // Destruction is deferred, so a note already judged elsewhere in this frame can still be
  // reachable; the pending test keeps it from being judged twice.
  if (!note || note->IsDestroyPending()) return;
  const ZoneLane* lane = nullptr;
  std::string zone;
  for (const ZoneLane& l : kZoneLanes) {
    const std::string prefix = std::string(l.label) + "_";
    // True only when dirr starts with the prefix. "LEFT_Perfect" matches "LEFT_", and cutting
    // those five characters leaves "Perfect".
    if (dirr.rfind(prefix, 0) == 0) {
      lane = &l;
      zone = dirr.substr(prefix.size());
    }
  }
  // Also filters the initial text of dirr, which matches no lane, and any authored text with an
  // unknown zone.
  if (!lane || (zone != "TooSoon" && zone != "Perfect" && zone != "Late")) return;
  if (!::input::InputSystem::Current().Engine().KeyDown(lane->key)) return;
  const std::string label = lane->label;
  // Forgets the note along with destroying it, so the next tick returns early and one note gives
  // one reaction.
  auto destroy = [&] {
    engine::Engine::Current().Destroy(note);
    collidingDirr = nullptr;
  };
  if (zone == "Perfect") {
    // The right lane cheers before the note is destroyed, the other lanes after. Keep the order if
    // an action list depends on the note still being there.
    if (label == "RIGHT") {
      RunDanceList(cheers);
      destroy();
      RunDanceList(winright);
      return;
    }
    destroy();
    RunDanceList(cheers);
    RunDanceList(label == "UP" ? winup : label == "DOWN" ? windown : winleft);
    return;
  }
  if (zone == "Late" && label == "RIGHT") {  // as authored: the late right push also runs the right win
    RunDanceList(bads);
    destroy();
    RunDanceList(winright);
    return;
  }
  // Left for a push that came too soon in any lane, and for a late one in the up, down and left
  // lanes.
  destroy();
  RunDanceList(bads);
}

// -------------------------------------------------------------- DiscoLights

void DiscoLights::OnTick() {
  // Keeps one countdown per light even if the list changes size. New entries start at 0, so a new
  // light switches on its first tick.
  countdowns_.resize(discolights.size(), 0.f);
  const float dt = engine::Time::DeltaTime();
  for (size_t i = 0; i < discolights.size(); ++i) {
    if (countdowns_[i] > 0.f) {
      // DiscoSpeed scales the wait: a countdown of 1 at speed 2 lasts about half a second. At
      // speed 0 a light with a positive countdown stays as it is.
      countdowns_[i] -= DiscoSpeed * dt;
      continue;
    }
    if (engine::SpriteRenderer* r = discolights[i].get()) {
      r->SetEnabled(!r->enabled());
      r->color = engine::Color(1.f, 1.f, 1.f, engine::Random::Range(0.1f, 0.8f));
    }
    // Drawn for an unassigned light as well, which keeps the two lists in step by index.
    countdowns_[i] = engine::Random::Range(lowestTime, highestTime);
  }
}

// ----------------------------------------------------- OutsideClubLightAnim

void OutsideClubLightAnim::OnFirstTick() {
  // PlayLater picks an index without checking the list, so it must not start when there are no
  // clips.
  if (_clips.empty()) {
    LogMissing(*this, "clips");
    return;
  }
  StartSequence(PlayLater());
}

engine::Sequence OutsideClubLightAnim::PlayLater() {
  for (;;) {
    co_await engine::WaitSeconds(engine::Random::Range(_minWaitTime, _maxWaitTime));  // always at least a frame
    // The reference is taken after the wait and used before the next one, so it is never held
    // while the sequence is suspended.
    const engine::AnimationClip& clip = _clips[size_t(engine::Random::Range(0, int(_clips.size())))];
    if (engine::Animator* a = object().GetComponent<engine::Animator>()) a->Play(clip.name, -1, 0.f);
  }
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(MoveNotes) {
  t.Field("music", &MoveNotes::music);
  t.Field("amb", &MoveNotes::amb);
  t.Field("startplay", &MoveNotes::startplay);
}

VQ_COMPONENT(DiscoCheers) {
  t.Field("LeftAnimator", &DiscoCheers::LeftAnimator);
  t.Field("RightAnimator", &DiscoCheers::RightAnimator);
  t.Field("UpAnimator", &DiscoCheers::UpAnimator);
  t.Field("DownAnimator", &DiscoCheers::DownAnimator);
  t.Field("cheers", &DiscoCheers::cheers);
  t.Field("bads", &DiscoCheers::bads);
  t.Field("positions", &DiscoCheers::positions);
  t.Field("LeftNoteRenderer", &DiscoCheers::LeftNoteRenderer);
  t.Field("RightNoteRenderer", &DiscoCheers::RightNoteRenderer);
  t.Field("UpNoteRenderer", &DiscoCheers::UpNoteRenderer);
  t.Field("DownNoteRenderer", &DiscoCheers::DownNoteRenderer);
  t.Field("WinLeftNoteSprite", &DiscoCheers::WinLeftNoteSprite);
  t.Field("WinRightNoteSprite", &DiscoCheers::WinRightNoteSprite);
  t.Field("WinUpNoteSprite", &DiscoCheers::WinUpNoteSprite);
  t.Field("WinDownNoteSprite", &DiscoCheers::WinDownNoteSprite);
  t.Operation("Cheering", &DiscoCheers::Cheering);
  t.Operation("Baading", &DiscoCheers::Baading);
  t.Operation("Combing", &DiscoCheers::Combing);
  t.Operation("Playmation", &DiscoCheers::Playmation);
  t.Operation("PerfectLeft", &DiscoCheers::PerfectLeft);
  t.Operation("PerfectUp", &DiscoCheers::PerfectUp);
  t.Operation("PerfectDown", &DiscoCheers::PerfectDown);
  t.Operation("PerfectRight", &DiscoCheers::PerfectRight);
}

VQ_COMPONENT(DanceTutorial) {
  t.Field("_fadevalue", &DanceTutorial::_fadevalue);
  t.Field("_fade", &DanceTutorial::_fade);
  t.Field("dance_Tutorial", &DanceTutorial::dance_Tutorial);
  t.Operation("FadeTrue", &DanceTutorial::FadeTrue);
  t.Operation("FadeFalse", &DanceTutorial::FadeFalse);
}

// myPos is a field because one class serves all three zones and each instance needs its own value.
// collidingDirr stays out, being set by contacts alone.
VQ_COMPONENT(CheckNote) {
  t.Field("myPos", &CheckNote::myPos);
  t.Field("cheers", &CheckNote::cheers);
  t.Field("bads", &CheckNote::bads);
  t.Field("winleft", &CheckNote::winleft);
  t.Field("winright", &CheckNote::winright);
  t.Field("winup", &CheckNote::winup);
  t.Field("windown", &CheckNote::windown);
  t.Field("dirr", &CheckNote::dirr);
}

VQ_COMPONENT(DiscoLights) {
  t.Field("discolights", &DiscoLights::discolights);
  t.Field("DiscoSpeed", &DiscoLights::DiscoSpeed);
  t.Field("lowestTime", &DiscoLights::lowestTime);
  t.Field("highestTime", &DiscoLights::highestTime);
}

VQ_COMPONENT(OutsideClubLightAnim) {
  t.Field("_clips", &OutsideClubLightAnim::_clips);
  t.Field("_minWaitTime", &OutsideClubLightAnim::_minWaitTime);
  t.Field("_maxWaitTime", &OutsideClubLightAnim::_maxWaitTime);
}

}  // namespace game
