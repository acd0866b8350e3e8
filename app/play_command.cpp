#include "app/play_command.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/render_command.h"
#include "app/report.h"
#include "app/report_events.h"
#include "app/runner.h"
#include "platform/engine/audio/mixer.h"
#include "platform/engine/core/device_clock.h"
#include "platform/engine/core/files.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/platform_io/window.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/render/png.h"
#include "platform/engine/render/renderer.h"
#include "platform/framework/runtime.h"
#include "platform/input/script_recorder.h"

namespace app {
namespace play_window {

// Game steps run for one shown frame at most; a slower machine drops the
// rest of the backlog rather than falling ever further behind.
constexpr int kMaxStepsPerShow = 4;
// The sound queued ahead of the device, in seconds: enough to ride out a slow frame.
constexpr double kAudioAhead = 0.05;
// The largest frame drawn; the window scales it to its size.
constexpr int kMaxDrawWidth = 1280, kMaxDrawHeight = 720;

struct PlayArgs {
  RunOptions run;      // as a headless run reads and checks them
  std::string inject;  // a script whose device lines go through the window's events
  std::string record;  // where the session is written as an input script
};

PlayArgs args;
CLI::App* command = nullptr;

int Fail(const engine::Diagnostics& problems) {
  for (const auto& d : problems) std::cerr << "error: " << d.Text() << "\n";
  return kBadInput;
}
int Fail(std::string error) {
  engine::Diagnostics problems;
  problems.Error(std::move(error));
  return Fail(problems);
}

engine::platform_io::WindowSettings FromScreen() {
  engine::platform_io::WindowSettings s;
  s.width = engine::Screen::width();
  s.height = engine::Screen::height();
  s.fullScreen = engine::Screen::fullScreen();
  s.vSyncCount = engine::Screen::vSyncCount();
  return s;
}

// The frame's drawing size: the screen's shape, no larger than the window nor kMaxDraw.
void DrawSize(const engine::platform_io::Window& window, int& width, int& height) {
  int ww = 0, wh = 0;
  window.DrawableSize(ww, wh);
  const double sw = std::max(1, engine::Screen::width()), sh = std::max(1, engine::Screen::height());
  const double scale = std::min({double(std::max(ww, 1)) / sw, double(std::max(wh, 1)) / sh,
                                 double(kMaxDrawWidth) / sw, double(kMaxDrawHeight) / sh});
  width = std::max(1, int(sw * scale + 0.5));
  height = std::max(1, int(sh * scale + 0.5));
}

// Player input from the window, into the devices the input system samples.
// A button that goes down and up between two frames stays down for one frame.
class DeviceGlue {
 public:
  DeviceGlue(input::Devices& devices, input::ScriptRecorder* recorder) : devices_(devices), recorder_(recorder) {}

  // False when the window asked to close.
  bool Apply(const std::vector<engine::platform_io::DeviceEvent>& events) {
    using Kind = engine::platform_io::DeviceEvent::Kind;
    bool open = true;
    for (const auto& e : events) {
      switch (e.kind) {
        case Kind::Quit: open = false; break;
        case Kind::Key: Button(e.down, e.name, 'k'); break;
        case Kind::MouseButton:
          devices_.SetMousePosition({e.x, e.y});
          Button(e.down, std::to_string(e.index), 'm');
          break;
        case Kind::GamepadButton: Button(e.down, e.name, 'g'); break;
        case Kind::MouseMove: devices_.SetMousePosition({e.x, e.y}); break;
        case Kind::GamepadAxis: devices_.SetGamepadAxis(e.name, e.value); break;
        case Kind::Text:
          devices_.Type(e.text);
          if (recorder_) recorder_->Text(e.text);
          break;
        case Kind::Touch: {
          using P = engine::platform_io::DeviceEvent::Phase;
          const input::TouchPhase phase = e.phase == P::Began ? input::TouchPhase::Began
                                          : e.phase == P::Moved ? input::TouchPhase::Moved
                                          : e.phase == P::Ended ? input::TouchPhase::Ended
                                                                : input::TouchPhase::Cancelled;
          devices_.SetTouch(e.index, phase, {e.x, e.y});
          if (recorder_) recorder_->Touch(e.index, phase, {e.x, e.y});
          break;
        }
      }
    }
    return open;
  }
  // After the frame that saw them: the releases of this frame's quick presses.
  void AfterFrame() {
    for (const auto& [kind, name] : releases_) Set(kind, name, false);
    releases_.clear();
  }

 private:
  void Set(char kind, const std::string& name, bool held) {
    if (kind == 'k') devices_.SetKey(name, held);
    if (kind == 'm') devices_.SetMouseButton(std::stoi(name), held);
    if (kind == 'g') devices_.SetGamepadButton(name, held);
  }
  void Button(bool down, const std::string& name, char kind) {
    if (down) {
      std::erase(releases_, std::pair{kind, name});
      Set(kind, name, true);
      pressed_.push_back({kind, name});
    } else if (std::find(pressed_.begin(), pressed_.end(), std::pair{kind, name}) != pressed_.end()) {
      releases_.push_back({kind, name});  // pressed since the last frame: let one frame see it
    } else {
      Set(kind, name, false);
    }
  }

 public:
  void FrameStarted() { pressed_.clear(); }

 private:
  input::Devices& devices_;
  input::ScriptRecorder* recorder_;
  std::vector<std::pair<char, std::string>> pressed_;   // went down since the last frame
  std::vector<std::pair<char, std::string>> releases_;  // to let go after the next frame
};

// Device lines of an input script, sent through the window's own event queue
// at their times, as if a person did them (the tests drive the player so).
class Injector {
 public:
  explicit Injector(input::InputScript script) : script_(std::move(script)) {}
  void Due(double time, engine::platform_io::Window& window) {
    const auto& events = script_.Events();
    while (next_ < events.size() && events[next_].time <= time + 1e-6) Send(events[next_++], window);
    for (auto it = releases_.begin(); it != releases_.end();) {
      if (it->first <= time + 1e-6) {
        window.Inject(it->second, engine::Screen::width(), engine::Screen::height());
        it = releases_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  void Send(const input::ScriptEvent& e, engine::platform_io::Window& window) {
    using D = engine::platform_io::DeviceEvent;
    D d;
    bool button = false;
    switch (e.verb) {
      case input::ScriptVerb::Key: d.kind = D::Kind::Key, d.name = e.name, button = true; break;
      case input::ScriptVerb::Mouse: d.kind = D::Kind::MouseButton, d.index = e.index, button = true; break;
      case input::ScriptVerb::Gamepad: d.kind = D::Kind::GamepadButton, d.name = e.name, button = true; break;
      case input::ScriptVerb::MouseMove: d.kind = D::Kind::MouseMove, d.x = e.position.x, d.y = e.position.y; break;
      case input::ScriptVerb::GamepadAxis: d.kind = D::Kind::GamepadAxis, d.name = e.name, d.value = e.value; break;
      case input::ScriptVerb::Text: d.kind = D::Kind::Text, d.text = e.text; break;
      case input::ScriptVerb::Touch:
        if (e.phase == input::TouchPhase::Stationary) return;  // a finger that stays sends nothing
        d.kind = D::Kind::Touch, d.index = e.index, d.x = e.position.x, d.y = e.position.y;
        d.phase = e.phase == input::TouchPhase::Began   ? D::Phase::Began
                  : e.phase == input::TouchPhase::Moved ? D::Phase::Moved
                                                        : D::Phase::Ended;
        break;
      default:
        std::cerr << fmt::format("{}:{}: only device lines can be sent to the window; skipped\n", script_.FileName(), e.line);
        return;
    }
    d.down = true;
    window.Inject(d, engine::Screen::width(), engine::Screen::height());
    if (button) {
      d.down = false;
      releases_.push_back({e.time + e.duration.value_or(0.0), d});
    } else if (d.kind == D::Kind::GamepadAxis && e.duration) {
      d.value = 0.f;  // the stick goes back to rest
      releases_.push_back({e.time + *e.duration, d});
    }
  }
  input::InputScript script_;
  size_t next_ = 0;
  std::vector<std::pair<double, engine::platform_io::DeviceEvent>> releases_;
};

// The lines of a played script that the recorder does not see in the devices
// go into the recording as written.
void KeepScriptLines(const std::string& path, const input::InputScript& script, input::ScriptRecorder& recorder) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  using V = input::ScriptVerb;
  for (const input::ScriptEvent& e : script.Events()) {
    switch (e.verb) {
      // Held and positioned devices are recorded from the devices; touches and
      // typed text only from the window's events, so the script's are kept.
      case V::Key: case V::Mouse: case V::MouseMove: case V::Gamepad: case V::GamepadAxis:
        continue;
      default: break;
    }
    if (e.line < 1 || size_t(e.line) > lines.size()) continue;
    std::string_view line = lines[size_t(e.line) - 1];
    const size_t verb = line.find_first_not_of(" \t", line.find_first_of(" \t", line.find_first_not_of(" \t")));
    if (verb == std::string_view::npos) continue;
    recorder.Keep(e.time, std::string(line.substr(verb)));
  }
}

int Play(PlayArgs p) {
  RunOptions& a = p.run;
  engine::Diagnostics errors;
  CheckRunOptions(a, errors);
  // The speakers take the mix; a second reader of the mixer would take half of it.
  if (!a.audioOut.empty()) errors.Error("--audio-out is for headless runs: play sounds through the speakers");
  std::vector<ScreenshotAt> shots(a.screenshots.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    std::string error;
    if (!ParseScreenshotAt(a.screenshots[i], shots[i], error)) errors.Error(std::move(error));
  }
  if (!errors.empty()) return Fail(errors);

  std::optional<Injector> injector;
  if (!p.inject.empty()) {
    input::InputScript injected;
    if (!input::InputScript::Load(p.inject, injected, errors)) return Fail(errors);
    injector.emplace(std::move(injected));
  }
  engine::Log::SetEcho(a.verbose);
  framework::Runtime runtime;
  // The same steps as a headless run, so a replay draws the same numbers; the
  // device clock starts at the machine's time when no clock is given.
  input::InputScript script;
  if (!PrepareRun(runtime, a, script, errors, /*clockFromNow=*/true)) return Fail(errors);
  std::optional<input::ScriptRecorder> recorder;
  if (!p.record.empty()) {
    recorder.emplace();
    if (!a.input.empty()) KeepScriptLines(a.input, script, *recorder);
  }
  if (!a.input.empty()) runtime.SetScript(std::move(script));

  engine::Engine& e = runtime.engine();
  engine::SoftwareMixer& mixer = e.Service<engine::SoftwareMixer>();
  runtime.frameDelta = 1.0 / a.fps;
  KeepEvents(e);  // the report lists what happened, as a headless run's does
  runtime.Start();
  std::vector<std::string> shotFailures;
  AttachScreenshots(e, std::move(shots), &shotFailures);

  // Made before the window and the audio device, so it ends SDL after both are gone.
  struct EndSdl {
    ~EndSdl() { engine::platform_io::Shutdown(); }
  } endSdl;
  engine::platform_io::Window window;
  if (std::string error = window.Open(FromScreen()); !error.empty()) return Fail(error);
  engine::platform_io::AudioDevice speaker;
  if (std::string error = speaker.Open(engine::SoftwareMixer::kSampleRate, engine::SoftwareMixer::kChannels);
      !error.empty())
    std::cerr << "note: playing with " << error << "\n";

  if (recorder)
    runtime.beforeSample = [&](double clock, const input::Devices& devices) { recorder->Frame(clock, devices); };
  DeviceGlue glue(runtime.input().GetDevices(), recorder ? &*recorder : nullptr);
  std::vector<engine::platform_io::DeviceEvent> events;
  engine::render::Image frame;
  std::vector<float> block;

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double backlog = 0.0;  // real seconds not yet stepped
  int64_t frames = 0;
  const auto done = [&] {
    if (e.QuitRequested()) return true;
    if (a.frames) return frames >= *a.frames;
    return a.seconds && e.realTime() >= *a.seconds - 1e-9;
  };
  bool open = true;
  while (open && !done()) {
    const auto now = Clock::now();
    backlog += std::min(0.25, std::chrono::duration<double>(now - last).count());
    last = now;

    // Game time moves in whole steps of the frame delta, as many as real time
    // allows: the same steps a headless run takes, at any display rate.
    int steps = 0;
    while (open && backlog >= runtime.frameDelta && steps < kMaxStepsPerShow && !done()) {
      if (injector) injector->Due(e.realTime() + runtime.frameDelta, window);
      events.clear();
      window.PollEvents(engine::Screen::width(), engine::Screen::height(), events);
      glue.FrameStarted();
      open = glue.Apply(events);
      if (!open) break;
      backlog -= runtime.frameDelta;
      runtime.Step(runtime.frameDelta);
      glue.AfterFrame();
      ++frames;
      ++steps;
    }
    if (steps == kMaxStepsPerShow) backlog = std::min(backlog, runtime.frameDelta);

    if (steps > 0) {
      int w = 0, h = 0;
      DrawSize(window, w, h);
      if (frame.width != w || frame.height != h) frame.Resize(w, h);
      engine::render::RenderFrame(e, frame);
      window.Present(frame);
      window.Apply(FromScreen());
    }
    if (speaker.open()) {
      const int due = int(kAudioAhead * engine::SoftwareMixer::kSampleRate) - speaker.QueuedFrames();
      if (due > 0) {
        block.resize(size_t(due) * engine::SoftwareMixer::kChannels);
        mixer.Mix(block.data(), due);
        speaker.Queue(block.data(), due);
      }
    }
    // Nothing waits for the display without vertical sync, nor when no frame
    // was shown (a display faster than the game's rate, a hidden window):
    // sleep until the next step is due.
    if ((engine::Screen::vSyncCount() == 0 || steps == 0) && backlog < runtime.frameDelta)
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(runtime.frameDelta - backlog, 0.01)));
  }

  e.afterFrame = nullptr;
  for (std::string& failure : shotFailures) errors.Error(std::move(failure));
  if (!errors.empty()) return Fail(errors);
  if (recorder) {
    input::InputScript::Session session;
    session.seed = a.seed;
    session.fps = a.fps;
    session.frames = frames;
    if (!a.scene.empty()) session.scene = a.scene;
    session.clock = a.clock;  // where the device clock started
    if (!engine::WriteFileAtomically(p.record, recorder->Finish(e.realTime(), session)))
      return Fail(p.record + ": cannot be written");
  }
  const nlohmann::json report = BuildReport(runtime);
  if (!a.report.empty()) {
    const std::string text = report.dump(2) + "\n";
    if (a.report == "-")
      std::cout << text << std::flush;
    else if (!engine::WriteFileAtomically(a.report, text))
      return Fail(a.report + ": cannot be written");
  }
  if (a.summary) (a.report == "-" ? std::cerr : std::cout) << Summary(report);
  if (a.strict)
    if (const uint64_t n = engine::Log::ErrorCount(); n > 0) {
      std::cerr << fmt::format("error: the play logged {} error line(s)\n", n);
      return kStrictFailure;
    }
  return 0;
}

}  // namespace play_window

void AddPlayCommand(CLI::App& cli) {
  using namespace play_window;
  command = cli.add_subcommand("play", "Play a game or scene in a window, in real time, with sound");
  command->add_option("TARGET", args.run.target, "game file, scene file, or a folder holding game.json")->required();
  AddRunOptions(*command, args.run);
  command->add_option("--record", args.record, "write what the player did as an input script to FILE");
  command->add_option("--inject", args.inject, "send the device lines of an input script through the window's events (tests)");
}

int RunPlayCommandIfParsed() {
  using namespace play_window;
  if (!command || !command->parsed()) return -1;
  PlayArgs a = args;
  a.run.fpsGiven = command->get_option("--fps")->count() > 0;
  a.run.seedGiven = !a.run.seedText.empty();
  return Play(std::move(a));
}

}  // namespace app
