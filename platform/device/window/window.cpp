// The screen in a desktop window (or full screen on a Linux console, through
// SDL's KMS/DRM driver), keys from the same window.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "device/device.h"
#include "system/exit.h"
#include "system/printable.h"
#include "window_keys.h"
#include "window_x.h"

namespace platform {

namespace {

// How long a display may take to greet us before it is given up on.
constexpr int kAnswerMs = 2000;

// The program has its own signal policy, and a window that only waits for
// keys should neither keep the screen saver away nor turn off the desktop's
// compositor. SDL takes the signals on its first start, so these come before
// any other SDL call.
void set_hints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
}

// The drivers SDL may try, in order. Its own fallbacks (offscreen, dummy)
// would wait for keys in a window no one can see. A Wayland session always
// names its display, and trying one that isn't there only makes noise. An
// X display that does not answer is gone as far as we are concerned. Empty
// when there is nothing to try. SDL_VIDEODRIVER still wins over these.
std::string visible_drivers(bool with_console) {
  std::string drivers;
  const auto add = [&](const char* driver) {
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  };
  const char* x = std::getenv("DISPLAY");
  if (!x || !*x || x_display_answers(kAnswerMs)) {
    add("x11");
  } else {
    std::fprintf(stderr, "percept: the display %s did not answer; going on without it\n",
                 printable(x).c_str());
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) add("wayland");
  if (with_console) add("KMSDRM");
  return drivers;
}

// Why no window could be opened when SDL started on none of the drivers
// tried: each named by what it would have shown the window on.
std::string none_opened(const std::string& drivers, const char* sdl_why) {
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (forced && *forced)
    return "No window could be opened with the video drivers SDL_VIDEODRIVER names (\"" +
           printable(forced) + "\"): " + printable(sdl_why ? sdl_why : "");
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::vector<std::string> tried;
  size_t start = 0;
  while (start < drivers.size()) {
    size_t end = drivers.find(',', start);
    if (end == std::string::npos) end = drivers.size();
    const std::string driver = drivers.substr(start, end - start);
    if (driver == "x11" && x && *x)
      tried.push_back("the X display \"" + printable(x) + "\" (DISPLAY)");
    else if (driver == "wayland" && wayland && *wayland)
      tried.push_back("the Wayland display \"" + printable(wayland) + "\" (WAYLAND_DISPLAY)");
    else if (driver == "KMSDRM")
      tried.push_back("the console's own graphics (KMSDRM)");
    start = end + 1;
  }
  if (tried.empty()) return "No window could be opened: " + printable(sdl_why ? sdl_why : "");
  std::string text = "No window could be opened on ";
  for (size_t i = 0; i < tried.size(); ++i)
    text += (i == 0 ? "" : i + 1 == tried.size() ? " or on " : ", on ") + tried[i];
  if (!(x && *x) && !(wayland && *wayland)) text += "; neither DISPLAY nor WAYLAND_DISPLAY is set";
  return text;
}

// The largest whole scale at which the window, frame included, fits the
// desktop's usable area.
int fitting_scale(const SDL_Rect& usable, int frame_width, int frame_height) {
  const int by_width = (usable.w - frame_width) / kScreenWidth;
  const int by_height = (usable.h - frame_height) / kScreenHeight;
  return std::max(1, std::min(by_width, by_height));
}

class WindowDevice final : public Device {
 public:
  // A lost connection is left alone.
  ~WindowDevice() override {
    x_call([&] {
      if (texture_) SDL_DestroyTexture(texture_);
      if (renderer_) SDL_DestroyRenderer(renderer_);
      if (window_) SDL_DestroyWindow(window_);
      if (video_) SDL_Quit();
    });
    x_watch_window(nullptr);
  }

  bool open(std::string* error) {
    set_hints();
    lost_reason_ = catch_x_errors();
    // Asking whether a desktop is there (for auto) leaves SDL started on it.
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    const std::string drivers = started ? std::string() : visible_drivers(true);
    bool video = false, made = false;
    const char* why = nullptr;
    if (!x_call([&] {
          video = start_video(started, drivers.c_str(), &why);
          made = video && make_window(&why);
        })) {
      *error = lost_reason_;
      return false;
    }
    if (!video && !started)
      *error = none_opened(drivers, why);
    else if (!made)
      *error = printable(why);
    return made;
  }

  std::string failure() const override { return lost_ ? lost_reason_ : std::string(); }

  void show_seen(const uint8_t* pixels) override {
    if (!texture_ || x_window_gone()) return;
    x_call([&] {
      void* target;
      int pitch;
      if (SDL_LockTexture(texture_, nullptr, &target, &pitch) == 0) {
        for (int y = 0; y < kScreenHeight; y++) {
          const uint8_t* in = pixels + y * kScreenWidth;
          auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + y * pitch);
          for (int x = 0; x < kScreenWidth; x++) out[x] = argb_[in[x] & (kColors - 1)];
        }
        SDL_UnlockTexture(texture_);
      }
      render();
    });
  }

  int read_key(int timeout_ms) override {
    const Uint32 start = SDL_GetTicks();
    for (;;) {
      // A window destroyed by another client is closed too.
      if (x_window_gone()) close_window();
      if (!pending_.empty()) break;
      if (ended_ || lost_) return kKeysEnded;
      SDL_Event event;
      int wait = -1;
      if (timeout_ms >= 0) {
        const Uint32 spent = SDL_GetTicks() - start;
        if (spent >= static_cast<Uint32>(timeout_ms)) return kNoKey;
        wait = timeout_ms - static_cast<int>(spent);
      }
      int got = 0;
      if (!x_call([&] { got = SDL_WaitEventTimeout(&event, wait); })) continue;
      if (!got) {
        // A timeout, or an error: SDL tells them apart only by its message.
        if (timeout_ms < 0) ended_ = true;
        continue;
      }
      x_see_event(event);
      handle(event);
    }
    const int code = pending_.front();
    pending_.pop_front();
    return code;
  }

  void set_caption(const std::string& caption) override {
    if (window_) x_call([&] { SDL_SetWindowTitle(window_, caption.c_str()); });
  }

 private:
  // These two run under a jump point, so they hold nothing with a
  // destructor; on failure *why is SDL's message.
  bool start_video(bool started, const char* drivers, const char** why) {
    if (!started) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
      const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      x_drop_greeting();
      if (!up) {
        *why = SDL_GetError();
        return false;
      }
    }
    video_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
      // OpenGL (Mesa's GLX) talks to the X server past Xlib and crashes on a
      // broken connection; SDL's own drawing goes through Xlib.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_flags_ = SDL_RENDERER_SOFTWARE;
    }
    return true;
  }

  bool make_window(const char** why) {
    SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    int scale = fitting_scale(usable, 0, 0);

    window_ =
        SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                         kScreenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      *why = SDL_GetError();
      return false;
    }
    // The frame is known only once the window is up; step down if the
    // title bar pushes it past the usable area.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (scale > 1 && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
      const int framed = fitting_scale(usable, left + right, top + bottom);
      if (framed < scale) {
        scale = framed;
        SDL_SetWindowSize(window_, kScreenWidth * scale, kScreenHeight * scale);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
    }
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
    x_watch_window(window_);

    renderer_ = SDL_CreateRenderer(window_, -1, renderer_flags_);
    if (!renderer_) {
      *why = SDL_GetError();
      return false;
    }
    // Keeps the picture at 4:3 whatever the window's shape, black around it.
    SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (!texture_) {
      *why = SDL_GetError();
      return false;
    }
    for (int i = 0; i < kColors; i++) {
      argb_[i] = 0xFF000000u | uint32_t(kPalette[i].r) << 16 | uint32_t(kPalette[i].g) << 8 |
                 kPalette[i].b;
    }
    SDL_StartTextInput();
    return true;
  }

  template <typename Call>
  bool x_call(Call&& call) {
    return platform::x_call(&lost_, call);
  }

  void render() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      // Closing the window is Esc, even where the end of the keys is not.
      case SDL_QUIT:
        close_window();
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            close_window();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
            x_call([&] { render(); });
            break;
          default:
            break;
        }
        break;
      case SDL_TEXTINPUT:
        for (int code : text_key_codes(event.text.text)) pending_.push_back(code);
        break;
      case SDL_KEYDOWN: {
        const WindowKey key = window_key_down(event.key.keysym.sym, event.key.keysym.mod);
        if (key.kind == WindowKey::kToggleFullScreen) {
          if (!event.key.repeat) x_call([&] { toggle_full_screen(); });
        } else {
          for (int code : key.press) pending_.push_back(code);
        }
        break;
      }
      default:
        break;
    }
  }

  void close_window() {
    if (!ended_) pending_.push_back(keys::kEsc);
    ended_ = true;
  }

  // Full screen is the window manager's to give. A bare X server (a kiosk)
  // has none, and asking SDL for it there only confuses SDL about the
  // window's size; the window simply covers the screen then.
  void toggle_full_screen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    if (covering_ || (!full && !x_window_manager_here(window_))) {
      cover_screen(!covering_);
    } else {
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    render();
  }

  void cover_screen(bool cover) {
    if (cover) {
      SDL_Rect screen;
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0)
        return;
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
      SDL_RaiseWindow(window_);
    } else {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    covering_ = cover;
  }

  bool video_ = false;
  bool lost_ = false;
  std::string lost_reason_;
  Uint32 renderer_flags_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Covering the screen in place of full screen, and where the window was.
  bool covering_ = false;
  SDL_Rect windowed_{};
  uint32_t argb_[kColors] = {};
  std::deque<int> pending_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Device> open_window(std::string* error) {
  auto device = std::make_unique<WindowDevice>();
  if (!device->open(error)) return nullptr;
  return device;
}

bool desktop_display_reachable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(wayland && *wayland)) return false;
  // A set variable may name a display that is gone: start SDL on it to be
  // sure, and keep it started for the window.
  set_hints();
  catch_x_errors();
  const std::string drivers = visible_drivers(false);
  if (drivers.empty()) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  bool desktop = false, lost = false;
  x_call(&lost, [&] {
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    x_drop_greeting();
    if (!up) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    desktop = driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    if (!desktop) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  });
  // A display lost while being asked is not reachable (and SDL is left alone).
  return desktop && !lost;
}

}  // namespace platform
