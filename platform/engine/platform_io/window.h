#pragma once
// The player's window, its devices and its audio device, on SDL2. Only the
// windowed player opens them; headless runs never do.
//
// The window shows frames drawn elsewhere (an RGBA image), scaled to fit and
// letterboxed, so any frame size shows on any window. Device input comes out
// as DeviceEvents named as the input package names its devices (keys
// "A".."Z", "Return", "LeftArrow", ...; gamepad "A", "DPadUp", "LeftX", ...),
// with positions in the game's screen pixels (origin bottom left, y up) for
// the screen size given to PollEvents. This layer knows neither the input
// package nor the framework: the player glues the events to them.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/render/renderer.h"

namespace engine::platform_io {

struct WindowSettings {
  std::string title = "Vellquarin";
  int width = 1280;   // pixels, in windowed mode
  int height = 720;
  bool fullScreen = false;  // full screen on the desktop's own mode
  int vSyncCount = 0;       // 0 off; 1 or more: present in step with the display
};

struct DeviceEvent {
  enum class Kind {
    Quit,           // the window was closed (or the system asked the program to end)
    Key,            // name, down
    Text,           // text
    MouseButton,    // index (0 left, 1 right, 2 middle), down
    MouseMove,      // position
    Touch,          // index (finger), phase, position
    GamepadButton,  // name, down
    GamepadAxis,    // name, value (sticks -1..1, y up; triggers 0..1)
  };
  enum class Phase { Began, Moved, Ended, Cancelled };

  Kind kind = Kind::Quit;
  std::string name;
  std::string text;
  bool down = false;
  int index = 0;
  float value = 0.f;
  float x = 0.f, y = 0.f;  // screen pixels
  Phase phase = Phase::Began;
};

class Window {
 public:
  // Opens the window, the event system and game controllers. Empty on
  // success, else why not (no display, ...).
  std::string Open(const WindowSettings& settings);
  ~Window();

  // Follows new settings (size, full screen, vertical sync) when they changed.
  void Apply(const WindowSettings& settings);
  // Every event since the last call, in order. Positions are mapped onto a
  // screen of screenWidth x screenHeight pixels as the frame is shown.
  void PollEvents(int screenWidth, int screenHeight, std::vector<DeviceEvent>& out);
  // Puts `event` into the window's event queue as if the device had sent it
  // (positions in screen pixels of a screenWidth x screenHeight screen).
  void Inject(const DeviceEvent& event, int screenWidth, int screenHeight);
  // Shows `frame` scaled to fit the window (letterboxed), then presents.
  void Present(const render::Image& frame);
  // The size of the window's drawing area, in pixels.
  void DrawableSize(int& width, int& height) const;
  bool open() const { return window_ != nullptr; }

 private:
  void OpenControllers();
  // Window coordinates to screen pixels (y up), through the letterbox of the last frame.
  void ToScreen(float wx, float wy, int screenWidth, int screenHeight, float& x, float& y) const;
  void ToWindow(float x, float y, int screenWidth, int screenHeight, int& wx, int& wy) const;

  void* window_ = nullptr;    // SDL_Window
  void* renderer_ = nullptr;  // SDL_Renderer
  void* texture_ = nullptr;   // SDL_Texture, streaming, the frame's size
  int textureWidth_ = 0, textureHeight_ = 0;
  int lastMouseX_ = 0, lastMouseY_ = 0;  // where injected mouse events happen, window pixels
  WindowSettings settings_;
  std::vector<void*> controllers_;  // SDL_GameController
};

// Stereo float samples out to the sound card, queued from the main thread.
class AudioDevice {
 public:
  // Empty on success, else why not (the player then plays silently).
  std::string Open(int sampleRate, int channels);
  ~AudioDevice();
  bool open() const { return device_ != 0; }
  // Frames queued and not yet played: the device's clock runs them down.
  int QueuedFrames() const;
  void Queue(const float* samples, int frames);

 private:
  unsigned device_ = 0;
  int channels_ = 2;
};

}  // namespace engine::platform_io
