/*
 * Collects problems in the order they were added and prints each in one line. Diagnostic::Text
 * joins the parts that are filled in, and Diagnostics keeps the list and its combined text.
 */
#include "platform/engine/core/diagnostics.h"

#include <fmt/format.h>

namespace engine {

std::string Diagnostic::Text() const {
  std::string where;
  const auto name = [&](std::string_view what, const std::string& value) {
    if (!value.empty()) where += fmt::format("{}{} '{}'", where.empty() ? "" : ", ", what, value);
  };
  name("object", object);
  name("component", component);
  name("field", field);
  name("operation", operation);
  // Separators appear only between parts that exist: file "a.json", place "/objects/0" and object
  // "Door" give "a.json: /objects/0 (object 'Door'): " before the message, while a message alone
  // is printed bare.
  std::string head = file;
  if (!place.empty()) head += (head.empty() ? "" : ": ") + place;
  if (!where.empty()) head += (head.empty() ? "(" : " (") + where + ")";
  return head.empty() ? message : head + ": " + message;
}

std::string TextPlace(int line, int column) { return fmt::format("{}:{}", line, column); }

void Diagnostics::Error(std::string file, std::string place, std::string message) {
  Diagnostic d;
  d.file = std::move(file);
  d.place = std::move(place);
  d.message = std::move(message);
  Add(std::move(d));
}

void Diagnostics::Append(const Diagnostics& other) { items_.insert(items_.end(), other.begin(), other.end()); }

std::vector<std::string> Diagnostics::Texts() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const Diagnostic& d : items_) out.push_back(d.Text());
  return out;
}

std::string Diagnostics::Text() const {
  std::string s;
  // The line break goes before each entry but the first, so the text has no trailing newline.
  for (const Diagnostic& d : items_) s += (s.empty() ? "" : "\n") + d.Text();
  return s;
}

}  // namespace engine
