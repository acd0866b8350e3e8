/*
 * Sends a first argument of "render" to RenderCommand, everything else to Main.
 */
#include <string_view>

#include "app/render_command.h"
#include "app/runner.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "render") return app::RenderCommand(argc, argv);
  return app::Main(argc, argv);
}
