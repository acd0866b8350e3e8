/*
 * Stores typed variables in two lists, loads them from JSON and writes them back, and tells
 * subscribers when a value changes. A write finds its variable by id or position, converts the
 * value to the stored type and, if that differs from the old value, goes through the variable's
 * binding to its manager, which calls the listeners. The binding belongs to the list, so a list
 * whose contents are replaced must bind its elements again. Listeners may write variables, replace
 * lists or change subscriptions during a round; the generation counter and the notify depth keep
 * the loop valid through that.
 */
#include "platform/framework/variables.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"

namespace framework {
namespace {

using nlohmann::json;

// Float to int truncates toward zero and saturates, so no float is UB to convert.
int TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  // The bound is 2^31 because INT_MAX itself has no exact float: 2147483647 would round up to
  // 2147483648, which no longer fits an int.
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

// True when the slot took a new value.
template <class T>
bool Assign(T& slot, const T& value) {
  // An equal value must report false: the setters notify on true, so two listeners that write the
  // same value back do not trigger each other forever.
  if (slot == value) return false;
  slot = value;
  return true;
}

// The result is a view into the caller's characters, valid only as long as they are. Text of
// nothing but blanks comes back empty, which the parsers then refuse.
std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only the ASCII letters A to Z, whatever the locale; other bytes must match exactly. The
// size check comes first because std::equal is given no end for `b`.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Expects trimmed text. Numbers other than 0 and 1 are refused, so "2" gives nullopt although an
// int of 2 converts to true.
std::optional<bool> ParseBool(std::string_view text) {
  if (text == "1" || EqualsIgnoringCase(text, "true")) return true;
  if (text == "0" || EqualsIgnoringCase(text, "false")) return false;
  return std::nullopt;
}

// from_chars takes no leading '+'; people type one.
std::string_view SkipPlus(std::string_view text) {
  // Drops one plus only when something other than a sign follows: "+5" becomes "5", while "+",
  // "+-5" and "++5" stay whole and fail in from_chars.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

std::optional<int> ParseInt(std::string_view text) {
  text = SkipPlus(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12abc" stops at 'a' and is refused, as is "99999999999",
  // which from_chars reports as out of range.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> ParseFloat(std::string_view text) {
  text = SkipPlus(text);
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The isfinite test is needed because from_chars accepts "inf" and "nan" as valid floats.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Inverse of VariableTypeName, and exact in case: "Bool" is unknown. A new type needs its name in
// both, or saved lists will not load again.
std::optional<VariableType> ParseType(std::string_view name) {
  if (name == "bool") return VariableType::Boolean;
  if (name == "int") return VariableType::Integer;
  if (name == "float") return VariableType::Float;
  if (name == "text") return VariableType::Text;
  return std::nullopt;
}

void RefuseRead(const Variable& variable, const char* as) {
  engine::Log::Error(fmt::format("{} ({}) cannot be read as {}.", variable.Describe(),
                                 VariableTypeName(variable.type), as));
}

// Returns false so that a setter can log and refuse in a single return statement; RefuseText does
// the same for SetFromText.
bool RefuseWrite(const Variable& variable, const char* what) {
  engine::Log::Error(fmt::format("{} ({}) cannot take {}.", variable.Describe(),
                                 VariableTypeName(variable.type), what));
  return false;
}

bool RefuseText(const Variable& variable, std::string_view text, const char* expected) {
  engine::Log::Error(fmt::format("{} ({}) cannot take \"{}\": expected {}.", variable.Describe(),
                                 VariableTypeName(variable.type), text, expected));
  return false;
}

const char* ScopeName(bool global) { return global ? "Global" : "Local"; }

// The two addressing ways, kept apart: one looks up ids only, the other positions only.
template <class List>
auto FindById(List& list, bool global, int id) -> decltype(list.GetVariable(id)) {
  // The return type follows the list: a const list gives a const pointer, so the getters and
  // setters of Variables share this one lookup and its error line.
  const auto variable = list.GetVariable(id);
  if (!variable) engine::Log::Error(fmt::format("{} variable {} not found.", ScopeName(global), id));
  return variable;
}

template <class List>
auto FindAtPosition(List& list, bool global, int position) -> decltype(list.GetAtPosition(position)) {
  const auto variable = list.GetAtPosition(position);
  if (!variable) {
    engine::Log::Error(fmt::format("{} variable at position {} not found.", ScopeName(global), position));
  }
  return variable;
}

// The installed manager lives in a function static, so it is null before first use whatever the
// order in which other statics are built. The slot does not own what it points to.
Variables*& CurrentSlot() {
  static Variables* current = nullptr;
  return current;
}

}  // namespace

const char* VariableTypeName(VariableType type) {
  switch (type) {
    case VariableType::Boolean: return "bool";
    case VariableType::Integer: return "int";
    case VariableType::Float: return "float";
    case VariableType::Text: return "text";
  }
  // Reached only by a value outside the enum; the cases above cover all four types.
  return "?";
}

// ---------------------------------------------------------------- Variable

Variable::Variable(int id, VariableType type, std::string label) : id(id), label(std::move(label)), type(type) {}

// A detached variable has no list to name, so its scope is left out.
std::string Variable::Describe() const {
  if (!binding_.owner) return fmt::format("Variable {}", id);
  return fmt::format("{} variable {}", ScopeName(binding_.global), id);
}

// A detached variable, such as a copy or one still being loaded, has no owner and changes in
// silence.
void Variable::Changed() {
  if (Variables* owner = binding_.owner) owner->Notify(*this, binding_.global);
}

// For numbers, anything but zero is true, so 0.5 reads as true here while IntegerValue turns the
// same 0.5 into 0.
bool Variable::BooleanValue() const {
  switch (type) {
    case VariableType::Boolean: return booleanValue_;
    case VariableType::Integer: return integerValue_ != 0;
    case VariableType::Float: return floatValue_ != 0.0f;
    // Text leaves the switch for the refusal below it; the other readers use the same shape.
    case VariableType::Text: break;
  }
  RefuseRead(*this, "bool");
  return false;
}

int Variable::IntegerValue() const {
  switch (type) {
    case VariableType::Boolean: return booleanValue_ ? 1 : 0;
    case VariableType::Integer: return integerValue_;
    case VariableType::Float: return TruncateToInt(floatValue_);
    case VariableType::Text: break;
  }
  RefuseRead(*this, "int");
  return 0;
}

float Variable::FloatValue() const {
  switch (type) {
    case VariableType::Boolean: return booleanValue_ ? 1.0f : 0.0f;
    // A float holds each whole number exactly only up to 2^24: 16777217 reads as 16777216.
    case VariableType::Integer: return static_cast<float>(integerValue_);
    case VariableType::Float: return floatValue_;
    case VariableType::Text: break;
  }
  RefuseRead(*this, "float");
  return 0.0f;
}

std::string Variable::TextValue(int language) const {
  switch (type) {
    case VariableType::Boolean: return booleanValue_ ? "true" : "false";
    case VariableType::Integer: return std::to_string(integerValue_);
    case VariableType::Float: return fmt::format("{}", floatValue_);
    case VariableType::Text: break;
  }
  // Language n sits at index n - 1. With two translations, language 2 reads translations[1], while
  // language 3, an empty entry, or a language of 0 or less falls back to the original text.
  if (language > 0 && size_t(language) <= translations.size() && !translations[language - 1].empty()) {
    return translations[language - 1];
  }
  return textValue_;
}

// Converts to the stored type, never changing the type itself. The return value means accepted,
// not changed: writing true over true gives true and raises no notification.
bool Variable::SetBooleanValue(bool value) {
  bool changed = false;
  switch (type) {
    case VariableType::Boolean: changed = Assign(booleanValue_, value); break;
    case VariableType::Integer: changed = Assign(integerValue_, value ? 1 : 0); break;
    case VariableType::Float: changed = Assign(floatValue_, value ? 1.0f : 0.0f); break;
    case VariableType::Text: return RefuseWrite(*this, "a bool value");
  }
  if (changed) Changed();  // last: a listener may replace the list this variable lives in
  return true;
}

bool Variable::SetIntegerValue(int value) {
  bool changed = false;
  switch (type) {
    case VariableType::Boolean: changed = Assign(booleanValue_, value != 0); break;
    case VariableType::Integer: changed = Assign(integerValue_, value); break;
    // Large values are rounded before the comparison, so 16777217 written over a stored 16777216
    // counts as no change.
    case VariableType::Float: changed = Assign(floatValue_, static_cast<float>(value)); break;
    case VariableType::Text: return RefuseWrite(*this, "an int value");
  }
  if (changed) Changed();
  return true;
}

bool Variable::SetFloatValue(float value) {
  // Text is refused before the finite check, so a NaN written to a text variable gives one error
  // line, about the type.
  if (type == VariableType::Text) return RefuseWrite(*this, "a float value");
  // NaN and infinity have no place in saves or the report.
  if (!std::isfinite(value)) return RefuseWrite(*this, "a non-finite value");
  bool changed = false;
  switch (type) {
    case VariableType::Boolean: changed = Assign(booleanValue_, value != 0.0f); break;
    // Compared after truncation: writing 7.9 over a stored 7 changes nothing and notifies no one.
    case VariableType::Integer: changed = Assign(integerValue_, TruncateToInt(value)); break;
    case VariableType::Float: changed = Assign(floatValue_, value); break;
    case VariableType::Text: break;
  }
  if (changed) Changed();
  return true;
}

// The text is stored as given, blanks included. A language of 0 or less means the original text,
// and the upper limit keeps a stray language number from growing the translations without bound.
bool Variable::SetTextValue(std::string_view text, int language) {
  if (type != VariableType::Text) return RefuseWrite(*this, "a text value");
  if (language > kMaxLanguages) {
    engine::Log::Error(fmt::format("{}: language {} is out of range.", Describe(), language));
    return false;
  }
  // A missing translation reads like an empty one: clearing it changes nothing.
  if (language > 0 && size_t(language) > translations.size() && text.empty()) return true;
  std::string& slot = [&]() -> std::string& {
    if (language <= 0) return textValue_;
    // Slots skipped on the way stay empty and so read as untranslated: writing language 3 with one
    // slot present grows to three and leaves language 2 empty.
    if (translations.size() < size_t(language)) translations.resize(size_t(language));
    return translations[language - 1];
  }();
  if (slot == text) return true;
  slot.assign(text);
  Changed();
  return true;
}

// ------------------------------------------------------------ VariableList

VariableList::VariableList(VariableList&& other) noexcept
    : variables_(std::move(other.variables_)), generation_(other.generation_) {
  // Emptied and counted as replaced, so that a notification round still walking `other` stops
  // instead of using elements that are gone.
  other.variables_.clear();
  ++other.generation_;
  // Moving the vector keeps its elements where they are, still bound to the old list's manager;
  // this detaches them, since the new list starts with no owner.
  Rebind();
}

// Takes the contents but not the binding: a manager's list stays with its manager whatever is
// assigned to it. The copied elements may arrive detached, hence the Rebind.
VariableList& VariableList::operator=(const VariableList& other) {
  if (this == &other) return *this;
  variables_ = other.variables_;
  ++generation_;
  Rebind();
  return *this;
}

VariableList& VariableList::operator=(VariableList&& other) noexcept {
  if (this == &other) return *this;
  variables_ = std::move(other.variables_);
  other.variables_.clear();
  // Both counters move on, because both lists lost the contents they had.
  ++other.generation_;
  ++generation_;
  Rebind();
  return *this;
}

void VariableList::Bind(Variables* owner, bool global) {
  // Set field by field because VariableBinding's assignment operator does nothing on purpose;
  // `binding_ = other` would leave the binding as it was. Rebind copies the fields singly for the
  // same reason.
  binding_.owner = owner;
  binding_.global = global;
  Rebind();
}

// Must run after any step that replaces or may relocate elements; a variable left detached would
// still take writes but no longer reach the listeners.
void VariableList::Rebind() {
  for (Variable& variable : variables_) {
    variable.binding_.owner = binding_.owner;
    variable.binding_.global = binding_.global;
  }
}

// The generation stays as it is: appending keeps every position, so a round in progress can go on.
// Pointers to elements may still go stale, as the vector can reallocate.
bool VariableList::Add(Variable variable) {
  if (GetVariable(variable.id)) return false;
  variables_.push_back(std::move(variable));
  Rebind();  // growing may have moved every element, and moves start detached
  return true;
}

// Lists hold a hundred or so entries: a scan is cheap and cannot go stale
// when someone edits an id in place.
Variable* VariableList::GetVariable(int id) {
  // The cast is sound because the list is not const here; the const overload does the search.
  return const_cast<Variable*>(std::as_const(*this).GetVariable(id));
}

const Variable* VariableList::GetVariable(int id) const {
  const auto it = std::find_if(variables_.begin(), variables_.end(), [id](const Variable& v) { return v.id == id; });
  return it == variables_.end() ? nullptr : &*it;
}

Variable* VariableList::GetAtPosition(int position) {
  return const_cast<Variable*>(std::as_const(*this).GetAtPosition(position));
}

const Variable* VariableList::GetAtPosition(int position) const {
  // The range is checked on the signed value, before the cast to size_t would turn -1 into a huge
  // index.
  if (position < 0 || position >= Size()) return nullptr;
  return &variables_[size_t(position)];
}

Variable* VariableList::GetVariableByLabel(std::string_view label) {
  return const_cast<Variable*>(std::as_const(*this).GetVariableByLabel(label));
}

// Labels need not be unique, unlike ids, so the earliest match in list order wins. The match is
// exact, and no error is logged when there is none.
const Variable* VariableList::GetVariableByLabel(std::string_view label) const {
  const auto it =
      std::find_if(variables_.begin(), variables_.end(), [label](const Variable& v) { return v.label == label; });
  return it == variables_.end() ? nullptr : &*it;
}

}  // namespace framework

namespace framework {
namespace {

// One entry of a variables file, read as a record; the value is read once the type is known.
struct VariableEntry {
  // Optional so that ReadVariable can tell a missing id from an id of 0, which is valid.
  std::optional<int> id;
  std::string label;
  std::optional<std::string> type;
  std::optional<json> value;
  std::optional<std::vector<std::string>> translations;
};

}  // namespace
}  // namespace framework

VQ_RECORD(framework::VariableEntry);
// These keys are the file format. ToJson writes the same names, so a key renamed here must be
// renamed there too.
VQ_RECORD_FIELDS(framework::VariableEntry) {
  using E = framework::VariableEntry;
  r.Field("id", &E::id).Field("label", &E::label).Field("type", &E::type);
  r.Field("value", &E::value).Field("translations", &E::translations);
}

namespace framework {
namespace {

// The entry's value by its type, into `variable`; false (with the problem recorded) when it does not fit.
bool ReadValue(const json& value, Variable& variable, const engine::ReadContext& at) {
  // The variable is detached: its setters notify no one.
  switch (variable.type) {
    case VariableType::Boolean: {
      bool v = false;
      // The codec checks the JSON first and records the problem at `at`; the setter runs only on a
      // value that was read, and matches the variable's type.
      return engine::Codec<bool>::Read(value, v, at) && variable.SetBooleanValue(v);
    }
    case VariableType::Integer: {
      int v = 0;
      return engine::Codec<int>::Read(value, v, at) && variable.SetIntegerValue(v);
    }
    case VariableType::Float: {
      float v = 0.f;
      return engine::ReadFloat(value, v, at) && variable.SetFloatValue(v);
    }
    case VariableType::Text: {
      std::string v;
      return engine::Codec<std::string>::Read(value, v, at) && variable.SetTextValue(v);
    }
  }
  return false;
}

// One entry as a variable; false (with the problems recorded) when it is bad.
bool ReadVariable(const json& source, const VariableList& earlier, Variable& variable, const engine::ReadContext& at) {
  VariableEntry entry;
  // Checks go from the entry's shape to id, type, value and translations, and the first to fail
  // ends the read. `variable` may be partly filled after a false return, so the caller must drop
  // it.
  if (!engine::Codec<VariableEntry>::Read(source, entry, at)) return false;
  if (!entry.id) return at.At("id").Fail("missing"), false;
  if (*entry.id < 0) return at.At("id").Fail(fmt::format("expected a whole number 0 or more, got {}", *entry.id)), false;
  if (earlier.GetVariable(*entry.id)) {
    // The list index is also the entry index in the file, since loading stops at the first bad
    // entry and none is skipped.
    const auto first = std::find_if(earlier.begin(), earlier.end(), [&](const Variable& v) { return v.id == *entry.id; });
    return at.At("id").Fail(fmt::format("duplicate id {} (also entry {})", *entry.id, first - earlier.begin())), false;
  }
  if (!entry.type) return at.At("type").Fail("missing (expected bool, int, float or text)"), false;
  const std::optional<VariableType> type = ParseType(*entry.type);
  if (!type) return at.At("type").Fail(fmt::format("unknown type \"{}\" (expected bool, int, float or text)", *entry.type)), false;
  variable.id = *entry.id;
  variable.label = entry.label;
  // Must be set before ReadValue, which picks the reader and setter by this type.
  variable.type = *type;
  // An entry without a value is valid and keeps the default: false, 0 or empty text.
  if (entry.value && !ReadValue(*entry.value, variable, at.At("value"))) return false;
  if (entry.translations) {
    if (variable.type != VariableType::Text) return at.At("translations").Fail("only text variables have translations"), false;
    // The same cap as in SetTextValue, so a loaded variable never has a slot that a write could
    // not address.
    if (entry.translations->size() > size_t(Variable::kMaxLanguages))
      return at.At("translations").Fail(fmt::format("more than {} translations", Variable::kMaxLanguages)), false;
    variable.translations = std::move(*entry.translations);
  }
  return true;
}

}  // namespace

VariableList VariableList::FromJson(const json& source, const engine::ReadContext& at) {
  if (!source.is_array()) return at.Fail("expected an array of variables, got " + engine::JsonTypeName(source)), VariableList{};
  VariableList list;
  for (size_t i = 0; i < source.size(); ++i) {
    Variable variable;
    // One bad entry discards the whole list, including the good entries before it.
    if (!ReadVariable(source[i], list, variable, at.At(i))) return VariableList{};
    // Pushed without Add, because ReadVariable has already refused duplicate ids.
    list.variables_.push_back(std::move(variable));
  }
  list.Rebind();
  return list;
}

// Reads the stored fields directly, so no conversion takes place. An empty label or translation
// list is left out, and FromJson gives the same defaults back.
json VariableList::ToJson() const {
  json out = json::array();
  for (const Variable& v : variables_) {
    json entry = {{"id", v.id}, {"type", VariableTypeName(v.type)}};
    if (!v.label.empty()) entry["label"] = v.label;
    switch (v.type) {
      case VariableType::Boolean: entry["value"] = v.booleanValue_; break;
      case VariableType::Integer: entry["value"] = v.integerValue_; break;
      case VariableType::Float: entry["value"] = v.floatValue_; break;
      case VariableType::Text:
        entry["value"] = v.textValue_;
        if (!v.translations.empty()) entry["translations"] = v.translations;
        break;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// Keys are the ids as text, since JSON object keys must be strings. Labels, types and translations
// are left out, so FromJson cannot read this shape.
json VariableList::ValuesJson() const {
  json out = json::object();
  for (const Variable& v : variables_) {
    json& slot = out[std::to_string(v.id)];
    switch (v.type) {
      case VariableType::Boolean: slot = v.booleanValue_; break;
      case VariableType::Integer: slot = v.integerValue_; break;
      case VariableType::Float: slot = v.floatValue_; break;
      case VariableType::Text: slot = v.textValue_; break;
    }
  }
  return out;
}

// --------------------------------------------------------------- Variables

Variables::Variables() {
  // Bound once for the manager's whole life: later assignments to the lists keep this binding.
  globals_.Bind(this, true);
  locals_.Bind(this, false);
}

// The delegated constructor binds first; the move assignment then hands that binding to the new
// elements.
Variables::Variables(VariableList globals) : Variables() { globals_ = std::move(globals); }

Variables::~Variables() {
  // Leaves no dangling pointer in the slot, and does not touch it when another manager has been
  // installed since.
  if (CurrentSlot() == this) CurrentSlot() = nullptr;
}

// With nothing installed, gives one built-in manager that lives until the program ends, so the
// reference is valid in either case.
Variables& Variables::Current() {
  static Variables builtIn;
  Variables* current = CurrentSlot();
  return current ? *current : builtIn;
}

// The caller keeps ownership. Null goes back to the built-in manager.
void Variables::SetCurrent(Variables* variables) { CurrentSlot() = variables; }

// The element-wise writes here bypass the setters, so no listener runs; the generation moves on,
// which ends a round still in progress on this list.
void Variables::SetGlobals(VariableList list) { globals_ = std::move(list); }
void Variables::SetLocals(VariableList list) { locals_ = std::move(list); }

void Variables::Reset() {
  globals_ = VariableList{};
  locals_ = VariableList{};
  // Only marked at first, because Reset may be called from a listener while Notify walks the
  // vector. The outermost Notify then removes them.
  for (const auto& subscription : subscriptions_) subscription->active = false;
  if (notifyDepth_ == 0) DropInactive();
}

Variable* Variables::Global(int id) { return FindById(globals_, true, id); }
Variable* Variables::Local(int id) { return FindById(locals_, false, id); }
Variable* Variables::GlobalAtPosition(int position) { return FindAtPosition(globals_, true, position); }
Variable* Variables::LocalAtPosition(int position) { return FindAtPosition(locals_, false, position); }

// By id.
bool Variables::GetGlobalBool(int id) const {
  const Variable* v = FindById(globals_, true, id);
  // A missing variable and a stored false look the same to the caller; only the log tells them
  // apart.
  return v && v->BooleanValue();
}
int Variables::GetGlobalInt(int id) const {
  const Variable* v = FindById(globals_, true, id);
  return v ? v->IntegerValue() : 0;
}
float Variables::GetGlobalFloat(int id) const {
  const Variable* v = FindById(globals_, true, id);
  return v ? v->FloatValue() : 0.0f;
}
std::string Variables::GetGlobalText(int id, int language) const {
  const Variable* v = FindById(globals_, true, id);
  return v ? v->TextValue(language) : std::string();
}
bool Variables::SetGlobalBool(int id, bool value) {
  Variable* v = FindById(globals_, true, id);
  // False means missing or refused; writing the value already held still gives true.
  return v && v->SetBooleanValue(value);
}
bool Variables::SetGlobalInt(int id, int value) {
  Variable* v = FindById(globals_, true, id);
  return v && v->SetIntegerValue(value);
}
bool Variables::SetGlobalFloat(int id, float value) {
  Variable* v = FindById(globals_, true, id);
  return v && v->SetFloatValue(value);
}
bool Variables::SetGlobalText(int id, std::string_view text, int language) {
  Variable* v = FindById(globals_, true, id);
  return v && v->SetTextValue(text, language);
}

bool Variables::GetLocalBool(int id) const {
  const Variable* v = FindById(locals_, false, id);
  return v && v->BooleanValue();
}
int Variables::GetLocalInt(int id) const {
  const Variable* v = FindById(locals_, false, id);
  return v ? v->IntegerValue() : 0;
}
float Variables::GetLocalFloat(int id) const {
  const Variable* v = FindById(locals_, false, id);
  return v ? v->FloatValue() : 0.0f;
}
std::string Variables::GetLocalText(int id, int language) const {
  const Variable* v = FindById(locals_, false, id);
  return v ? v->TextValue(language) : std::string();
}
bool Variables::SetLocalBool(int id, bool value) {
  Variable* v = FindById(locals_, false, id);
  return v && v->SetBooleanValue(value);
}
bool Variables::SetLocalInt(int id, int value) {
  Variable* v = FindById(locals_, false, id);
  return v && v->SetIntegerValue(value);
}
bool Variables::SetLocalFloat(int id, float value) {
  Variable* v = FindById(locals_, false, id);
  return v && v->SetFloatValue(value);
}
bool Variables::SetLocalText(int id, std::string_view text, int language) {
  Variable* v = FindById(locals_, false, id);
  return v && v->SetTextValue(text, language);
}

// By position.
bool Variables::GetGlobalBoolAtPosition(int position) const {
  // The position is an index, not an id: in a list with ids 30 and 36, position 1 is the variable
  // with id 36.
  const Variable* v = FindAtPosition(globals_, true, position);
  return v && v->BooleanValue();
}
int Variables::GetGlobalIntAtPosition(int position) const {
  const Variable* v = FindAtPosition(globals_, true, position);
  return v ? v->IntegerValue() : 0;
}
float Variables::GetGlobalFloatAtPosition(int position) const {
  const Variable* v = FindAtPosition(globals_, true, position);
  return v ? v->FloatValue() : 0.0f;
}
std::string Variables::GetGlobalTextAtPosition(int position, int language) const {
  const Variable* v = FindAtPosition(globals_, true, position);
  return v ? v->TextValue(language) : std::string();
}
bool Variables::SetGlobalBoolAtPosition(int position, bool value) {
  Variable* v = FindAtPosition(globals_, true, position);
  return v && v->SetBooleanValue(value);
}
bool Variables::SetGlobalIntAtPosition(int position, int value) {
  Variable* v = FindAtPosition(globals_, true, position);
  return v && v->SetIntegerValue(value);
}
bool Variables::SetGlobalFloatAtPosition(int position, float value) {
  Variable* v = FindAtPosition(globals_, true, position);
  return v && v->SetFloatValue(value);
}
bool Variables::SetGlobalTextAtPosition(int position, std::string_view text, int language) {
  Variable* v = FindAtPosition(globals_, true, position);
  return v && v->SetTextValue(text, language);
}

bool Variables::GetLocalBoolAtPosition(int position) const {
  const Variable* v = FindAtPosition(locals_, false, position);
  return v && v->BooleanValue();
}
int Variables::GetLocalIntAtPosition(int position) const {
  const Variable* v = FindAtPosition(locals_, false, position);
  return v ? v->IntegerValue() : 0;
}
float Variables::GetLocalFloatAtPosition(int position) const {
  const Variable* v = FindAtPosition(locals_, false, position);
  return v ? v->FloatValue() : 0.0f;
}
std::string Variables::GetLocalTextAtPosition(int position, int language) const {
  const Variable* v = FindAtPosition(locals_, false, position);
  return v ? v->TextValue(language) : std::string();
}
bool Variables::SetLocalBoolAtPosition(int position, bool value) {
  Variable* v = FindAtPosition(locals_, false, position);
  return v && v->SetBooleanValue(value);
}
bool Variables::SetLocalIntAtPosition(int position, int value) {
  Variable* v = FindAtPosition(locals_, false, position);
  return v && v->SetIntegerValue(value);
}
bool Variables::SetLocalFloatAtPosition(int position, float value) {
  Variable* v = FindAtPosition(locals_, false, position);
  return v && v->SetFloatValue(value);
}
bool Variables::SetLocalTextAtPosition(int position, std::string_view text, int language) {
  Variable* v = FindAtPosition(locals_, false, position);
  return v && v->SetTextValue(text, language);
}

bool Variables::SetFromText(bool global, int id, std::string_view text) {
  // The lookup logs a missing id, and each refusal logs its own line, so every failure leaves
  // exactly one.
  Variable* variable = FindById(global ? globals_ : locals_, global, id);
  if (!variable) return false;
  switch (variable->type) {
    case VariableType::Boolean: {
      const std::optional<bool> value = ParseBool(Trim(text));
      // Parsing uses the trimmed text, but the error quotes the original so that stray blanks can
      // be seen.
      return value ? variable->SetBooleanValue(*value) : RefuseText(*variable, text, "true, false, 1 or 0");
    }
    case VariableType::Integer: {
      const std::optional<int> value = ParseInt(Trim(text));
      return value ? variable->SetIntegerValue(*value) : RefuseText(*variable, text, "a whole number in int range");
    }
    case VariableType::Float: {
      const std::optional<float> value = ParseFloat(Trim(text));
      return value ? variable->SetFloatValue(*value) : RefuseText(*variable, text, "a finite number");
    }
    // Not trimmed, as blanks may be part of the text. This writes the original language and leaves
    // the translations alone.
    case VariableType::Text: return variable->SetTextValue(text);
  }
  return false;
}

int Variables::Subscribe(Listener listener) {
  // Tokens start at 1 and count up, and Reset does not restart them, so an old token cannot remove
  // a newer listener.
  const int token = nextToken_++;
  subscriptions_.push_back(std::make_unique<Subscription>(Subscription{token, true, std::move(listener)}));
  return token;
}

void Variables::Unsubscribe(int token) {
  const auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                               [token](const auto& s) { return s->token == token; });
  // An unknown or already removed token is ignored, so unsubscribing twice does no harm.
  if (it == subscriptions_.end()) return;
  // While notifying, the loop still walks the vector: only mark it.
  if (notifyDepth_ > 0) {
    (*it)->active = false;
  } else {
    subscriptions_.erase(it);
  }
}

// Call only at notify depth 0: erasing shifts the later entries, and a running loop would skip
// some or read past the end.
void Variables::DropInactive() {
  std::erase_if(subscriptions_, [](const auto& s) { return !s->active; });
}

void Variables::Notify(const Variable& variable, bool global) {
  if (subscriptions_.empty()) return;
  VariableList& list = global ? globals_ : locals_;
  const Variable* first = list.variables_.data();
  const std::less<const Variable*> before;
  // Goes on only for an element of this list's storage, since the position below is computed from
  // its address. std::less is used because plain < on unrelated pointers has no specified result.
  if (list.Empty() || before(&variable, first) || !before(&variable, first + list.variables_.size())) return;
  // Kept as an index because a listener may add a variable, which can reallocate the list and
  // leave `variable` dangling.
  const size_t position = size_t(&variable - first);
  const uint64_t generation = list.generation_;
  // Listeners added during this round wait for the next change.
  const size_t count = subscriptions_.size();
  // Rounds nest: a listener that writes another variable enters Notify again. The depth tells the
  // inner round not to erase entries the outer one still walks.
  ++notifyDepth_;
  for (size_t i = 0; i < count; ++i) {
    // A listener may load a scene: the changed variable is then gone, and so is the news.
    if (list.generation_ != generation || position >= list.variables_.size()) break;
    Subscription& subscription = *subscriptions_[i];
    // The variable is looked up again for each call, so a later listener sees the current value,
    // which an earlier listener may have changed since.
    if (subscription.active) subscription.listener(list.variables_[position], global);
  }
  if (--notifyDepth_ == 0) DropInactive();
}

}  // namespace framework
