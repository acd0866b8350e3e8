#pragma once
// `run --trace ITEMS --trace-out FILE|-`: chosen values after every K-th frame
// as JSON lines, one object a line: {"frame": N, "time": T, ITEM: value...}.
// ITEMS is a list of items separated by commas (docs/runner.md):
//   timeScale, gameTime, scene           the engine's clocks and scene
//   global:ID, local:ID, globals, locals story variables
//   PATH                                 the object's report entry
//   PATH:active|activeSelf|position|localPosition|localRotation|localScale
//   PATH:Component                       its fields, and its run-time state as "state"
//   PATH:Component.NAME                  one field, or one key of its run-time state
// A value whose object or component is missing at that frame is null.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/diagnostics.h"

namespace framework {
class Runtime;
}

namespace app {

class Trace {
 public:
  // Reads ITEMS; false with the problems added.
  bool Parse(std::string_view items, engine::Diagnostics& problems);
  // Where the lines go: a file (made or emptied) or "-" for standard output.
  bool Open(const std::string& out, engine::Diagnostics& problems);
  void SetEvery(int64_t frames) { every_ = frames; }

  // The line of the values now.
  nlohmann::json Sample(framework::Runtime& runtime) const;
  // After each frame: writes the line on every K-th frame.
  void AfterFrame(framework::Runtime& runtime);
  // False when a line could not be written (the disk is full).
  bool Close();
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() { Close(); }

 private:
  enum class Kind { TimeScale, GameTime, Scene, Variable, Variables, Object, Placement, Component, Member };
  struct Item {
    std::string key;  // as written in ITEMS: the line's key
    Kind kind = Kind::Object;
    std::string path, component, member;
    bool global = false;
    int id = 0;
  };
  bool ParseItem(std::string_view text, engine::Diagnostics& problems);
  nlohmann::json Value(const Item& item, framework::Runtime& runtime) const;

  std::vector<Item> items_;
  int64_t every_ = 1;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool failed_ = false;
};

// The runner's checks of --trace, --trace-out and --trace-every (problems
// added to `problems`), then the trace hung after each frame of the run.
void CheckTraceArgs(const std::string& items, const std::string& out, int64_t every, const std::string& report,
                    Trace& trace, engine::Diagnostics& problems);
void AttachTrace(framework::Runtime& runtime, Trace& trace);

}  // namespace app
