#pragma once
// The one shared access point to player input: the input-mapping package's
// player 0, fetched on first use and cached for the rest of the run.

#include "platform/input/input_system.h"

namespace game {

class InputActionsProbe {
 public:
  static ::input::Player& input();
  // Forgets the cached player (a documented reset hook for tests and fresh runs).
  static void ResetForTests() { _input = nullptr; }

 private:
  static ::input::Player* _input;
};

}  // namespace game
