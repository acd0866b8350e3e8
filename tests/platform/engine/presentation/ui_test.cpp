// The interface widgets and the event system.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/engine/render/png.h"
#include "tests/platform/engine/presentation/presentation_fixture.h"
#include "tests/support/test_scene.h"

using namespace engine;
using presentation_testing::ExpectNear;
using presentation_testing::PresentationTest;
using testing_support::LoadScene;
using testing_support::StepFrames;

namespace {

// -------------------------------------------------------------- interface

TEST_F(PresentationTest, AnchoredPositionIsTheLocalPosition) {
  // The object's "position" gives x and y as 0 while anchoredPosition gives 120 and -40. The
  // anchored values win, and the 7 for z remains.
  Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
             {"name": "Panel", "position": [0, 0, 7],
              "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [120, -40], "sizeDelta": [300, 50]}}]}]}]})");
  auto* rect = Get<RectTransform>("Canvas/Panel");
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->anchoredPosition(), Vector2(120, -40));
  EXPECT_EQ(rect->transform().localPosition, Vector3(120, -40, 7));  // z left as authored
  EXPECT_EQ(rect->sizeDelta, Vector2(300, 50));
  EXPECT_EQ(rect->pivot, Vector2(0.5f, 0.5f));

  // Writing the transform directly changes what anchoredPosition() reads, and the setter below
  // writes back to the transform. They are two views of one value, so code may use either.
  rect->transform().localPosition.x = 5;
  EXPECT_EQ(rect->anchoredPosition(), Vector2(5, -40));
  rect->SetAnchoredPosition({-1, 2});
  EXPECT_EQ(rect->transform().localPosition, Vector3(-1, 2, 7));

  // A copy keeps the position.
  SceneObject* copy = e.Clone(rect->object());
  // The copy has the position set in code, (-1, 2), and not the authored (120, -40).
  EXPECT_EQ(copy->GetComponent<RectTransform>()->anchoredPosition(), Vector2(-1, 2));
}

TEST_F(PresentationTest, ImageFillAmountIsClamped) {
  // The authored 1.5 is above the range of 0 to 1, so it must already be clamped when the scene is
  // loaded.
  Load(R"({"objects": [{"name": "Fill", "components": [{"type": "Image", "fields": {"fillAmount": 1.5, "raycastTarget": false}}]},
                       {"name": "Plain", "components": [{"type": "Image"}]}]})");
  auto* fill = Get<Image>("Fill");
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.f);
  EXPECT_FALSE(fill->raycastTarget);
  fill->SetFillAmount(-0.2f);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.f);
  fill->SetFillAmount(0.35f);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.35f);
  // A call by name with JSON arguments, as authored events make it, runs into the same clamp: 7
  // becomes 1.
  ASSERT_TRUE(fill->Call("SetFillAmount", {Json(7)}));
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.f);

  auto* plain = Get<Image>("Plain");
  // An image without fields is fully filled, white and a raycast target.
  EXPECT_FLOAT_EQ(plain->fillAmount(), 1.f);
  EXPECT_EQ(plain->color, Color::White());
  EXPECT_TRUE(plain->raycastTarget);
}

TEST_F(PresentationTest, TextsAndCanvasesFromTheScene) {
  // The canvas names its camera by object, and the reference resolves to the Camera component
  // there. The same camera carries the MainCamera tag, which lets the test compare it with
  // Camera::main().
  Load(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"renderCamera": "Main Camera", "sortingOrder": 4}}], "children": [
      {"name": "Old", "components": [{"type": "Text", "fields": {"text": "Hi", "fontSize": 20, "color": "#00ff00"}}]},
      {"name": "Rich", "components": [{"type": "TextLabel", "fields": {"text": "<b>Hi</b>", "fontSize": 42.5}}]}]}]})");
  auto* canvas = Get<Canvas>("Canvas");
  EXPECT_EQ(canvas->renderCamera.get(), Camera::main());
  EXPECT_EQ(canvas->sortingOrder, 4);
  auto* old = Get<Text>("Canvas/Old");
  EXPECT_EQ(old->text, "Hi");
  EXPECT_EQ(old->fontSize, 20);
  EXPECT_EQ(old->color, (Color{0.f, 1.f, 0.f, 1.f}));
  auto* rich = Get<TextLabel>("Canvas/Rich");
  // The markup stays in the text as written; loading does not strip or interpret it.
  EXPECT_EQ(rich->text, "<b>Hi</b>");
  EXPECT_FLOAT_EQ(rich->fontSize, 42.5f);
  EXPECT_TRUE(rich->enabled());
}

TEST_F(PresentationTest, NearestCanvasGroupIsOnTheObjectOrAbove) {
  // A chain of three objects. Groups are added from the top down, so the answer for the leaf
  // changes from none to the outer and then to the inner one.
  SceneObject* top = e.CreateObject("Top");
  SceneObject* mid = e.CreateObject("Mid", top);
  SceneObject* leaf = e.CreateObject("Leaf", mid);
  EXPECT_EQ(CanvasGroup::FindNearest(*leaf), nullptr);
  auto* outer = top->AddComponent<CanvasGroup>();
  EXPECT_EQ(CanvasGroup::FindNearest(*leaf), outer);
  auto* inner = mid->AddComponent<CanvasGroup>();
  EXPECT_EQ(CanvasGroup::FindNearest(*leaf), inner);
  // The search goes upwards from the object given and starts with that object, so the inner group
  // below "Top" plays no part.
  EXPECT_EQ(CanvasGroup::FindNearest(*top), outer);
  EXPECT_FLOAT_EQ(inner->alpha, 1.f);
  EXPECT_TRUE(inner->interactable);
  EXPECT_TRUE(inner->blocksRaycasts);
}

// A scene with an event system, a button wired to a recorder, and a group above it.
class PresentationButtons : public PresentationTest {
 protected:
  void SetUp() override {
    // A click leaves two traces: the authored listener sets the image's fill to 0.25, and the
    // listener added in code below counts. The group on "Panel" sits above the button so that
    // tests can lock it from there.
    Load(R"({"objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Panel", "components": [{"type": "CanvasGroup"}], "children": [
        {"name": "Go", "components": [{"type": "Image"}, {"type": "Button", "fields": {"onClick": [
          {"object": "Panel/Go", "component": "Image", "operation": "SetFillAmount", "args": [0.25]}]}}]}]}]})");
    button = Get<Button>("Panel/Go");
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests may use
    // the button without checking it again.
    ASSERT_NE(button, nullptr);
    button->onClick.AddListener([this] { ++clicks; });
  }
  Image* image() { return Get<Image>("Panel/Go"); }
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(PresentationButtons, ClickRunsAuthoredThenCodeListeners) {
  // Starts from a full image, so that the 0.25 found later must come from the click.
  image()->SetFillAmount(1.f);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(image()->fillAmount(), 0.25f);
  // The click is also an operation that can be called by name, and it reaches the same listeners.
  EXPECT_TRUE(button->Call("Click"));
  EXPECT_EQ(clicks, 2);
}

TEST_F(PresentationButtons, ClickIsRefusedWhileTheButtonCannotBeUsed) {
  // One reason for a refusal, with the step that brings it about and the step that takes it back.
  struct Case {
    const char* name;
    std::function<void()> block, unblock;
  };
  SceneObject* go = e.Find("Panel/Go");
  auto* group = Get<CanvasGroup>("Panel");
  auto* events = Get<EventSystem>("EventSystem");
  // The lambdas hold the local pointers by reference, so they may run only within this test.
  const std::vector<Case> cases = {
      {"not interactable", [&] { button->interactable = false; }, [&] { button->interactable = true; }},
      {"switched off", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
      {"object inactive", [&] { go->SetActive(false); }, [&] { go->SetActive(true); }},
      {"group above not interactable", [&] { group->interactable = false; }, [&] { group->interactable = true; }},
      {"event system off", [&] { events->SetEnabled(false); }, [&] { events->SetEnabled(true); }},
  };
  // Exactly one reason holds at a time. Without the undo step a later case could be refused
  // because of an earlier one and would prove nothing.
  for (const Case& c : cases) {
    c.block();
    EXPECT_FALSE(button->Click()) << c.name;
    EXPECT_EQ(clicks, 0) << c.name;
    c.unblock();
  }
  // A switched-off group does not lock anything.
  group->interactable = false;
  // The group stays not interactable and is then switched off, so the click can succeed only if a
  // disabled group is passed over.
  group->SetEnabled(false);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
}

TEST_F(PresentationButtons, EventSystemKeepsTheSelectionAndSubmits) {
  auto* events = EventSystem::current();
  ASSERT_EQ(events, Get<EventSystem>("EventSystem"));
  EXPECT_TRUE(EventSystem::AcceptsInput());
  EXPECT_EQ(events->selected(), nullptr);
  // With nothing selected there is nothing to submit to, and the call reports that by returning
  // false.
  EXPECT_FALSE(events->Submit());

  events->SetSelected(e.Find("Panel/Go"));
  EXPECT_EQ(events->selected(), e.Find("Panel/Go"));
  // Submitting acts on the selected object's button as a click would, so the counter goes from 0
  // to 1.
  EXPECT_TRUE(events->Submit());
  EXPECT_EQ(clicks, 1);

  // Selecting a destroyed object reads as nothing selected.
  e.Destroy(e.Find("Panel"));
  // "Go" is a child of "Panel" and is destroyed with it. Nobody clears the selection by hand; it
  // has to read as empty by itself. The fixture's button pointer is no longer valid after this
  // step.
  StepFrames(e, 1);
  EXPECT_EQ(events->selected(), nullptr);
}

TEST_F(PresentationButtons, TheMostRecentlyEnabledEventSystemIsCurrent) {
  auto* first = Get<EventSystem>("EventSystem");
  SceneObject* other = e.CreateObject("Other");
  // Adding the component enables it, which puts it ahead of the first one.
  auto* second = other->AddComponent<EventSystem>();
  EXPECT_EQ(EventSystem::current(), second);
  // Deactivating the object counts as disabling the system on it, and the earlier one, still
  // enabled, takes over again.
  other->SetActive(false);
  EXPECT_EQ(EventSystem::current(), first);
  first->SetEnabled(false);
  EXPECT_EQ(EventSystem::current(), nullptr);
  EXPECT_FALSE(EventSystem::AcceptsInput());
  // Becoming active again is enough to be current; the component is neither added anew nor enabled
  // by hand.
  other->SetActive(true);
  EXPECT_EQ(EventSystem::current(), second);
  // The first system is still disabled from above, so with the second one destroyed none is left
  // to fall back on.
  e.Destroy(other);
  StepFrames(e, 1);
  EXPECT_EQ(EventSystem::current(), nullptr);
}

TEST_F(PresentationTest, DropdownShowsTheChosenOption) {
  // The authored value 5 lies beyond the three options, and captionText names the object whose
  // Text shows the choice.
  Load(R"({"objects": [{"name": "Select", "components": [{"type": "Dropdown", "fields": {
             "value": 5, "options": ["Mainmenu", "Forest", "Zoo"], "captionText": "Select/Label"}}],
           "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]})");
  auto* d = Get<Dropdown>("Select");
  auto* caption = Get<Text>("Select/Label");
  // -1 is not an index into the options, so a 0 found later was really delivered by the event.
  int changes = 0, carried = -1;
  d->onValueChanged.AddListener([&](int index) {
    ++changes;
    carried = index;
  });
  EXPECT_EQ(d->value(), 2);  // clamped into the options at creation
  EXPECT_EQ(caption->text, "Zoo");

  d->SetValue(0);
  EXPECT_EQ(caption->text, "Mainmenu");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(carried, 0);  // the event carries the new index
  d->SetValue(0);
  EXPECT_EQ(changes, 1);  // no change, no event
  // -4 is clamped to 0, which is already the value, so this counts as no change and raises no
  // event.
  d->SetValue(-4);
  EXPECT_EQ(d->value(), 0);
  EXPECT_EQ(changes, 1);
  // The value and the caption follow, but the counter stays at 1. This is the way to set a choice
  // without running the listeners.
  d->SetValueWithoutNotify(1);
  EXPECT_EQ(d->captionString(), "Forest");
  EXPECT_EQ(caption->text, "Forest");
  EXPECT_EQ(changes, 1);

  // Emptying the list leaves no valid index to clamp to. The value then falls back to 0 and the
  // caption becomes empty, without reading an option that is not there.
  d->options.clear();
  d->SetValue(3);
  EXPECT_EQ(d->value(), 0);
  EXPECT_EQ(caption->text, "");
}

}  // namespace
