#pragma once
// The story's global variables as a game file lists them, for fixtures that
// build a game in a few lines.

#include <string>

namespace testing_support {

// Globals 0..119 by id = position: 113 is the bool menu-open flag, the rest
// ints (variable 1 is the story value saves carry). A JSON array.
std::string GlobalsList();

}  // namespace testing_support
