#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/authored_event.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "tests/support/test_scene.h"

using namespace engine;
using testing_support::LoadScene;

namespace {

std::vector<std::string>* gHeard = nullptr;

// Answers "Hear" with no argument or with one number, and "Only" with none.
class EarA : public Component {
 public:
  void Hear() { Note("A"); }
  void HearValue(float v) { Note("A=" + std::to_string(int(v))); }
  static void Note(const std::string& s) {
    if (gHeard) gHeard->push_back(s);
  }
};
class EarB : public Component {
 public:
  void Hear() { EarA::Note("B"); }
};
class Silent : public Component {};

// Holds one event that carries nothing and one that carries a number.
class Speaker : public Component {
 public:
  AuthoredEvent plain;
  AuthoredEventOf<float> valued;
};

}  // namespace

VQ_COMPONENT(EarA) {
  t.Operation("Hear", &EarA::Hear);
  t.Operation("Hear", &EarA::HearValue);
}
VQ_COMPONENT(EarB) { t.Operation("Hear", &EarB::Hear); }
VQ_COMPONENT(Silent) {}
VQ_COMPONENT(Speaker) {
  t.Field("plain", &Speaker::plain);
  t.Field("valued", &Speaker::valued);
}

namespace {

struct ListenerCase {
  const char* listener;  // one authored listener on the "Ears" object
  bool valued;           // raised on the event that carries 7
  std::vector<std::string> heard;
};

class AuthoredEventRules : public ::testing::TestWithParam<ListenerCase> {};

TEST_P(AuthoredEventRules, ReachTheComponentsTheRuleNames) {
  const ListenerCase& c = GetParam();
  Engine e;
  std::vector<std::string> heard;
  gHeard = &heard;
  const std::string field = c.valued ? "valued" : "plain";
  const std::vector<std::string> errors = LoadScene(e, R"({"objects": [
    {"name": "Ears", "components": [{"type": "EarA"}, {"type": "Silent"}, {"type": "EarB"}]},
    {"name": "Speaker", "components": [{"type": "Speaker", "fields": {")" + field + R"(": [)" +
                                                                    c.listener + "]}}]}]}");
  ASSERT_TRUE(errors.empty()) << errors.front();
  Speaker* s = e.Find("Speaker")->GetComponent<Speaker>();
  if (c.valued)
    s->valued.Invoke(7.f);
  else
    s->plain.Invoke();
  gHeard = nullptr;
  EXPECT_EQ(heard, c.heard);
}

INSTANTIATE_TEST_SUITE_P(
    Listeners, AuthoredEventRules,
    ::testing::Values(
        // No component named: every component of the object that has the operation.
        ListenerCase{R"({"object": "Ears", "operation": "Hear"})", false, {"A", "B"}},
        // A component named: that one only.
        ListenerCase{R"({"object": "Ears", "component": "EarB", "operation": "Hear"})", false, {"B"}},
        // A carried value goes to a listener without arguments whose operation takes one...
        ListenerCase{R"({"object": "Ears", "component": "EarA", "operation": "Hear"})", true, {"A=7"}},
        // ... to each receiver by its own operations when no component is named ...
        ListenerCase{R"({"object": "Ears", "operation": "Hear"})", true, {"A=7", "B"}},
        // ... and never over the listener's own arguments.
        ListenerCase{R"({"object": "Ears", "component": "EarA", "operation": "Hear", "args": [3]})", true, {"A=3"}}));

TEST(AuthoredEvent, RunTimeListenersFollowTheAuthoredOnesAndCanBeRemoved) {
  Engine e;
  ASSERT_TRUE(LoadScene(e, R"({"objects": [{"name": "Ears", "components": [{"type": "EarB"}]},
    {"name": "Speaker", "components": [{"type": "Speaker", "fields": {"valued": [
      {"object": "Ears", "operation": "Hear"}]}}]}]})")
                  .empty());
  std::vector<std::string> heard;
  gHeard = &heard;
  Speaker* s = e.Find("Speaker")->GetComponent<Speaker>();
  const int token = s->valued.AddListener([&](float v) { heard.push_back("code=" + std::to_string(int(v))); });
  EXPECT_EQ(s->valued.ListenerCount(), 2u);
  s->valued.Invoke(2.f);
  s->valued.RemoveListener(token);
  s->valued.Invoke(4.f);
  s->valued.RemoveAllListeners();  // run-time listeners only: the authored one stays
  s->valued.Invoke(5.f);
  gHeard = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"B", "code=2", "B", "B"}));
}

TEST(AuthoredEvent, AListenerWhoseObjectIsGoneWritesOneLineAndTheRestStillHear) {
  Engine e;
  ASSERT_TRUE(LoadScene(e, R"({"objects": [{"name": "Gone", "components": [{"type": "EarB"}]},
    {"name": "Ears", "components": [{"type": "EarB"}]},
    {"name": "Speaker", "components": [{"type": "Speaker", "fields": {"plain": [
      {"object": "Gone", "operation": "Hear"}, {"object": "Ears", "operation": "Hear"}]}}]}]})")
                  .empty());
  e.Destroy(e.Find("Gone"));
  e.Step(1.0 / 60.0);
  std::vector<std::string> heard;
  gHeard = &heard;
  e.Find("Speaker")->GetComponent<Speaker>()->plain.Invoke();
  gHeard = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"B"}));
  EXPECT_TRUE(Log::Contains("Event listener 'Hear' has lost its object."));
}

}  // namespace
