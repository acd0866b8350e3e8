#pragma once
// `vellquarin play`: the game in a window, in real time, with sound.

#include <CLI/CLI.hpp>

namespace app {

// Adds the `play` subcommand to `cli`; Play runs it when it was parsed
// (returns -1 when it was not).
void AddPlayCommand(CLI::App& cli);
int RunPlayCommandIfParsed();

}  // namespace app
