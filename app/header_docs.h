#pragma once
// The comments of the source headers, gathered at build time
// (tools/header_docs.cpp): the one-line description of each class and field.

namespace app {

struct HeaderDoc {
  const char* header;  // "src/components/fades.h"
  const char* cls;     // the class or struct
  const char* member;  // the field; empty for the class itself
  const char* text;
};

extern const HeaderDoc kHeaderDocs[];  // ends with an entry of nulls

}  // namespace app
