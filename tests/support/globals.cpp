/*
 * Builds a JSON array of 120 variables, with a comma before each entry but the first.
 */
#include "tests/support/globals.h"

#include <fmt/format.h>

namespace testing_support {

std::string GlobalsList() {
  std::string list;
  for (int id = 0; id < 120; ++id)
    list += fmt::format(R"({}{{"id": {}, "type": "{}"}})", id ? ", " : "", id, id == 113 ? "bool" : "int");
  return "[" + list + "]";
}

}  // namespace testing_support
