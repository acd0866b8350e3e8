/*
 * Calls a component's reporting methods repeatedly and compares the lines that reach the log, to
 * pin down which are written on each call and which once per key. A small component with an
 * optional reference is registered, loaded from scene JSON and handed to each table entry twice,
 * and the error entries are then compared as a list. A separate test follows Require through a
 * target that is missing, present and missing again. The log is reached through static calls and
 * not through the engine, so each test clears it before loading its scene.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "tests/support/test_scene.h"

using namespace engine;

namespace {

// A component with a reference that may be missing.
class Needy : public Component {
 public:
  Ref<SceneObject> target;
};

}  // namespace

// The registration lets the scenes below create the component by its type name and gives it a
// readable field. None of them sets that field, so target starts out null.
VQ_COMPONENT(Needy) { t.Field("target", &Needy::target); }

namespace {

// The function makes one round of calls and the test runs it twice on the same component, so a
// line written on each call shows up twice in `lines` and a line written once shows up once.
struct ReportCase {
  const char* name;
  std::function<void(Needy&)> twice;  // run twice in a row
  std::vector<std::string> lines;     // the error lines written
};

class ComponentReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ComponentReports, WriteTheLineAsOftenAsTheRuleSays) {
  const ReportCase& c = GetParam();
  Engine e;
  Log::Clear();
  ASSERT_TRUE(testing_support::LoadScene(e, R"({"objects": [{"name": "Root", "children": [
    {"name": "Kid", "components": [{"type": "Needy"}]}]}]})")
                  .empty());
  Needy* n = e.Find("Root/Kid")->GetComponent<Needy>();
  c.twice(*n);
  c.twice(*n);
  // Comparing the whole list catches extra lines and a wrong order, which a count of one text
  // would miss. Entries of other levels are left out.
  std::vector<std::string> errors;
  for (const auto& entry : Log::Entries())
    if (entry.level == LogLevel::Error) errors.push_back(entry.text);
  EXPECT_EQ(errors, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ComponentReports,
    ::testing::Values(
        ReportCase{"EachCall", [](Needy& n) { n.ReportMissing("sound"); },
                   {"'Root/Kid': Needy has no sound.", "'Root/Kid': Needy has no sound."}},
        ReportCase{"OncePerWhat",
                   [](Needy& n) {
                     // Without a key of its own, the missing thing serves as the key: sound and
                     // image are each written in the first round and both are quiet in the second,
                     // so four calls leave two lines.
                     n.ReportMissingOnce("sound");
                     n.ReportMissingOnce("image");
                   },
                   {"'Root/Kid': Needy has no sound.", "'Root/Kid': Needy has no image."}},
        ReportCase{"OncePerSharedKey",
                   [](Needy& n) {
                     // Both calls share the key "refs", so the first one uses it up and the
                     // missing target is not mentioned, even in the first round.
                     n.ReportMissingOnce("source", "refs");
                     n.ReportMissingOnce("target", "refs");
                   },
                   {"'Root/Kid': Needy has no source."}},
        ReportCase{"RequireNullOnce", [](Needy& n) { EXPECT_EQ(n.Require(n.target, "target"), nullptr); },
                   {"'Root/Kid': Needy has no target."}},
        ReportCase{"IndexEachCall", [](Needy& n) { EXPECT_FALSE(n.CheckIndex("sprites", 3, 2)); },
                   {"'Root/Kid': Needy sprites index 3 is out of range (2 entries).",
                    "'Root/Kid': Needy sprites index 3 is out of range (2 entries)."}},
        ReportCase{"IndexInRangeIsQuiet",
                   [](Needy& n) {
                     // An index of 0 with one entry is valid and writes nothing. The two expected
                     // lines come from the -1 in each round, as the range check does not hold back
                     // repeats.
                     EXPECT_TRUE(n.CheckIndex("sprites", 0, 1));
                     EXPECT_FALSE(n.CheckIndex("sprites", -1, 1));
                   },
                   {"'Root/Kid': Needy sprites index -1 is out of range (1 entries).",
                    "'Root/Kid': Needy sprites index -1 is out of range (1 entries)."}},
        ReportCase{"OwnWordsOnce", [](Needy& n) { n.ReportOnce("pose", "no pose 4"); }, {"no pose 4"}},
        ReportCase{"ForgottenIsWrittenAgain",
                   [](Needy& n) {
                     n.ReportOnce("pose", "no pose 4");
                     // Forgetting the key at the end of a round lets the next round write the line
                     // again.
                     n.ForgetReport("pose");
                   },
                   {"no pose 4", "no pose 4"}},
        ReportCase{"MarkedIsNeverWritten",
                   [](Needy& n) {
                     // Marking uses up the key without writing anything, so the report that
                     // follows is already held back in the first round.
                     n.MarkReported("variable");
                     n.ReportOnce("variable", "not written");
                   },
                   {}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(ComponentReports, RequireWritesAgainOnlyAfterTheTargetCameBack) {
  Engine e;
  Log::Clear();
  ASSERT_TRUE(testing_support::LoadScene(e, R"({"objects": [{"name": "Other"},
    {"name": "Kid", "components": [{"type": "Needy"}]}]})")
                  .empty());
  Needy* n = e.Find("Kid")->GetComponent<Needy>();
  const std::string line = "'Kid': Needy has no target.";
  n->Require(n->target, "target");
  n->Require(n->target, "target");
  EXPECT_EQ(Log::Count(line), 1);
  n->target = e.Find("Other");
  // When the reference is set, Require returns its target and writes nothing. The call is needed
  // here: it is where Require sees the target present between the two absences.
  EXPECT_EQ(n->Require(n->target, "target"), e.Find("Other"));
  n->target = Ref<SceneObject>();
  n->Require(n->target, "target");
  // Two lines from four calls: the first absence wrote one for its two calls, and the new absence
  // wrote the other.
  EXPECT_EQ(Log::Count(line), 2);
}

}  // namespace
