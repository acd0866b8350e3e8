// The component reference: one type with its fields, operations and what it
// uses, the whole list, and the committed copy kept up to date.

#include "tests/app/runner_fixture.h"

using namespace runner_testing;

namespace {

// Covers three uses of the command in turn: one named type, the whole list, and an unknown name.
TEST_F(Runner, ComponentReferenceShowsFieldsOperationsAndWhatATypeUses) {
  ASSERT_EQ(RunCli({"components", "Whackalogic"}), 0) << lastError;
  // Fragments are searched for separately, so their order in the output is free; those containing
  // line breaks also fix which lines follow each other.
  for (const char* part : {"Whackalogic (component, game: minigames; src/minigames/whackafox/whackalogic.cpp)",
                           "_foxHitDisappearSpeed : float = 0.05",  // the type, the default ...
                           "// seconds a hit fox takes to sink",     // ... and the header's comment
                           "hitter : object path (with ActionList)", "operations:\n  StartGame()\n  Hit()\n  Miss()",
                           "reads global variable 30: tickets", "needs local variable 1: the hole",
                           "needs local variable 2: written at game over", "run-time state (in reports):\n  score"})
    EXPECT_NE(lastOutput.find(part), std::string::npos) << part << "\n" << lastOutput;
  ASSERT_EQ(RunCli({"components"}), 0) << lastError;
  EXPECT_NE(lastOutput.find("game: minigames:\n"), std::string::npos);
  EXPECT_NE(lastOutput.find("  Whackalogic "), std::string::npos);
  EXPECT_EQ(lastOutput.find("EnablerTestCounter"), std::string::npos) << "types registered by tests stay out";
  // A near miss must fail with status 2 and name the type asked for, rather than fall back to a
  // similar one.
  EXPECT_EQ(RunCli({"components", "Whackalogix"}), 2);
  EXPECT_NE(lastError.find("no registered type 'Whackalogix'"), std::string::npos) << lastError;
}

TEST_F(Runner, CommittedComponentReferenceIsUpToDate) {
  ASSERT_EQ(RunCli({"components", "--markdown"}), 0) << lastError;
  // The comparison is exact, down to whitespace. Comparing inside EXPECT_TRUE keeps both whole
  // documents out of the failure message, which gives the command that rebuilds the file instead.
  EXPECT_TRUE(lastOutput == Read(std::string(VQ_SOURCE_DIR) + "/docs/components.md"))
      << "docs/components.md is out of date: cmake --build --preset default --target components-doc";
}

}  // namespace
