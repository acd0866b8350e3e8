#pragma once
// The command line of `vellquarin`: run, check.

namespace app {

int Main(int argc, char** argv);

}  // namespace app
