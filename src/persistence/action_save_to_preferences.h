#pragma once
// A framework action that lets story action lists set a preference flag.

#include <string>

#include "platform/framework/action.h"

namespace game {

class ActionSaveToPreferences : public framework::Action {
 public:
  std::string prefname;  // the key
  bool state = false;    // stored as 1 (true) or 0 (false)

  ActionSaveToPreferences();

  // Logs "Setting <prefname> to True|False" and stores the flag; no wait.
  float Run() override;
  // The same as a run, so a skipped cutscene still sets the flag.
  void Skip() override { Run(); }
};

}  // namespace game
