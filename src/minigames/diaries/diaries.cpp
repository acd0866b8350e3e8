/*
 * Runs the readable and decorative props: two diaries, a calendar, a clock, picture slideshows and
 * a cassette animation. Both diaries keep their page number in the game's local variables, not in
 * the component, so a turn writes the variable and then shows the matching page object. Input is
 * read per tick, with a delay in one diary and a latch in the other to stop a held stick from
 * racing through the pages. The clock and slideshows run as sequences that sleep between steps.
 */
#include "src/minigames/diaries/diaries.h"

#include <fmt/format.h>

#include "platform/engine/core/device_clock.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Ref;
using engine::Sequence;

namespace {

framework::Variables& DiaryVars() { return framework::Variables::Current(); }

template <class List>
void RunDiaryList(const Ref<List>& list) {
  // An unset list is passed over silently.
  if (List* l = list.get()) l->Run();
}

}  // namespace

// ------------------------------------------------------------ RorizureDiary

int RorizureDiary::currentPage() const { return DiaryVars().GetLocalIntAtPosition(PAGE_POSITION); }
void RorizureDiary::SetCurrentPage(int page) const { DiaryVars().SetLocalIntAtPosition(PAGE_POSITION, page); }

// Page p is child p + 1; child 0 is the cover, not a page.
void RorizureDiary::SetPageShown(int page, bool shown) {
  const auto& children = object().children();
  // A page of -1 would otherwise reach the cover. With five children the valid pages are 0 to 3.
  if (page < 0 || page + 1 >= int(children.size())) {
    ReportMissing(fmt::format("page {}", page));
    return;
  }
  children[size_t(page + 1)]->SetActive(shown);
}

// Shows the stored page but hides no other, so the rest must already be off.
void RorizureDiary::OnFirstTick() { SetPageShown(currentPage(), true); }

void RorizureDiary::OnTick() {
  _inputDelayRemaining -= engine::Time::DeltaTime();
  // The delay holds back the closing actions as well as the page turns.
  if (_inputDelayRemaining > 0.f) return;
  const ::input::Player& in = InputActionsProbe::input();
  const float horizontal = in.Axis("Horizontal");
  // A stick held over turns one page per _inputDelay, since Turn restarts the delay.
  if (horizontal > 0.f) IncrementPage();
  if (horizontal < 0.f) DecrementPage();
  if (in.ActionDown("UICancel")) RunDiaryList(_closeDiaryAL);
  if (in.ActionDown("InteractionB")) RunDiaryList(_closeDiaryAL);
}

void RorizureDiary::Turn(int by) {
  // The old page must be read and hidden before the variable changes, as the variable is the only
  // record of which page is showing. The range is not checked here; IncrementPage and
  // DecrementPage do that first.
  const int page = currentPage();
  SetPageShown(page, false);
  SetCurrentPage(page + by);
  SetPageShown(page + by, true);
  // Set only after a real turn: at the first or last page the callers return earlier and no delay
  // starts.
  _inputDelayRemaining = _inputDelay;
}

void RorizureDiary::IncrementPage() {
  // The last turn allowed is from LAST_PAGE - 1 to LAST_PAGE.
  if (currentPage() > LAST_PAGE - 1) return;
  Turn(1);
}

void RorizureDiary::DecrementPage() {
  if (currentPage() <= 0) return;
  Turn(-1);
}

// --------------------------------------------------------------- TovvyDiary

void TovvyDiary::OnEnable() {
  i = 0;
  // Each opening starts at the first page. The variable has to be set before SwitchPage, which
  // reads it to choose the page.
  DiaryVars().SetLocalInt(PAGE_VARIABLE, 0);
  SwitchPage();
}

void TovvyDiary::SwitchPage() {
  // Hides up to ten pages, whichever was showing, so the caller need not know the previous one.
  for (i = 0; i < 10 && i < int(_Pages.size()); ++i)
    if (engine::SceneObject* page = _Pages[size_t(i)].get()) page->SetActive(false);
  const int shown = DiaryVars().GetLocalInt(PAGE_VARIABLE);
  // A number outside the list, or an empty slot, is reported and leaves the pages hidden above
  // hidden.
  if (shown < 0 || shown >= int(_Pages.size()) || !_Pages[size_t(shown)]) {
    ReportMissing(fmt::format("page {}", shown));
    return;
  }
  _Pages[size_t(shown)]->SetActive(true);
}

// --------------------------------------------------- SwitchDiaryTovelandra

void SwitchDiaryTovelandra::Flip(int by) {
  // The variable changes first because SwitchPage takes the new page from it. The sound list runs
  // even when the diary is missing.
  DiaryVars().SetLocalInt(TovvyDiary::PAGE_VARIABLE, DiaryVars().GetLocalInt(TovvyDiary::PAGE_VARIABLE) + by);
  if (TovvyDiary* diary = _TovvyDiary.get())
    diary->SwitchPage();
  else
    ReportMissing("diary");
  RunDiaryList(_flipSounds);
}

void SwitchDiaryTovelandra::OnTick() {
  // Without an object of this name nothing is read, and the latch below keeps its state.
  if (!engine::Engine::Current().Find("Tovelandras Diary")) return;
  const float horizontal = ::input::InputSystem::Current().Engine().AxisRaw("Horizontal");
  const int page = DiaryVars().GetLocalInt(TovvyDiary::PAGE_VARIABLE);
  // One flip per push: the latch opens again only when the axis reads exactly 0. Values between 0
  // and 1 neither flip nor release it.
  if (horizontal == 1.f && !_pressedDown) {
    // Page 8 may still go to 9, the last of ten. At either end the latch closes although no page
    // turns.
    if (page <= 8) Flip(1);
    _pressedDown = true;
  } else if (horizontal == -1.f && !_pressedDown) {
    if (page > 0) Flip(-1);
    _pressedDown = true;
  } else if (horizontal == 0.f) {
    _pressedDown = false;
  }
}

// ---------------------------------------------------------------- Almanacht

engine::Sprite* Almanacht::Digit(int digit) const {
  // The digit is used as the index, so `numbers` must hold the sprites in order from 0 to 9. A gap
  // is reported and gives the renderer a null sprite.
  if (digit < 0 || digit >= int(numbers.size()) || !numbers[size_t(digit)]) {
    ReportMissing(fmt::format("sprite for the digit {}", digit));
    return nullptr;
  }
  return numbers[size_t(digit)].get();
}

void Almanacht::OnFirstTick() {
  // Read once, so the shown day stays the same while the object lives.
  const int d = engine::DeviceClock::Current().Now().day;
  engine::SpriteRenderer* ones = Ones.get();
  engine::SpriteRenderer* tens = Tens.get();
  if (!ones || !tens) {
    ReportMissing("digit renderers");
    return;
  }
  // Day 7 hides the tens and shows 7 alone; day 23 splits into 23 / 10 = 2 and 23 % 10 = 3.
  if (d < 10) {
    tens->SetEnabled(false);
    ones->sprite = Digit(d);
  } else {
    tens->SetEnabled(true);
    tens->sprite = Digit(d / 10);
    ones->sprite = Digit(d % 10);
  }
}

// -------------------------------------------------------------------- Clock

void Clock::OnFirstTick() { StartSequence(Tick()); }

void Clock::ShowTime() {
  // Both hands use one reading, so they cannot disagree across a change of minute.
  const engine::LocalDateTime now = engine::DeviceClock::Current().Now();
  if (engine::SceneObject* minute = _minuteStick.get())
    minute->transform().SetRotation(engine::QuaternionFromEuler({0.f, 0.f, -6.f * float(now.minute)}));
  // The hour hand also creeps with the minutes. At 15:30 it gets -30 * 15.5 = -465 degrees, the
  // same as -105, while the minute hand gets -180. A 24-hour value needs no wrapping, as a full
  // turn changes nothing.
  if (engine::SceneObject* hour = _hourStick.get())
    hour->transform().SetRotation(
        engine::QuaternionFromEuler({0.f, 0.f, -30.f * (float(now.hour) + float(now.minute) / 60.f)}));
}

Sequence Clock::Tick() {
  for (;;) {
    ShowTime();
    // The wait is counted from the start, not from the turn of the minute, so the hands can be up
    // to a minute behind.
    co_await engine::WaitRealSeconds(60.0);
  }
}

// ---------------------------------------------------------- Slideshow_Image

void Slideshow_Image::OnCreate() {
  _image = object().GetComponent<engine::Image>();
  if (!_image) ReportMissing("image");
  // The cycle gets a reference to the component rather than using `this`, since the component may
  // be gone when a wait ends. It starts even without an image, which is then skipped at each step.
  engine::Scheduler::Current().StartTied(Cycle(this), object().id());
}

Sequence Slideshow_Image::Cycle(Ref<Slideshow_Image> self) {
  // An empty list has nothing to show; the sequence ends rather than spin.
  size_t counter = 0;
  while (self && !self->_images.empty()) {
    // Waiting comes first, so the picture already on the image stays for one interval before the
    // list begins.
    co_await engine::WaitSeconds(self->_switchInterval);
    // Both conditions are tested again because the component or its list may have changed during
    // the wait.
    if (!self || self->_images.empty()) co_return;
    // The list may have become shorter while waiting, leaving the counter past its end.
    if (counter >= self->_images.size()) counter = 0;
    if (engine::Image* image = self->_image.get()) image->sprite = self->_images[counter];
    if (++counter >= self->_images.size()) counter = 0;
  }
}

// ----------------------------------------------------------- ImageSlideshow

void ImageSlideshow::OnCreate() {
  _image = object().GetComponent<engine::Image>();
  if (!_image) ReportMissing("image");
  engine::Scheduler::Current().StartTied(Cycle(this), object().id());
}

Sequence ImageSlideshow::Cycle(Ref<ImageSlideshow> self) {
  // A wait of 0 (the default) still yields a frame, so the cycle never hangs.
  size_t frame = 0;
  while (self && !self->_frames.empty()) {
    if (frame >= self->_frames.size()) frame = 0;
    // Shown before the wait, so the first frame appears at once. The wait closes the loop, and the
    // loop's own condition then tests the component again before it is touched.
    if (engine::Image* image = self->_image.get()) image->sprite = self->_frames[frame];
    ++frame;
    co_await engine::WaitSeconds(self->_timeBetweenFrames);
  }
}

// --------------------------------------------------------------- PlayKasett

void PlayKasett::Play(const char* state) {
  if (auto* a = object().GetComponent<engine::Animator>())
    a->Play(state, -1, 0.f);
  else
    ReportMissing("animator");
}

void PlayKasett::PlayAnim() {
  Play("1234");
  // Only marks that the music is to be watched; it does not start it. If the sound is not playing
  // by the next OnTick, the animation is stopped there.
  musicPlayin = true;
}

void PlayKasett::OnTick() {
  if (!musicPlayin) return;
  // A missing sound counts as finished. Clearing the flag afterwards makes "Stop" play once rather
  // than on each tick.
  const framework::Sound* music = musicObject.get();
  if (music && music->IsPlaying()) return;
  Play("Stop");
  musicPlayin = false;
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(RorizureDiary) {
  t.Field("_inputDelay", &RorizureDiary::_inputDelay);
  t.Field("_closeDiaryAL", &RorizureDiary::_closeDiaryAL);
  // These operations pass through the same page limits as the stick, but do not wait for the input
  // delay.
  t.Operation("IncrementPage", &RorizureDiary::IncrementPage);
  t.Operation("DecrementPage", &RorizureDiary::DecrementPage);
}

VQ_COMPONENT(TovvyDiary) {
  t.Field("_Pages", &TovvyDiary::_Pages);
  // SwitchPage takes no page number, so whoever runs it must set the page variable first.
  t.Operation("SwitchPage", &TovvyDiary::SwitchPage);
}

VQ_COMPONENT(SwitchDiaryTovelandra) {
  t.Field("_flipSounds", &SwitchDiaryTovelandra::_flipSounds);
  t.Field("_TovvyDiary", &SwitchDiaryTovelandra::_TovvyDiary);
}

VQ_COMPONENT(Almanacht) {
  t.Field("Ones", &Almanacht::Ones);
  t.Field("Tens", &Almanacht::Tens);
  t.Field("numbers", &Almanacht::numbers);
}

VQ_COMPONENT(Clock) {
  t.Field("_hourStick", &Clock::_hourStick);
  t.Field("_minuteStick", &Clock::_minuteStick);
}

VQ_COMPONENT(Slideshow_Image) {
  t.Field("_switchInterval", &Slideshow_Image::_switchInterval);
  t.Field("_images", &Slideshow_Image::_images);
}

VQ_COMPONENT(ImageSlideshow) {
  t.Field("_timeBetweenFrames", &ImageSlideshow::_timeBetweenFrames);
  t.Field("_frames", &ImageSlideshow::_frames);
}

// musicPlayin is not listed; PlayAnim raises it and OnTick clears it.
VQ_COMPONENT(PlayKasett) {
  t.Field("musicObject", &PlayKasett::musicObject);
  t.Operation("PlayAnim", &PlayKasett::PlayAnim);
}

}  // namespace game
