#pragma once
// Diagnostics: the one carrier for problems found in files and arguments.
//
// Every reader (scene and game files, templates, assets, bindings, input
// scripts, languages, settings, preferences, saves, variables) appends to a
// Diagnostics it is handed and returns whether it read cleanly. Each problem
// has one printed form:
//
//   FILE: PLACE (object 'PATH', component 'TYPE', field 'NAME'): MESSAGE
//
// (a call of a bindable operation names "operation 'NAME'" after the component)
//
// PLACE is a JSON pointer ("/objects/0/components/1") for JSON files and
// LINE:COLUMN for text files (input scripts, JSON that does not parse); the
// parenthesis names only what applies and is left out when nothing does; a
// problem with no file (a command-line argument) prints only its message.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Diagnostic {
  std::string file;       // the file read; empty for command-line arguments
  std::string place;      // JSON pointer or "LINE:COLUMN"; empty when the whole file is meant
  std::string object;     // the object path being built
  std::string component;  // the component, asset or element type
  std::string field;      // the authored field
  std::string message;    // what is wrong
  std::string operation;  // the bindable operation being called, named after the component

  std::string Text() const;  // the printed form above
};

// "LINE:COLUMN", both 1-based.
std::string TextPlace(int line, int column);

class Diagnostics {
 public:
  void Add(Diagnostic d) { items_.push_back(std::move(d)); }
  // A problem with a file and a place only.
  void Error(std::string file, std::string place, std::string message);
  // A problem with no file (command-line arguments).
  void Error(std::string message) { Error({}, {}, std::move(message)); }
  void Append(const Diagnostics& other);

  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  const Diagnostic& operator[](size_t i) const { return items_[i]; }
  const Diagnostic& front() const { return items_.front(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  std::vector<std::string> Texts() const;  // printed forms, in order
  std::string Text() const;                // printed forms, one a line

 private:
  std::vector<Diagnostic> items_;
};

}  // namespace engine
