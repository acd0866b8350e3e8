#pragma once
// The checks `vellquarin check` runs after a game has loaded: names and ids
// that load cleanly but break the story when they are met (docs/checks.md).
//
// Each registered type declares what its fields name (engine::Need): scenes,
// story variables (global or local, by id or list position), speech lines,
// menus, templates, log texts with placeholders. The check walks every
// component and element written in the game, scene and template files and
// looks each such name up in what the game declares. Names looked up at run
// time on purpose (objects by name, tags) are not checked.

namespace engine {
class Diagnostics;
}
namespace framework {
class Runtime;
}

namespace app {

// Adds a problem for each name or id that does not resolve; false when any did not.
bool CheckStory(framework::Runtime& runtime, engine::Diagnostics& out);

}  // namespace app
