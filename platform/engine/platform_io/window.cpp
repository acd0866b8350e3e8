/*
 * Connects the engine to SDL: it opens a window, turns SDL input into DeviceEvent records, shows
 * finished frames and plays queued sound. Window::Open must succeed before frames can be drawn.
 * PollEvents then drains the SDL queue into records, and Present uploads an image and draws it
 * letterboxed. Inject goes the other way, putting a synthetic event on the same SDL queue so that
 * PollEvents later handles it like real input. Both directions share the name tables and the
 * Letterbox geometry, which keeps names and coordinates consistent. AudioDevice is independent of
 * the window and works by pushing samples, with no callback.
 */
#include "platform/engine/platform_io/window.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <SDL.h>
#include <fmt/format.h>

namespace engine::platform_io {

namespace {

// These three casts give SDL's types back to pointers that are passed around as void*. Nothing is
// checked, so each must get the kind of object its name line returns.
SDL_Window* W(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* R(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* T(void* p) { return static_cast<SDL_Texture*>(p); }

// Keyboard keys by position (scancode), named as the input package names them.
const char* KeyName(SDL_Scancode s) {
  // The range checks rely on SDL numbering these keys without gaps, so the offset from the first
  // key is the table index: SDL_SCANCODE_D is A + 3 and gives letters[3], "D". Zero follows 9 in
  // SDL's order, both on the main row and on the keypad, so both zeros are handled in the switch
  // below.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    return letters[s - SDL_SCANCODE_A];
  }
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) {
    static const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    return digits[s - SDL_SCANCODE_1];
  }
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) {
    static const char* f[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    return f[s - SDL_SCANCODE_F1];
  }
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) {
    static const char* k[] = {"Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5",
                              "Keypad6", "Keypad7", "Keypad8", "Keypad9"};
    return k[s - SDL_SCANCODE_KP_1];
  }
  // Keys without a name give null, which PollEvents takes as "drop the event". Inject searches
  // this function backwards, so two keys must not share a name, or only the lower scancode could
  // be injected.
  switch (s) {
    case SDL_SCANCODE_0: return "0";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_RETURN: return "Return";
    case SDL_SCANCODE_ESCAPE: return "Escape";
    case SDL_SCANCODE_BACKSPACE: return "Backspace";
    case SDL_SCANCODE_TAB: return "Tab";
    case SDL_SCANCODE_DELETE: return "Delete";
    case SDL_SCANCODE_INSERT: return "Insert";
    case SDL_SCANCODE_HOME: return "Home";
    case SDL_SCANCODE_END: return "End";
    case SDL_SCANCODE_PAGEUP: return "PageUp";
    case SDL_SCANCODE_PAGEDOWN: return "PageDown";
    case SDL_SCANCODE_LEFT: return "LeftArrow";
    case SDL_SCANCODE_RIGHT: return "RightArrow";
    case SDL_SCANCODE_UP: return "UpArrow";
    case SDL_SCANCODE_DOWN: return "DownArrow";
    case SDL_SCANCODE_LSHIFT: return "LeftShift";
    case SDL_SCANCODE_RSHIFT: return "RightShift";
    case SDL_SCANCODE_LCTRL: return "LeftControl";
    case SDL_SCANCODE_RCTRL: return "RightControl";
    case SDL_SCANCODE_LALT: return "LeftAlt";
    case SDL_SCANCODE_RALT: return "RightAlt";
    case SDL_SCANCODE_MINUS: return "Minus";
    case SDL_SCANCODE_EQUALS: return "Equals";
    case SDL_SCANCODE_LEFTBRACKET: return "LeftBracket";
    case SDL_SCANCODE_RIGHTBRACKET: return "RightBracket";
    case SDL_SCANCODE_BACKSLASH: return "Backslash";
    case SDL_SCANCODE_SEMICOLON: return "Semicolon";
    case SDL_SCANCODE_APOSTROPHE: return "Quote";
    case SDL_SCANCODE_COMMA: return "Comma";
    case SDL_SCANCODE_PERIOD: return "Period";
    case SDL_SCANCODE_SLASH: return "Slash";
    case SDL_SCANCODE_GRAVE: return "BackQuote";
    case SDL_SCANCODE_KP_0: return "Keypad0";
    case SDL_SCANCODE_KP_ENTER: return "KeypadEnter";
    case SDL_SCANCODE_KP_PLUS: return "KeypadPlus";
    case SDL_SCANCODE_KP_MINUS: return "KeypadMinus";
    default: return nullptr;
  }
}

// Null for buttons without a name. PollEvents uses it from number to name, and Inject scans it
// from name to number, so a button added here works in both directions.
const char* ButtonName(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "A";
    case SDL_CONTROLLER_BUTTON_B: return "B";
    case SDL_CONTROLLER_BUTTON_X: return "X";
    case SDL_CONTROLLER_BUTTON_Y: return "Y";
    case SDL_CONTROLLER_BUTTON_BACK: return "Back";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "Guide";
    case SDL_CONTROLLER_BUTTON_START: return "Start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "LeftStick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "RightStick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LeftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "DPadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "DPadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "DPadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "DPadRight";
    default: return nullptr;
  }
}

// Names the axis only. The sign flip for the two Y axes is done in both PollEvents and Inject and
// has to stay the same in the two places.
const char* AxisName(int a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return "LeftX";
    case SDL_CONTROLLER_AXIS_LEFTY: return "LeftY";
    case SDL_CONTROLLER_AXIS_RIGHTX: return "RightX";
    case SDL_CONTROLLER_AXIS_RIGHTY: return "RightY";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "LeftTrigger";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "RightTrigger";
    default: return nullptr;
  }
}

// Where a frame of w x h shows in a window of ww x wh: scaled to fit, centred.
SDL_Rect Letterbox(int w, int h, int ww, int wh) {
  // A side of zero or less would divide by zero or give a meaningless scale, so the whole window
  // is returned instead.
  if (w <= 0 || h <= 0 || ww <= 0 || wh <= 0) return {0, 0, ww, wh};
  // The smaller ratio makes the frame fit on both axes; the other axis gets the bars. A 400 x 300
  // frame in a 1000 x 600 window has ratios 2.5 and 2, so it is drawn at 800 x 600 with x = (1000
  // - 800) / 2 = 100 and y = 0.
  const double scale = std::min(double(ww) / w, double(wh) / h);
  // Adding 0.5 rounds to the nearest pixel, and the minimum of 1 keeps a very thin frame from
  // vanishing.
  const int sw = std::max(1, int(w * scale + 0.5)), sh = std::max(1, int(h * scale + 0.5));
  return {(ww - sw) / 2, (wh - sh) / 2, sw, sh};
}

// Finger ids from the system are large; the game sees 0, 1, ... in order of contact.
std::map<SDL_FingerID, int>& Fingers() {
  // One map for the whole process, created on first use. An entry lives from finger down to finger
  // up, and closing a window clears what is left.
  static std::map<SDL_FingerID, int> fingers;
  return fingers;
}

// Gives the small index of a finger. A known id keeps its index; an unknown one gets a new index
// only when the touch begins, otherwise -1, so moves and lifts of a finger whose start was not
// seen can be dropped.
int FingerIndex(SDL_FingerID id, bool began) {
  auto& f = Fingers();
  if (auto it = f.find(id); it != f.end()) return it->second;
  if (!began) return -1;
  // Finds the lowest index not in use. With fingers 0 and 1 down, lifting 0 frees it and the next
  // touch becomes 0 again, not 2. The break comes before the loop's increment, so index still
  // holds the free number.
  int index = 0;
  for (bool taken = true; taken; ++index) {
    taken = false;
    for (const auto& [k, v] : f) taken = taken || v == index;
    if (!taken) break;
  }
  f[id] = index;
  return index;
}

}  // namespace

// Returns an empty string on success and otherwise a message for the user. The window has to exist
// before the renderer, which is bound to it.
std::string Window::Open(const WindowSettings& settings) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
    return fmt::format("no window can be opened: {}", SDL_GetError());
  settings_ = settings;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // The desktop variant of full screen keeps the current display mode and covers the desktop, so
  // width and height do not set the resolution there.
  if (settings.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, settings.width), std::max(1, settings.height), flags);
  if (!window_) return fmt::format("no window can be opened: {}", SDL_GetError());
  renderer_ = SDL_CreateRenderer(W(window_), -1, settings.vSyncCount > 0 ? SDL_RENDERER_PRESENTVSYNC : 0);
  // Second try with SDL's software renderer, for machines where no other driver starts. Vertical
  // sync is not requested for it.
  if (!renderer_) renderer_ = SDL_CreateRenderer(W(window_), -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return fmt::format("the window cannot draw: {}", SDL_GetError());
  // SDL reads this hint when a texture is created, so it must be set before Present makes its
  // first one; it gives smooth scaling of the frame.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // SDL sends text input events only while text input is on, and PollEvents depends on them for
  // typed characters.
  SDL_StartTextInput();
  OpenControllers();
  return {};
}

// Releases in reverse order of dependence: the texture belongs to the renderer and the renderer to
// the window, and the subsystems go last because the calls above still need them.
Window::~Window() {
  for (void* c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
  if (texture_) SDL_DestroyTexture(T(texture_));
  if (renderer_) SDL_DestroyRenderer(R(renderer_));
  if (window_) SDL_DestroyWindow(W(window_));
  if (window_ || renderer_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
  Fingers().clear();
}

// SDL reports buttons and axes only for controllers that have been opened. This takes those
// present at start; PollEvents opens ones announced later. The handles are kept for the destructor
// to close.
void Window::OpenControllers() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i))
      if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);
}

// Compares with the settings last stored and calls SDL only for what differs, so it can be called
// repeatedly with the same values without disturbing the window.
void Window::Apply(const WindowSettings& settings) {
  if (!window_) return;
  if (settings.fullScreen != settings_.fullScreen)
    SDL_SetWindowFullscreen(W(window_), settings.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Size matters only for a windowed target. The full-screen switch comes first, so a change that
  // leaves full screen and resizes acts on a normal window.
  if (!settings.fullScreen && (settings.width != settings_.width || settings.height != settings_.height))
    SDL_SetWindowSize(W(window_), std::max(1, settings.width), std::max(1, settings.height));
  // Only on or off counts: going from 1 to 2 makes no call.
  if ((settings.vSyncCount > 0) != (settings_.vSyncCount > 0))
    SDL_RenderSetVSync(R(renderer_), settings.vSyncCount > 0 ? 1 : 0);
  settings_ = settings;
}

// Size in real pixels, which on a high-density display can exceed the window size that mouse
// positions use. Gives 0 x 0 without a renderer.
void Window::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (renderer_) SDL_GetRendererOutputSize(R(renderer_), &width, &height);
}

// Maps a window position to the game's screen, whose origin is at the bottom left with y up. For a
// 400 x 300 screen in a 1000 x 600 window the box is 800 x 600 at x = 100, so (500, 150) becomes x
// = 400 / 800 * 400 = 200 and y = (1 - 150 / 600) * 300 = 225. Nothing is clamped: a position on
// the bars falls outside the screen range, such as x = -50 for the left edge.
void Window::ToScreen(float wx, float wy, int screenWidth, int screenHeight, float& x, float& y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(W(window_), &ww, &wh);
  const SDL_Rect box = Letterbox(screenWidth, screenHeight, ww, wh);
  x = (wx - float(box.x)) / float(std::max(1, box.w)) * float(screenWidth);
  y = (1.f - (wy - float(box.y)) / float(std::max(1, box.h))) * float(screenHeight);
}

// The inverse of ToScreen, rounded to whole window units: in the same example (200, 225) goes back
// to (500, 150). Any change to one must be mirrored in the other.
void Window::ToWindow(float x, float y, int screenWidth, int screenHeight, int& wx, int& wy) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(W(window_), &ww, &wh);
  const SDL_Rect box = Letterbox(screenWidth, screenHeight, ww, wh);
  wx = box.x + int(std::lround(x / float(std::max(1, screenWidth)) * float(box.w)));
  wy = box.y + int(std::lround((1.f - y / float(std::max(1, screenHeight))) * float(box.h)));
}

// Builds the SDL event that PollEvents would translate back into `d`. The event starts zeroed,
// which matters: a zero repeat count and a mouse id of 0 get it past the filters for held keys and
// touch-made mouse events. Unknown names push nothing.
void Window::Inject(const DeviceEvent& d, int screenWidth, int screenHeight) {
  if (!window_) return;
  SDL_Event e{};
  const Uint32 windowId = SDL_GetWindowID(W(window_));
  switch (d.kind) {
    case DeviceEvent::Kind::Quit:
      e.type = SDL_QUIT;
      break;
    case DeviceEvent::Kind::Key: {
      int found = -1;
      // Searches the scancodes in order, ignoring case, so "space" finds "Space"; the loop stops
      // at the first match.
      for (int s = 0; s < SDL_NUM_SCANCODES && found < 0; ++s)
        if (const char* n = KeyName(SDL_Scancode(s)); n && SDL_strcasecmp(n, d.name.c_str()) == 0) found = s;
      if (found < 0) return;
      e.type = d.down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = windowId;
      e.key.state = d.down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = SDL_Scancode(found);
      e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(found));
      break;
    }
    case DeviceEvent::Kind::Text:
      e.type = SDL_TEXTINPUT;
      e.text.windowID = windowId;
      // The event holds a fixed-size buffer, so longer text is cut to fit, with its terminating
      // zero.
      SDL_strlcpy(e.text.text, d.text.c_str(), sizeof e.text.text);
      break;
    case DeviceEvent::Kind::MouseButton: {
      e.type = d.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = windowId;
      // The game counts left, right, middle as 0, 1, 2, while SDL orders them left, middle, right,
      // so the number cannot simply be shifted. Any index other than 0 or 1 becomes the middle
      // button.
      e.button.button = Uint8(d.index == 0 ? SDL_BUTTON_LEFT : d.index == 1 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE);
      e.button.state = d.down ? SDL_PRESSED : SDL_RELEASED;
      // A click happens where the last injected move went; the position in `d` is not used here.
      // Inject a MouseMove first to click elsewhere.
      e.button.x = lastMouseX_, e.button.y = lastMouseY_;
      break;
    }
    case DeviceEvent::Kind::MouseMove:
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = windowId;
      ToWindow(d.x, d.y, screenWidth, screenHeight, lastMouseX_, lastMouseY_);
      e.motion.x = lastMouseX_, e.motion.y = lastMouseY_;
      break;
    case DeviceEvent::Kind::GamepadButton: {
      int found = -1;
      for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && found < 0; ++b)
        if (const char* n = ButtonName(b); n && SDL_strcasecmp(n, d.name.c_str()) == 0) found = b;
      if (found < 0) return;
      e.type = d.down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
      e.cbutton.button = Uint8(found);
      e.cbutton.state = d.down ? SDL_PRESSED : SDL_RELEASED;
      break;
    }
    case DeviceEvent::Kind::GamepadAxis: {
      int found = -1;
      for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX && found < 0; ++a)
        if (const char* n = AxisName(a); n && SDL_strcasecmp(n, d.name.c_str()) == 0) found = a;
      if (found < 0) return;
      // Clamping keeps the scaled value within 16 bits. For LeftY at 0.5 the flip gives -0.5, sent
      // as -16384; PollEvents divides by 32767 and flips again, giving about 0.5.
      float v = std::clamp(d.value, -1.f, 1.f);
      if (found == SDL_CONTROLLER_AXIS_LEFTY || found == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
      e.type = SDL_CONTROLLERAXISMOTION;
      e.caxis.axis = Uint8(found);
      e.caxis.value = Sint16(std::lround(v * 32767.f));
      break;
    }
    case DeviceEvent::Kind::Touch:
      return;  // fingers need a touch device; not sent
  }
  SDL_PushEvent(&e);
}

// Appends to `out` without clearing it, in the order SDL delivers. In the switch, `break` leads to
// the push at the end, while `continue` moves to the next SDL event and drops this one.
void Window::PollEvents(int screenWidth, int screenHeight, std::vector<DeviceEvent>& out) {
  SDL_Event e;
  int ww = 0, wh = 0;
  if (window_) SDL_GetWindowSize(W(window_), &ww, &wh);
  while (SDL_PollEvent(&e)) {
    DeviceEvent d;
    switch (e.type) {
      case SDL_QUIT:
        d.kind = DeviceEvent::Kind::Quit;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) continue;  // held is held
        const char* name = KeyName(e.key.keysym.scancode);
        if (!name) continue;
        d.kind = DeviceEvent::Kind::Key;
        d.name = name;
        d.down = e.type == SDL_KEYDOWN;
        break;
      }
      case SDL_TEXTINPUT:
        d.kind = DeviceEvent::Kind::Text;
        d.text = e.text.text;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) continue;  // touches come as touches
        // The reverse of the mapping in Inject; extra buttons give -1 and are dropped.
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b < 0) continue;
        d.kind = DeviceEvent::Kind::MouseButton;
        d.index = b;
        d.down = e.type == SDL_MOUSEBUTTONDOWN;
        ToScreen(float(e.button.x), float(e.button.y), screenWidth, screenHeight, d.x, d.y);
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
        d.kind = DeviceEvent::Kind::MouseMove;
        ToScreen(float(e.motion.x), float(e.motion.y), screenWidth, screenHeight, d.x, d.y);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const bool began = e.type == SDL_FINGERDOWN;
        d.index = FingerIndex(e.tfinger.fingerId, began);
        if (d.index < 0) continue;
        d.kind = DeviceEvent::Kind::Touch;
        d.phase = began ? DeviceEvent::Phase::Began
                  : e.type == SDL_FINGERUP ? DeviceEvent::Phase::Ended : DeviceEvent::Phase::Moved;
        // SDL gives finger positions as fractions of the window, 0 to 1, so they are scaled to
        // window units before the common conversion.
        ToScreen(e.tfinger.x * float(ww), e.tfinger.y * float(wh), screenWidth, screenHeight, d.x, d.y);
        // Forgets the finger only after its index has been read above, so the Ended record still
        // carries it and the next touch may reuse it.
        if (e.type == SDL_FINGERUP) Fingers().erase(e.tfinger.fingerId);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // For this event `which` is a device index, as SDL_GameControllerOpen expects. The game
        // gets no record of it.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
        continue;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        // The controller's id is not passed on, so input from several pads arrives as if from one.
        const char* name = ButtonName(e.cbutton.button);
        if (!name) continue;
        d.kind = DeviceEvent::Kind::GamepadButton;
        d.name = name;
        d.down = e.type == SDL_CONTROLLERBUTTONDOWN;
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        const char* name = AxisName(e.caxis.axis);
        if (!name) continue;
        d.kind = DeviceEvent::Kind::GamepadAxis;
        d.name = name;
        // The 16-bit range is uneven: -32768 / 32767 lies just below -1, so it is raised to -1.
        float v = std::max(-1.f, float(e.caxis.value) / 32767.f);
        // SDL's sticks point down for positive y; the game's point up.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY || e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
        d.value = v;
        break;
      }
      default:
        continue;
    }
    out.push_back(std::move(d));
  }
}

void Window::Present(const render::Image& frame) {
  if (!renderer_) return;
  // Requires four bytes per pixel before SDL reads the buffer; the product is taken in size_t so
  // large frames do not overflow int. A frame that fails the test uploads nothing, and the
  // previous picture is drawn again.
  if (frame.width > 0 && frame.height > 0 && frame.rgba.size() >= size_t(frame.width) * size_t(frame.height) * 4) {
    // The texture is kept between frames and remade only when the frame size changes. If creation
    // failed, the null pointer makes the next frame try again.
    if (!texture_ || textureWidth_ != frame.width || textureHeight_ != frame.height) {
      if (texture_) SDL_DestroyTexture(T(texture_));
      texture_ = SDL_CreateTexture(R(renderer_), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                   frame.height);
      textureWidth_ = frame.width;
      textureHeight_ = frame.height;
    }
    // The last argument is the length of a row in bytes, so rows must be packed without padding.
    if (texture_) SDL_UpdateTexture(T(texture_), nullptr, frame.rgba.data(), frame.width * 4);
  }
  // Clearing to black paints the bars, and is needed each time because the back buffer's contents
  // are not kept after presenting.
  SDL_SetRenderDrawColor(R(renderer_), 0, 0, 0, 255);
  SDL_RenderClear(R(renderer_));
  if (texture_) {
    int ow = 0, oh = 0;
    // Drawing is in renderer pixels, so the box is computed from the output size here and not from
    // the window size that ToScreen uses.
    SDL_GetRendererOutputSize(R(renderer_), &ow, &oh);
    const SDL_Rect box = Letterbox(textureWidth_, textureHeight_, ow, oh);
    SDL_RenderCopy(R(renderer_), T(texture_), nullptr, &box);
  }
  SDL_RenderPresent(R(renderer_));
}

// ================================================================== audio

std::string AudioDevice::Open(int sampleRate, int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fmt::format("no sound: {}", SDL_GetError());
  // Zeroing leaves the callback null, which puts SDL in queue mode; SDL_QueueAudio works only
  // then.
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = Uint8(channels);
  want.samples = 1024;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the card wants another format
  if (device_ == 0) {
    // Balances the init above. device_ stays 0, so the destructor returns early and does not quit
    // the subsystem a second time.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fmt::format("no sound: {}", SDL_GetError());
  }
  channels_ = channels;
  // SDL opens devices paused, so playback has to be started explicitly. An empty queue plays as
  // silence.
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

AudioDevice::~AudioDevice() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Sound still waiting in SDL's queue, counted in frames of one sample per channel. With two
// channels, 4096 bytes are 4096 / (4 * 2) = 512 frames.
int AudioDevice::QueuedFrames() const {
  if (device_ == 0) return 0;
  return int(SDL_GetQueuedAudioSize(device_) / (sizeof(float) * size_t(channels_)));
}

// Expects interleaved floats, frames * channels_ of them. SDL copies the data, so the caller may
// reuse its buffer at once. Without an open device the sound is dropped silently.
void AudioDevice::Queue(const float* samples, int frames) {
  if (device_ == 0 || frames <= 0) return;
  SDL_QueueAudio(device_, samples, Uint32(size_t(frames) * size_t(channels_) * sizeof(float)));
}

}  // namespace engine::platform_io
