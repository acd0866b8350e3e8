/*
 * Drives diary, calendar, clock and slideshow components on a bare framework runtime and reads
 * back what they leave in the scene. A test builds its objects by hand, feeds it a stick value or
 * a device time, and advances whole frames through Step. Waits are counted in frames of a sixtieth
 * of a second, so 18 frames stand for 0.3 s. Results come from active pages, sprites, rotations,
 * local variables and log lines.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/engine/core/device_clock.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/math.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/runtime.h"
#include "src/minigames/diaries/diaries.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class Diaries : public ::testing::Test {
 protected:
  // The range includes 14 because the TovvyDiary tests keep their page number in local variable
  // 14.
  void SetUp() override {
    framework::VariableList locals;
    for (int id = 0; id <= 14; ++id) locals.Add(framework::Variable(id, framework::VariableType::Integer));
    runtime.variables().SetLocals(std::move(locals));
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  Engine& e() { return runtime.engine(); }
  // The raw pointer is taken before the move, since the unique_ptr is null afterwards. The engine
  // owns the sprite and the caller merely borrows it.
  Sprite* MakeSprite(const std::string& name) {
    auto sprite = std::make_unique<Sprite>();
    sprite->name = name;
    Sprite* raw = sprite.get();
    e().AddAsset(std::move(sprite));
    return raw;
  }
  // Child 0 is skipped as the cover, so child k counts as page k - 1. The result is -1 when no
  // page is active and -2 when more than one is, so a page left on by mistake cannot pass for a
  // correct one.
  int ActivePage(SceneObject* diary) {
    int shown = -1;
    for (size_t k = 1; k < diary->children().size(); ++k)
      if (diary->children()[k]->activeSelf()) shown = shown == -1 ? int(k) - 1 : -2;
    return shown;
  }
  framework::Runtime runtime;
};

TEST_F(Diaries, RorizureTurnsOncePerPauseWhileHeldAndStopsAtTheLastPage) {
  SceneObject* diary = e().CreateObject("Diary");
  // Eleven children give ten pages: the first one takes the cover's place, so the child named
  // "Page1" is page 0 and "Page10" is page 9.
  for (int p = 0; p <= 10; ++p) e().CreateObject("Page" + std::to_string(p), diary)->SetActive(false);
  auto* rorizure = diary->AddComponent<game::RorizureDiary>();
  Step();
  EXPECT_EQ(ActivePage(diary), 0);
  // A light touch still turns: any value above 0.
  runtime.input().GetPlayer(0).DriveAxis("Horizontal", 0.05f);
  Step(2);
  EXPECT_EQ(rorizure->currentPage(), 1);
  Step(16);  // the pause of 0.3 s holds the next turn
  EXPECT_EQ(rorizure->currentPage(), 1);
  // The stick has been held for 18 frames by now, about the length of the pause; two more are
  // enough for the next turn.
  Step(2);
  EXPECT_EQ(rorizure->currentPage(), 2);
  // 300 frames leave room for some 16 pauses, far more than the seven turns from page 2 to 9, so
  // it is the end of the diary that stops the count.
  Step(60 * 5);
  EXPECT_EQ(rorizure->currentPage(), 9);
  EXPECT_EQ(ActivePage(diary), 9);
}

TEST_F(Diaries, RorizureWithTooFewPagesSaysSoAndKeepsCounting) {
  SceneObject* diary = e().CreateObject("Diary");
  e().CreateObject("Cover", diary);
  e().CreateObject("Page0", diary);
  auto* rorizure = diary->AddComponent<game::RorizureDiary>();
  Step();
  // One child after the cover means that page 0 is the last one there is. The counter still goes
  // to 1, and the gap shows up in the log.
  rorizure->IncrementPage();
  EXPECT_EQ(rorizure->currentPage(), 1);
  EXPECT_TRUE(Log::Contains("'Diary': RorizureDiary has no page 1."));
}

TEST_F(Diaries, TovelandraTurnsOncePerFullPushAndNeverAtHalf) {
  SceneObject* diary = e().CreateObject("Tovelandras Diary");
  auto* tovvy = diary->AddComponent<game::TovvyDiary>();
  for (int p = 0; p < 10; ++p) tovvy->_Pages.push_back(e().CreateObject("Page" + std::to_string(p), diary));
  // Switching the component off and on after filling _Pages lets whatever it does on being enabled
  // happen with all ten pages in place.
  tovvy->SetEnabled(false);
  tovvy->SetEnabled(true);
  auto* leafer = e().CreateObject("Leafer")->AddComponent<game::SwitchDiaryTovelandra>();
  leafer->_TovvyDiary = tovvy;
  // This diary is driven through the engine's own input, not through player 0 as in the Rorizure
  // test.
  auto& axis = runtime.input().Engine();
  auto page = [&] { return runtime.variables().GetLocalInt(14); };
  const struct {
    float value;
    int frames;
    int page;
  } steps[] = {{0.5f, 30, 0}, {1.f, 30, 1}, {0.f, 1, 1}, {1.f, 2, 2}, {0.f, 1, 2}, {-1.f, 5, 1}, {-0.5f, 30, 1}};
  // Rows build on each other, as page and stick carry over. Half a push for 30 frames stays on
  // page 0, a full push held for 30 turns once to 1, and a frame at rest allows the next turn to
  // 2. A push to -1 goes back to 1, and easing to -0.5 turns nothing.
  for (const auto& s : steps) {
    axis.DriveAxis("Horizontal", s.value);
    Step(s.frames);
    EXPECT_EQ(page(), s.page) << s.value;
  }
  EXPECT_TRUE(tovvy->_Pages[1]->activeSelf());
  EXPECT_FALSE(tovvy->_Pages[0]->activeSelf());
}

TEST_F(Diaries, TovelandraWithTooFewPagesSaysSoAndShowsNone) {
  SceneObject* diary = e().CreateObject("Tovelandras Diary");
  auto* tovvy = diary->AddComponent<game::TovvyDiary>();
  for (int p = 0; p < 3; ++p) tovvy->_Pages.push_back(e().CreateObject("Page" + std::to_string(p), diary));
  // Page 5 is stored directly while the list ends at page 2. SwitchPage must then hide all three
  // pages instead of leaving an old one up.
  runtime.variables().SetLocalInt(14, 5);
  tovvy->SwitchPage();
  for (const auto& page : tovvy->_Pages) EXPECT_FALSE(page->activeSelf());
  EXPECT_TRUE(Log::Contains("'Tovelandras Diary': TovvyDiary has no page 5."));
}

TEST_F(Diaries, CalendarShowsTheDayInOneOrTwoDigits) {
  std::vector<Ref<Sprite>> digits;
  for (int d = 0; d < 10; ++d) digits.push_back(MakeSprite("digit" + std::to_string(d)));
  // The 9th has no tens digit, the 31st uses two different digits, and the 10th shows that a zero
  // in the ones place is drawn.
  for (auto [date, tens, ones] : {std::tuple{"2026-12-09T10:00:00", "", "digit9"},
                                  std::tuple{"2026-12-31T10:00:00", "digit3", "digit1"},
                                  std::tuple{"2026-12-10T10:00:00", "digit1", "digit0"}}) {
    DeviceClock::Current().SetStart(*LocalDateTime::Parse(date));
    SceneObject* cal = e().CreateObject(std::string("Calendar ") + date);
    auto* almanacht = cal->AddComponent<game::Almanacht>();
    almanacht->numbers = digits;
    almanacht->Ones = e().CreateObject("Ones", cal)->AddComponent<SpriteRenderer>();
    almanacht->Tens = e().CreateObject("Tens", cal)->AddComponent<SpriteRenderer>();
    Step();
    EXPECT_EQ(almanacht->Ones->sprite->name, ones) << date;
    EXPECT_EQ(almanacht->Tens->enabled(), std::string(tens) != "") << date;
    // For a one-digit day the tens renderer is off and no sprite is expected, so its sprite must
    // not be dereferenced.
    if (*tens) {
      EXPECT_EQ(almanacht->Tens->sprite->name, tens) << date;
    }
  }
}

TEST_F(Diaries, CalendarWithoutTheDigitSpritesSaysSo) {
  DeviceClock::Current().SetStart(*LocalDateTime::Parse("2026-12-23T10:00"));
  SceneObject* cal = e().CreateObject("Calendar");
  auto* almanacht = cal->AddComponent<game::Almanacht>();
  almanacht->Ones = e().CreateObject("Ones", cal)->AddComponent<SpriteRenderer>();
  almanacht->Tens = e().CreateObject("Tens", cal)->AddComponent<SpriteRenderer>();
  Step();
  // The 23rd needs a 2 and a 3. Both are reported, so one missing digit does not keep the other
  // from being handled.
  EXPECT_TRUE(Log::Contains("'Calendar': Almanacht has no sprite for the digit 2."));
  EXPECT_TRUE(Log::Contains("'Calendar': Almanacht has no sprite for the digit 3."));
}

TEST_F(Diaries, ClockHandsFollowTheDeviceTimeEachMinute) {
  DeviceClock::Current().SetStart(*LocalDateTime::Parse("2026-12-23T18:30:00"));
  SceneObject* clock = e().CreateObject("Clock");
  auto* c = clock->AddComponent<game::Clock>();
  c->_hourStick = e().CreateObject("Hour", clock);
  c->_minuteStick = e().CreateObject("Minute", clock);
  Step();
  // A quaternion and its negative describe the same rotation, so the dot product may be near 1 or
  // -1.
  auto same = [](const Quaternion& a, const Quaternion& b) { return std::abs(std::abs(glm::dot(a, b)) - 1.f) < 1e-5f; };
  // At 18:30 the hour hand stands at 18.5 * 30 = 555 degrees, which is the same direction as 195.
  // The minute hand is at 30 * 6 = 180, and a minute later at 186.
  EXPECT_TRUE(same(c->_hourStick->transform().rotation(), QuaternionFromEuler({0, 0, -555})));
  EXPECT_TRUE(same(c->_hourStick->transform().rotation(), QuaternionFromEuler({0, 0, -195})));
  EXPECT_TRUE(same(c->_minuteStick->transform().rotation(), QuaternionFromEuler({0, 0, -180})));
  // Real seconds: a frozen game still moves the hands a minute later.
  runtime.engine().SetTimeScale(0.f);
  Step(60 * 60 + 1);
  EXPECT_TRUE(same(c->_minuteStick->transform().rotation(), QuaternionFromEuler({0, 0, -186})));
}

TEST_F(Diaries, SlideshowsCycleWithoutHangingAndEmptyOnesStop) {
  std::vector<Ref<Sprite>> pictures{MakeSprite("a"), MakeSprite("b")};
  SceneObject* o1 = e().CreateObject("Slides");
  // The object stays inactive while it is wired, so the slideshow starts with its pictures and
  // interval already set.
  o1->SetActive(false);
  auto* image1 = o1->AddComponent<Image>();
  auto* slides = o1->AddComponent<game::Slideshow_Image>();
  slides->_images = pictures;
  slides->_switchInterval = 0.5f;
  SceneObject* o2 = e().CreateObject("Frames");
  o2->SetActive(false);
  auto* image2 = o2->AddComponent<Image>();
  auto* frames = o2->AddComponent<game::ImageSlideshow>();
  frames->_frames = pictures;  // the default 0 s a frame: one frame each
  o1->SetActive(true);
  o2->SetActive(true);
  EXPECT_EQ(image1->sprite.get(), nullptr);  // first shown after the first wait
  EXPECT_EQ(image2->sprite->name, "a");      // shown before the first wait
  Step();
  EXPECT_EQ(image2->sprite->name, "b");
  Step();
  EXPECT_EQ(image2->sprite->name, "a");
  // With the two single steps before, this makes 30 frames, the 0.5 s of the first wait. Later
  // changes follow every 30 frames.
  Step(28);
  EXPECT_EQ(image1->sprite->name, "a");
  Step(30);
  EXPECT_EQ(image1->sprite->name, "b");
  Step(30);
  EXPECT_EQ(image1->sprite->name, "a");
  SceneObject* empty = e().CreateObject("Empty");
  empty->SetActive(false);
  empty->AddComponent<Image>();
  empty->AddComponent<game::ImageSlideshow>();
  // The other slideshows may still be running, so the count is compared with this earlier value
  // and not with zero.
  const size_t before = e().scheduler().RunningCount();
  empty->SetActive(true);
  Step(3);
  EXPECT_EQ(e().scheduler().RunningCount(), before);
}

}  // namespace
