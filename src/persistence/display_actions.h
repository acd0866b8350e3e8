#pragma once
// Framework actions that apply the display settings kept in framework global
// variables: resolution (84), full screen (85) and vertical sync (89). Each
// finishes in the frame it runs.

#include "platform/engine/presentation/screen.h"
#include "platform/framework/action.h"

namespace game {

// The sizes of resolution indexes 0..3; index 4 is "the current size".
struct ResolutionTable {
  static constexpr int CURRENT_SIZE_INDEX = 4;
  static constexpr engine::Resolution SIZES[4] = {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}};
  // The index of a screen by its width alone: 0..3 for a width of the table, else 4.
  static int IndexOfWidth(int width);
};

class ActionApplyResolution : public framework::Action {
 public:
  ActionApplyResolution();
  // Sets the size of index (variable 84), full screen as variable 85, then
  // lays the menus out again. An index outside 0..4 changes nothing.
  float Run() override;
};

class ActionCheckResolution : public framework::Action {
 public:
  ActionCheckResolution();
  // Stores the index of the current width in variable 84, then applies it
  // as ActionApplyResolution does.
  float Run() override;
};

class ActionRestartScreen : public framework::Action {
 public:
  ActionRestartScreen();
  float Run() override;  // full screen as variable 85
};

class ActionVsync : public framework::Action {
 public:
  ActionVsync();
  float Run() override;  // the vertical-sync count of variable 89
};

}  // namespace game
