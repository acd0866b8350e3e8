/*
 * Keeps each save slot as one checked JSON file and brings it back in two stages. Save goes
 * through Capture, which gathers variables, object flags and the player into JSON, then writes the
 * file and its screenshot. Load restores nothing itself: it parks the checked file in pending_ and
 * asks for a scene change. OnSceneStarting then merges the saved variables, and OnSceneLoaded
 * applies the object flags and player and clears pending_. Both handlers ignore scenes other than
 * the saved one, so a loading scene in between passes untouched. Listing, finding, loading and the
 * check before overwriting share Read, so they agree on what counts as a save.
 */
#include "platform/framework/save_system.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/file_read.h"
#include "platform/engine/core/files.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/render/png.h"
#include "platform/engine/render/renderer.h"
#include "platform/framework/characters.h"
#include "platform/framework/constant_id.h"
#include "platform/framework/scene_changer.h"
#include "platform/framework/variables.h"

namespace framework {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using engine::Log;

namespace {

// The id of a save file name, or -1 when the name is not one ("Vellquarin_<id>.save", no leading zeros).
// With the screenshot extension: the same for screenshot names.
int IdOfFileName(std::string_view name, std::string_view ext = SaveStore::kSaveExtension) {
  const std::string_view prefix = SaveStore::kFilePrefix;
  // The <= leaves at least one character between prefix and extension, so "Vellquarin_.save" is
  // refused and the subtraction for substr cannot wrap around.
  if (name.size() <= prefix.size() + ext.size() || !name.starts_with(prefix) || !name.ends_with(ext)) return -1;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - ext.size());
  // "7" passes and "07" does not, so the two cannot both stand for slot 7. A lone "0" has to pass,
  // being the autosave.
  if (digits.size() > 1 && digits.front() == '0') return -1;
  int id = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // from_chars stops at the first character it cannot use: "12a" parses as 12 but leaves `end`
  // before the "a". "99999999999" overflows int and sets ec, and "-3" parses in full but is below
  // 0.
  if (ec != std::errc() || end != digits.data() + digits.size() || id < 0) return -1;
  return id;
}

Json WriteVector(const engine::Vector3& v) { return Json::array({v.x, v.y, v.z}); }

// Three finite numbers; false (with the problem recorded) otherwise.
bool CheckVector(const Json& j, const engine::ReadContext& at) {
  // Only the verdict matters here, so the values land in a scratch array; OnSceneLoaded reads them
  // again when it needs them.
  std::array<float, 3> v{};
  if (!engine::Codec<std::array<float, 3>>::Read(j, v, at)) return false;
  if (std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); })) return true;
  at.Fail("expected three finite numbers");
  return false;
}

// Whether a save's contents are fine, the first problem recorded at `c`; `id` is the slot its file name gives.
bool Check(const Json& j, int id, const engine::ReadContext& c) {
  // The comma operator records the problem and then yields false, so a check can report and leave
  // in one return statement.
  const auto fail = [](const engine::ReadContext& at, const std::string& what) { return at.Fail(what), false; };
  if (!j.is_object()) return fail(c, "expected an object");
  // `j` is const, and operator[] on a const object with a missing key is undefined behaviour, so
  // every lookup in this function comes after a contains test.
  if (!j.contains("version") || j["version"] != SaveStore::kFormatVersion) return fail(c.At("version"), "expected 1");
  // Compared as int64_t because a narrowing read could match by accident: 4294967299 cut to 32
  // bits is 3. The test also ties contents to file name, so slot 3's file copied to
  // Vellquarin_5.save is refused.
  if (!j.contains("id") || !j["id"].is_number_integer() || j["id"].get<int64_t>() != id)
    return fail(c.At("id"), fmt::format("expected {} (the file name's id)", id));
  std::string text;
  if (!j.contains("label")) return fail(c.At("label"), "missing");
  if (!engine::Codec<std::string>::Read(j["label"], text, c.At("label"))) return false;
  if (!j.contains("scene") || !j["scene"].is_string() || j["scene"].get<std::string>().empty())
    return fail(c.At("scene"), "expected a scene name");
  for (const char* list : {"globals", "locals"}) {
    if (!j.contains(list)) return fail(c.At(list), "missing");
    // The parsed list is thrown away; a grown diagnostics count is how a bad entry shows.
    // OnSceneStarting parses the same JSON again later.
    const size_t before = c.diagnostics->size();
    VariableList::FromJson(j[list], c.At(list));
    if (c.diagnostics->size() != before) return false;
  }
  if (!j.contains("objects") || !j["objects"].is_object()) return fail(c.At("objects"), "expected an object");
  for (const auto& [key, value] : j["objects"].items()) {
    int constantID = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), constantID);
    // The entire key must be a non-zero int; negative ids such as "-12" are accepted.
    // OnSceneLoaded relies on this when it passes the keys to std::stoi, which throws on text that
    // is not a number or does not fit. 0 is refused because Capture treats it as having no id.
    if (ec != std::errc() || end != key.data() + key.size() || constantID == 0)
      return fail(c.At("objects").At(key), "expected a constant id");
    if (!value.is_object() || !value.contains("active") || !value["active"].is_boolean())
      return fail(c.At("objects").At(key), "expected {\"active\": true or false}");
  }
  // The player part is optional, since Capture leaves it out when there is no player character.
  // Once present it needs both vectors.
  if (j.contains("player")) {
    const Json& p = j["player"];
    if (!p.is_object() || !p.contains("position")) return fail(c.At("player").At("position"), "expected three finite numbers");
    if (!CheckVector(p["position"], c.At("player").At("position"))) return false;
    if (!p.contains("look")) return fail(c.At("player").At("look"), "expected three finite numbers");
    if (!CheckVector(p["look"], c.At("player").At("look"))) return false;
  }
  return true;
}

// Copies the saved values into `list` where the id and the type still match; the number that did not.
int MergeValues(VariableList& list, const VariableList& saved) {
  // Walks the saved list rather than the game's, so a variable the save does not know keeps its
  // present value. If id 7 was saved as Integer and is now Text, it is counted as skipped and left
  // alone.
  int skipped = 0;
  for (const Variable& s : saved) {
    Variable* v = list.GetVariable(s.id);
    if (!v || v->type != s.type) {
      ++skipped;
      continue;
    }
    // The types are known to be equal here, so the getter chosen by s.type always pairs with a
    // setter that fits `v`, which is changed in place inside `list`.
    switch (s.type) {
      case VariableType::Boolean: v->SetBooleanValue(s.BooleanValue()); break;
      case VariableType::Integer: v->SetIntegerValue(s.IntegerValue()); break;
      case VariableType::Float: v->SetFloatValue(s.FloatValue()); break;
      case VariableType::Text: v->SetTextValue(s.TextValue(0), 0); break;
    }
  }
  return skipped;
}


}  // namespace

SaveStore::SaveStore(engine::Engine& engine) : engine_(engine) {
  // Through the scene changer (and its loading scene), reloading even the scene shown now.
  changeScene = [this](const std::string& scene) {
    // The false keeps the saveRoomData hook from running for the scene being left. The true
    // matters when the save was made in the scene now shown: without it ChangeScene would return
    // false and Load would report a failure.
    return engine_.Service<SceneChanger>().ChangeScene(scene, false, true);
  };
  // Both callbacks capture `this`, so the tokens are kept for the destructor to unsubscribe;
  // otherwise the engine could call into a destroyed store.
  startingToken_ = engine_.sceneStarting.Subscribe([this](const std::string& s) { OnSceneStarting(s); });
  loadedToken_ = engine_.sceneLoaded.Subscribe([this](const std::string& s) { OnSceneLoaded(s); });
}

SaveStore::~SaveStore() {
  engine_.sceneStarting.Unsubscribe(startingToken_);
  engine_.sceneLoaded.Unsubscribe(loadedToken_);
}

SaveStore& SaveStore::Current() { return engine::Engine::Current().Service<SaveStore>(); }

void SaveStore::SetDirectory(const fs::path& dataDirectory) {
  // An empty data directory must stay an empty path, because the other methods test
  // folder_.empty() to see that there is nowhere to save. Joining it with kFolder would give the
  // relative path "saves".
  folder_ = dataDirectory.empty() ? fs::path() : dataDirectory / kFolder;
  reported_.clear();
  // Temporaries of writes that were cut short are never read; they go before anything else.
  if (!folder_.empty())
    engine::RemoveLeftoverTemporaries(folder_, [](std::string_view target) {
      // Limits the clean-up to targets named like this store's own saves or screenshots.
      return IdOfFileName(target) >= 0 || IdOfFileName(target, kScreenshotExtension) >= 0;
    });
}

std::string SaveStore::FileNameFor(int id) { return fmt::format("{}{}{}", kFilePrefix, id, kSaveExtension); }

std::string SaveStore::ScreenshotNameFor(int id) { return fmt::format("{}{}{}", kFilePrefix, id, kScreenshotExtension); }

// ------------------------------------------------------------------ reading

void SaveStore::Report(const fs::path& file, const engine::Diagnostic& problem) const {
  std::error_code ec;
  const auto written = fs::last_write_time(file, ec);
  // A file is reported again only once its write time differs from the one noted. If the time
  // cannot be read, last_write_time returns its minimum value, so repeated failures also compare
  // equal and are logged once.
  const auto it = reported_.find(file.string());
  if (it != reported_.end() && it->second == written) return;  // said already; the file has not changed
  reported_[file.string()] = written;
  Log::Error(fmt::format("Saves: {}; the save is skipped.", problem.Text()));
}

// Although const, this updates the mutable reported_ and can rename an oversized file on disk, so
// even HasSave or SaveFiles may do so.
std::optional<SaveStore::Loaded> SaveStore::Read(int id, const fs::path& file) const {
  std::error_code ec;
  // An absent file is an ordinary empty slot and returns without a log line; the failures further
  // down are reported.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::string text;
  engine::Diagnostics problems;
  if (const engine::ReadProblem problem = engine::ReadRegularFile(file, engine::kMaxSaveBytes, text)) {
    problems.Error(file.string(), {}, problem.text);
    Report(file, problems.front());
    // Too large to be one of ours: moved aside now, so it is not opened again on every look at the slots.
    if (problem.kind == engine::ReadProblem::Kind::TooLarge) KeepAside(file);
    return std::nullopt;
  }
  std::optional<Json> data = engine::ParseJson(text, file.string(), problems);
  // Check's result is not used, since the test on `problems` below decides for parsing and
  // checking together.
  if (data) Check(*data, id, engine::ReadContext(file.string(), problems));
  if (!problems.empty()) {
    Report(file, problems.front());
    return std::nullopt;
  }
  // Forgets an earlier report now that the file reads well, so if it breaks again that is logged
  // anew.
  reported_.erase(file.string());
  Loaded loaded;
  loaded.record.id = id;
  loaded.record.label = (*data)["label"].get<std::string>();
  loaded.record.scene = (*data)["scene"].get<std::string>();
  loaded.record.fileName = FileNameFor(id);
  loaded.record.path = file;
  const fs::path shot = folder_ / ScreenshotNameFor(id);
  if (fs::is_regular_file(shot, ec)) loaded.record.screenshotPath = shot;
  // Has to follow the copies of label and scene above, as the move empties *data.
  loaded.data = std::move(*data);
  return loaded;
}

std::optional<SaveRecord> SaveStore::Find(int id) const {
  if (id < 0 || folder_.empty()) return std::nullopt;
  std::optional<Loaded> loaded = Read(id, folder_ / FileNameFor(id));
  if (!loaded) return std::nullopt;
  return std::move(loaded->record);
}

// Reads and checks the whole file, so a slot holding a damaged save answers false although the
// file exists.
bool SaveStore::HasSave(int id) const { return Find(id).has_value(); }

std::vector<SaveRecord> SaveStore::SaveFiles() const {
  // Directory order is unspecified and sorting by name would put 10 before 2; the map's int keys
  // give 2 before 10.
  std::map<int, SaveRecord> found;
  std::error_code ec;
  if (folder_.empty() || !fs::is_directory(folder_, ec)) return {};
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
    const int id = IdOfFileName(entry.path().filename().string());
    if (id < 0) continue;  // not a save (temporary files, screenshots, kept-aside files)
    if (std::optional<Loaded> loaded = Read(id, entry.path())) found.emplace(id, std::move(loaded->record));
  }
  std::vector<SaveRecord> out;
  for (auto& [id, record] : found) out.push_back(std::move(record));
  return out;
}

int SaveStore::SaveCount(bool includeAutosave) const {
  int n = 0;
  // Goes through SaveFiles, so each call reads every save. With readable slots 0, 2 and 5 the
  // result is 3, or 2 without the autosave.
  for (const SaveRecord& r : SaveFiles())
    if (includeAutosave || !r.isAutosave()) ++n;
  return n;
}

// ------------------------------------------------------------------ writing

Json SaveStore::Capture(int id, std::string_view label) const {
  const Variables& variables = Variables::Current();
  Json objects = Json::object();
  engine_.ForEachObject([&](engine::SceneObject& o) {
    const ConstantID* c = o.GetComponent<ConstantID>();
    // Objects without a usable id are left out, because OnSceneLoaded would have no way to find
    // them again.
    if (!c || c->constantID == 0) return;
    const std::string key = std::to_string(c->constantID);
    if (!objects.contains(key)) objects[key] = {{"active", o.activeSelf()}};  // the first one carries the id
  });
  // Must stay in step with Check, which refuses a file lacking version, id, label, scene, globals,
  // locals or objects. Neither Check nor the load handlers look at frame or gameTime.
  Json j = {{"version", kFormatVersion},
            {"id", id},
            {"label", std::string(label)},
            {"scene", engine_.ActiveSceneName()},
            {"frame", engine_.frameCount()},
            {"gameTime", engine_.gameTime()},
            {"globals", variables.globals().ToJson()},
            {"locals", variables.locals().ToJson()},
            {"objects", std::move(objects)}};
  if (const Character* player = Character::Player())
    j["player"] = {{"position", WriteVector(player->transform().position())},
                   {"look", WriteVector(player->lookDirection())}};
  return j;
}

bool SaveStore::WriteScreenshot(int id) const {
  // The frame as it stands when the save runs (the save screens close first
  // and save a frame later), scaled to the slot picture's size.
  const std::string png = engine::render::EncodePng(engine::render::Snapshot(engine_, kScreenshotWidth, kScreenshotHeight));
  // An empty encoding counts as a failure before anything is written, so it never replaces an
  // existing picture with an empty file.
  if (png.empty()) return false;
  return engine::WriteFileAtomically(folder_ / ScreenshotNameFor(id), png);
}

void SaveStore::KeepAside(const fs::path& file) const {
  std::error_code ec;
  // Takes the first free number: with .corrupt-1 and .corrupt-2 present the file becomes
  // .corrupt-3. Such names no longer end in ".save", so IdOfFileName refuses them and the slot
  // counts as empty.
  for (int n = 1; n < 1000; ++n) {
    const fs::path aside = file.string() + ".corrupt-" + std::to_string(n);
    if (fs::exists(aside, ec)) continue;
    fs::rename(file, aside, ec);
    if (!ec) Log::Info(fmt::format("Saves: the unreadable {} is kept as {}.", file.filename().string(),
                                   aside.filename().string()));
    return;
  }
}

bool SaveStore::Save(int id, std::string_view label) {
  if (id < 0) {
    Log::Error(fmt::format("Saves: save id {} is not valid (ids are 0 or more); nothing saved.", id));
    return false;
  }
  if (folder_.empty()) {
    Log::Error("Saves: there is no data directory; nothing saved.");
    return false;
  }
  const fs::path file = folder_ / FileNameFor(id);
  std::error_code ec;
  // An unreadable save in this slot is moved aside, not written over.
  if (fs::exists(file, ec) && !Read(id, file)) KeepAside(file);
  // A label or text value with invalid UTF-8 would make dump throw; the replace handler writes the
  // Unicode replacement character instead. The whole text is built in memory before the file is
  // touched.
  const std::string bytes = Capture(id, label).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  if (std::string problem; !engine::WriteFileAtomically(file, bytes, &problem)) {
    Log::Error(fmt::format("Saves: could not write {} ({}); the previous save of slot {} is unchanged.", file.string(),
                           problem, id));
    return false;
  }
  // A missing picture does not undo the save: the game state is already on disk, so this is logged
  // and the result is still true.
  if (!WriteScreenshot(id))
    Log::Error(fmt::format("Saves: could not write the screenshot of slot {}.", id));
  reported_.erase(file.string());
  Log::Info(fmt::format("Saves: saved slot {} ({}).", id, FileNameFor(id)));
  return true;
}

// ------------------------------------------------------------------ loading

bool SaveStore::Load(int id) {
  if (id < 0 || folder_.empty()) {
    Log::Error(fmt::format("Saves: there is no save {} to load.", id));
    return false;
  }
  std::optional<Loaded> loaded = Read(id, folder_ / FileNameFor(id));
  if (!loaded) {
    Log::Error(fmt::format("Saves: there is no readable save {} to load.", id));
    return false;
  }
  const std::string scene = loaded->record.scene;
  // Checked before pending_ is set or a scene change requested, so a save from a scene the game
  // lacks leaves the running game as it was.
  if (!engine_.HasScene(scene)) {
    Log::Error(fmt::format("Saves: save {} was made in scene '{}', which the game does not have; not loaded.", id, scene));
    return false;
  }
  // Set before changeScene is called, because the scene handlers find the save only through
  // pending_. If the change is refused it is cleared again; otherwise IsLoading would stay true
  // and a later ordinary visit to that scene would be overwritten with saved values. `scene` is a
  // copy, as `loaded` is moved from here.
  pending_ = std::move(loaded);
  if (!changeScene || !changeScene(scene)) {
    pending_.reset();
    Log::Error(fmt::format("Saves: could not change to scene '{}' to load save {}.", scene, id));
    return false;
  }
  return true;
}

void SaveStore::OnSceneStarting(const std::string& scene) {
  if (!pending_ || pending_->record.scene != scene) return;
  // After the runtime has set the scene's fresh locals: the saved values go over them.
  Variables& variables = Variables::Current();
  const Json& data = pending_->data;
  // Merges into copies and hands back whole lists, so entries that did not match survive with the
  // game's values. pending_ stays set, since OnSceneLoaded still needs the objects and the player.
  VariableList globals = variables.globals();
  VariableList locals = variables.locals();
  engine::Diagnostics checkedOnRead;  // the file was checked when it was read
  const engine::ReadContext c(pending_->record.path.string(), checkedOnRead);
  const int skipped = MergeValues(globals, VariableList::FromJson(data["globals"], c.At("globals"))) +
                      MergeValues(locals, VariableList::FromJson(data["locals"], c.At("locals")));
  variables.SetGlobals(std::move(globals));
  variables.SetLocals(std::move(locals));
  if (skipped > 0)
    Log::Info(fmt::format("Saves: {} saved variables of slot {} no longer fit the game and were left as they are.",
                          skipped, pending_->record.id));
}

void SaveStore::OnSceneLoaded(const std::string& scene) {
  if (!pending_ || pending_->record.scene != scene) return;
  // Taken out and cleared before anything is restored, so IsLoading is already false and a new
  // Load started by the steps below would not have its own pending_ wiped.
  const Loaded loaded = std::move(*pending_);
  pending_.reset();
  // A saved id with no object in the scene is passed over, so a save still loads after objects
  // were removed.
  for (const auto& [key, value] : loaded.data["objects"].items())
    if (engine::SceneObject* o = ConstantID::FindObject(std::stoi(key))) o->SetActive(value["active"].get<bool>());
  // Needs a player on both sides: without one in the save, the character stays where the scene put
  // it; without one in the scene, the saved place is ignored.
  if (loaded.data.contains("player"))
    if (Character* player = Character::Player()) {
      engine::Vector3 position{0.f}, look{0.f};
      engine::Diagnostics checkedOnRead;  // the file was checked when it was read
      const engine::ReadContext c(loaded.record.path.string(), checkedOnRead, "/player");
      engine::Codec<engine::Vector3>::Read(loaded.data["player"]["position"], position, c.At("position"));
      engine::Codec<engine::Vector3>::Read(loaded.data["player"]["look"], look, c.At("look"));
      player->transform().SetPosition(position);
      player->SetLookDirection(look);
    }
  Log::Info(fmt::format("Saves: loaded slot {} ({}).", loaded.record.id, loaded.record.fileName));
}

}  // namespace framework
