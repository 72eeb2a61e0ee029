// The screen on the page's canvas, keys from the page. The page's script
// (page.html, beside it) owns the canvases, the panel and the key queue;
// this side turns each frame into colours, passes the run's notes on as
// they come, and waits for keys by suspending the program (Asyncify) until
// the page has one.
#include <emscripten.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "device/device.h"
#include "web_keys.h"

namespace platform {
namespace {

// clang-format off
// The screen, and what is seen of it with the lesson's layer (null while the
// layer is clear), each as RGBA.
EM_JS(void, page_show, (const uint8_t* screen, const uint8_t* seen, int width, int height), {
  const size = width * height * 4;
  Module.perceptPage.show(HEAPU8.subarray(screen, screen + size),
                          seen ? HEAPU8.subarray(seen, seen + size) : null, width, height);
});

// Whether the page shows the picture of the coming pause. While it goes
// through pauses at once (To the end, a moment replayed) it shows few.
EM_JS(int, page_wants_picture, (), {
  return Module.perceptPage.wantsPicture() ? 1 : 0;
});

EM_JS(void, page_note, (const char* kind, const char* text), {
  Module.perceptPage.note(UTF8ToString(kind), UTF8ToString(text));
});

EM_JS(void, page_caption, (const char* caption), {
  Module.perceptPage.caption(UTF8ToString(caption));
});

// Resolves with the next key event, or after timeout_ms (never when
// negative) with none. Returns the modifier bits with the key's name in
// `key`, or -1 when the time ran out.
EM_ASYNC_JS(int, page_next_key, (int timeout_ms, char* key, int key_size), {
  const event = await Module.perceptPage.nextKey(timeout_ms);
  if (!event) return -1;
  stringToUTF8(event.key, key, key_size);
  return event.modifiers;
});
// clang-format on

class WebDevice final : public Device {
 public:
  WebDevice() : screen_(size_t(kScreenWidth) * kScreenHeight) {
    for (int i = 0; i < kColors; i++) {
      const uint8_t rgba[4] = {kPalette[i].r, kPalette[i].g, kPalette[i].b, 0xFF};
      std::memcpy(&colors_[i], rgba, sizeof rgba);
    }
  }

  void show_seen(const uint8_t* pixels) override {
    colour(pixels, screen_.data());
    page_show(bytes(screen_), nullptr, kScreenWidth, kScreenHeight);
  }

  // The page shows the screen alone or with the layer, as the reader
  // chooses, and keeps the plain screen for whoever reads its canvas.
  void show_frame(const Frame& frame) override {
    const bool layered = frame.layer && !clear(frame.layer);
    colour(frame.screen, screen_.data());
    if (layered) {
      seen_.resize(screen_.size());
      colour(frame.seen, seen_.data());
    }
    page_show(bytes(screen_), layered ? bytes(seen_) : nullptr, kScreenWidth, kScreenHeight);
  }

  bool wants_picture() override { return page_wants_picture() != 0; }

  bool takes_notes() const override { return true; }
  void note(const std::string& kind, const std::string& text) override {
    page_note(kind.c_str(), text.c_str());
  }

  // A page's keys never end. Events that are no key (a modifier) only
  // wake the wait, which goes on until the time given is up.
  int read_key(int timeout_ms) override {
    const double deadline = emscripten_get_now() + timeout_ms;
    while (pending_.empty()) {
      int wait = -1;
      if (timeout_ms >= 0) {
        const double left = deadline - emscripten_get_now();
        wait = left > 0 ? static_cast<int>(std::ceil(left)) : 0;
      }
      char key[64];
      const int modifiers = page_next_key(wait, key, sizeof key);
      if (modifiers < 0) return kNoKey;
      for (int code : web_key(key, static_cast<unsigned>(modifiers))) pending_.push_back(code);
    }
    const int code = pending_.front();
    pending_.pop_front();
    return code;
  }

  void set_caption(const std::string& caption) override { page_caption(caption.c_str()); }

 private:
  static const uint8_t* bytes(const std::vector<uint32_t>& rgba) {
    return reinterpret_cast<const uint8_t*>(rgba.data());
  }

  // Whether nothing is drawn on the layer; word by word, as this comes
  // before every picture.
  static bool clear(const uint8_t* layer) {
    uint64_t any = 0;
    for (int i = 0; i < kScreenWidth * kScreenHeight; i += 8) {
      uint64_t word;
      std::memcpy(&word, layer + i, sizeof word);
      any |= word;
    }
    return any == 0;
  }

  void colour(const uint8_t* pixels, uint32_t* out) const {
    for (int i = 0; i < kScreenWidth * kScreenHeight; i++)
      out[i] = colors_[pixels[i] & (kColors - 1)];
  }

  uint32_t colors_[kColors];  // RGBA in memory order
  // The screen and what is seen of it, as RGBA; seen_ once there is a layer.
  std::vector<uint32_t> screen_, seen_;
  std::deque<int> pending_;
};

}  // namespace

std::unique_ptr<Device> open_web(std::string*) {
  return std::make_unique<WebDevice>();
}

}  // namespace platform
