#pragma once
// Assets: named resources the game's files define (templates, and the asset
// kinds other systems register). Owned by the engine's resources for the run;
// reach them through Ref<T>.

#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/core/object.h"

namespace engine {

struct ReadContext;

class Asset : public Object {
 public:
  std::string name;  // the resource name (path) it is found by

  // Called once its fields are read, before Validate: derives what the
  // fields imply (a clip's length from its decoded file, ...).
  virtual void OnRead() {}
  // Checks what spans several fields, once every asset of the file is read;
  // report problems with ctx.Fail (the file is then refused).
  virtual void Validate(const ReadContext& /*ctx*/) const {}
};

// An authored object tree kept as data and copied into the scene on demand.
class Template : public Asset {
 public:
  nlohmann::json data;  // one object, in the scene-file form
  std::string file;     // where it was read from, for messages
  std::string pointer;  // JSON pointer of `data` in that file
};

}  // namespace engine
