#pragma once
// Story variables: the global list of the run and the local list of the
// current scene, addressed either by id or by position in the list (the two
// are never mixed), with typed reads and writes and a notification after a
// write that changes a value. Rules and file format: docs/variables.md.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {
struct ReadContext;
}

namespace engine {
class RunRecord;
}

namespace framework {

class Variables;

enum class VariableType { Boolean, Integer, Float, Text };

// "bool", "int", "float", "text": the names used in files and messages.
const char* VariableTypeName(VariableType type);

// Who to tell when a variable changes. It belongs to the place a variable
// lives in (the manager's lists), never to the value: copies start detached
// and assignment keeps the destination's binding.
struct VariableBinding {
  Variables* owner = nullptr;
  bool global = false;

  VariableBinding() = default;
  VariableBinding(const VariableBinding&) noexcept {}
  VariableBinding& operator=(const VariableBinding&) noexcept { return *this; }
};

struct Variable {
  static constexpr int kMaxLanguages = 256;  // cap on translation slots per text

  Variable() = default;
  Variable(int id, VariableType type, std::string label = {});

  int id = 0;
  std::string label;
  VariableType type = VariableType::Integer;
  // Text variables only: translations[i] is the text for language i + 1
  // (language 0 is the original). An empty entry counts as untranslated.
  std::vector<std::string> translations;

  // Reads convert between bool, int and float; a text variable read as a
  // number or bool gives false/0 and one error line. TextValue of a
  // non-text variable gives its value as text ("true", "7", "0.5").
  bool BooleanValue() const;
  int IntegerValue() const;
  float FloatValue() const;
  std::string TextValue(int language = 0) const;

  // Writes convert between bool, int and float; text into a non-text
  // variable, a number or bool into a text variable, and a non-finite float
  // are refused with one error line. True when the write was accepted; the
  // change notification fires only when the stored value changed.
  bool SetBooleanValue(bool value);
  bool SetIntegerValue(int value);
  bool SetFloatValue(float value);
  bool SetTextValue(std::string_view text, int language = 0);

  // "Global variable 30", "Local variable 2", or "Variable 5" when detached.
  std::string Describe() const;

 private:
  friend class VariableList;
  friend class Variables;
  void Changed();  // tells the bound manager, if any
  // Writes of a story variable go to the run's record (engine::RunRecord)
  // with the value before and after: NoteBefore gives the record (null when
  // none is kept or the variable is detached) and the value before.
  engine::RunRecord* NoteBefore(nlohmann::json& before, int language = 0) const;
  void NoteAfter(engine::RunRecord* record, nlohmann::json before, int language = 0) const;
  nlohmann::json ValueJson(int language = 0) const;

  bool booleanValue_ = false;
  int integerValue_ = 0;
  float floatValue_ = 0.0f;
  std::string textValue_;
  VariableBinding binding_;
};

// An ordered list of variables: position is the 0-based index, ids are unique.
class VariableList {
 public:
  VariableList() = default;
  VariableList(const VariableList& other) = default;
  VariableList(VariableList&& other) noexcept;
  VariableList& operator=(const VariableList& other);
  VariableList& operator=(VariableList&& other) noexcept;

  // Reads an array of {"id", "label"?, "type", "value"?, "translations"?}
  // as records, the way a scene's fields are read. On bad input returns an
  // empty list, the first bad entry's problem recorded at `at`.
  static VariableList FromJson(const nlohmann::json& json, const engine::ReadContext& at);
  nlohmann::json ToJson() const;      // the same array shape FromJson reads
  nlohmann::json ValuesJson() const;  // {"30": 0, "36": "Hello", "90": false}

  // Appends at the end; false (and nothing added) when the id is taken.
  bool Add(Variable variable);

  Variable* GetVariable(int id);  // null when no variable has this id
  const Variable* GetVariable(int id) const;
  Variable* GetAtPosition(int position);  // null when out of range
  const Variable* GetAtPosition(int position) const;
  Variable* GetVariableByLabel(std::string_view label);  // the first with this label
  const Variable* GetVariableByLabel(std::string_view label) const;

  int Size() const { return static_cast<int>(variables_.size()); }
  bool Empty() const { return variables_.empty(); }
  auto begin() { return variables_.begin(); }
  auto end() { return variables_.end(); }
  auto begin() const { return variables_.begin(); }
  auto end() const { return variables_.end(); }

 private:
  friend class Variables;
  void Bind(Variables* owner, bool global);
  void Rebind();

  std::vector<Variable> variables_;
  VariableBinding binding_;
  uint64_t generation_ = 0;  // moves on whenever the contents are replaced
};

// The framework's variables manager. Not copyable or movable: the variables
// in its lists point back at it.
class Variables {
 public:
  using Listener = std::function<void(const Variable& variable, bool global)>;

  Variables();
  explicit Variables(VariableList globals);
  ~Variables();
  Variables(const Variables&) = delete;
  Variables& operator=(const Variables&) = delete;

  // The manager installed on the running engine (the runtime installs its
  // own). Aborts with a message when there is none: nothing stands in.
  static Variables& Current();

  VariableList& globals() { return globals_; }
  const VariableList& globals() const { return globals_; }
  VariableList& locals() { return locals_; }
  const VariableList& locals() const { return locals_; }
  // Replacing a list (game start, scene load) raises no notifications.
  void SetGlobals(VariableList list);
  void SetLocals(VariableList list);
  // Test hook: empties both lists and drops every listener.
  void Reset();

  // Lookups that write "Global variable 30 not found." / "Local variable at
  // position 15 not found." when missing. Pointers are good until the list is
  // replaced; do not keep them across scene loads.
  Variable* Global(int id);
  Variable* Local(int id);
  Variable* GlobalAtPosition(int position);
  Variable* LocalAtPosition(int position);

  // By id. Missing: one error line; reads give false/0/"", writes give false.
  bool GetGlobalBool(int id) const;
  int GetGlobalInt(int id) const;
  float GetGlobalFloat(int id) const;
  std::string GetGlobalText(int id, int language = 0) const;
  bool SetGlobalBool(int id, bool value);
  bool SetGlobalInt(int id, int value);
  bool SetGlobalFloat(int id, float value);
  bool SetGlobalText(int id, std::string_view text, int language = 0);

  bool GetLocalBool(int id) const;
  int GetLocalInt(int id) const;
  float GetLocalFloat(int id) const;
  std::string GetLocalText(int id, int language = 0) const;
  bool SetLocalBool(int id, bool value);
  bool SetLocalInt(int id, int value);
  bool SetLocalFloat(int id, float value);
  bool SetLocalText(int id, std::string_view text, int language = 0);

  // By position in the list, with the same failure rule.
  bool GetGlobalBoolAtPosition(int position) const;
  int GetGlobalIntAtPosition(int position) const;
  float GetGlobalFloatAtPosition(int position) const;
  std::string GetGlobalTextAtPosition(int position, int language = 0) const;
  bool SetGlobalBoolAtPosition(int position, bool value);
  bool SetGlobalIntAtPosition(int position, int value);
  bool SetGlobalFloatAtPosition(int position, float value);
  bool SetGlobalTextAtPosition(int position, std::string_view text, int language = 0);

  bool GetLocalBoolAtPosition(int position) const;
  int GetLocalIntAtPosition(int position) const;
  float GetLocalFloatAtPosition(int position) const;
  std::string GetLocalTextAtPosition(int position, int language = 0) const;
  bool SetLocalBoolAtPosition(int position, bool value);
  bool SetLocalIntAtPosition(int position, int value);
  bool SetLocalFloatAtPosition(int position, float value);
  bool SetLocalTextAtPosition(int position, std::string_view text, int language = 0);

  // Parses `text` for the type of the variable with this id and writes it
  // (the input script's `set global|local ID VALUE`). Bool takes true, false,
  // 1 or 0; int a whole number; float a finite number; text is taken as is.
  // False with one error line when the id is missing or the text does not fit.
  bool SetFromText(bool global, int id, std::string_view text);

  // Called after any write that changes a value, whatever path it took.
  // Listeners may subscribe and unsubscribe (themselves or others) while
  // being notified; a listener removed meanwhile is not called again, one
  // added meanwhile is first called for the next change.
  int Subscribe(Listener listener);
  void Unsubscribe(int token);

 private:
  friend struct Variable;
  struct Subscription {
    int token = 0;
    bool active = true;
    Listener listener;
  };

  void Notify(const Variable& variable, bool global);
  void DropInactive();

  VariableList globals_;
  VariableList locals_;
  // Held by pointer so that a listener running while others subscribe stays put.
  std::vector<std::unique_ptr<Subscription>> subscriptions_;
  int nextToken_ = 1;
  int notifyDepth_ = 0;
};

}  // namespace framework
