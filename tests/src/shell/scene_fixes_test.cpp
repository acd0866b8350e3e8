// The two per-scene fixes: the vertical sync count carried over, and a constant
// identifier that wins over later writes.

#include <string>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/screen.h"
#include "platform/framework/constant_id.h"
#include "src/shell/scene_fixes.h"
#include "tests/src/shell/startup_fixture.h"

namespace game {

// Writes another constant identifier at its first tick and first frame
// tick, as a framework component assigning ids at start would.
class StartupTestIdWriter : public engine::Component {
 public:
  void OnFirstTick() override { Write(5); }
  void OnTick() override {
    if (!wrote_) Write(6);
    wrote_ = true;
  }

 private:
  void Write(int id) { object().GetComponent<framework::ConstantID>()->constantID = id; }
  bool wrote_ = false;
};

VQ_COMPONENT(StartupTestIdWriter) {}

}  // namespace game

namespace {

using namespace startup_testing;

// ------------------------------------------------------- per-scene fixes

TEST_F(Startup, SkipToNextSceneCopiesTheVerticalSyncCount) {
  for (int count : {0, 1, 2}) {
    StartGame({{"a.json", Scene("A", R"({"name": "Fix", "components": [{"type": "SkipToNextScene"}]})")}}, "A",
              R"("globals": [{"id": 89, "type": "int", "value": 7}])");
    engine::Screen::SetVSyncCount(count);
    Step(3);
    EXPECT_EQ(framework::Variables::Current().GetGlobalInt(89), count);
    EXPECT_EQ(Log::Count(std::to_string(count)), 1);
    game.Stop();
  }
}

TEST_F(Startup, ConstantifieTheConstantIDWinsOverLaterWrites) {
  struct Case {
    const char* fields;
    int expected;
  };
  for (const Case& c : {Case{"", 252948}, Case{R"(, "fields": {"ARealConstantID": 42})", 42}}) {
    StartGame({{"a.json", Scene("A", R"({"name": "Saved", "components": [
                 {"type": "ConstantID", "fields": {"constantID": 3}},
                 {"type": "StartupTestIdWriter"},
                 {"type": "ConstantifieTheConstantID")" + std::string(c.fields) + "}]}")}},
              "A");
    const auto* id = Find("Saved")->GetComponent<framework::ConstantID>();
    EXPECT_EQ(id->constantID, c.expected);  // written at creation
    Step();
    EXPECT_EQ(id->constantID, 6);  // something else wrote it after the first tick
    Step(6);                       // 0.1 s after the first tick
    EXPECT_EQ(id->constantID, c.expected);
    Step(30);
    EXPECT_EQ(framework::ConstantID::FindObject(c.expected), Find("Saved"));
    game.Stop();
  }
}

TEST_F(Startup, ConstantifieTheConstantIDWithoutAConstantIDSaysSoOnce) {
  StartGame({{"a.json", Scene("A", R"({"name": "Plain", "components": [{"type": "ConstantifieTheConstantID"}]})")}}, "A");
  Step(20);
  EXPECT_EQ(Log::Count("'Plain': ConstantifieTheConstantID has no ConstantID to pin."), 1);
}

}  // namespace
