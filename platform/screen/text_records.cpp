// The texts drawn and still there: a record per text (the pixels it lit, as
// bits over their box), the check against the picture shown, and the bound on
// how many are kept.
#include "text_records.h"

#include <algorithm>

#include "screen.h"

namespace platform {
namespace {

// A program that writes many texts between two pictures keeps at most this
// many: first those gone from their surface are dropped, then the oldest.
constexpr size_t kMaxRecords = 256;

struct Record {
  ScreenText text;
  int surface = kScreenSurface;
  int anchor_x = 0, anchor_y = 0;  // where it was drawn, absolute
};

// The texts drawn on the screen, kept beside it as the interface's own
// state (its operations take no handle).
std::vector<Record> g_records;
std::vector<ScreenText> g_shown;  // the last texts_shown()
bool g_recorded = false;          // the run's device writes texts itself

uint8_t* surface_pixels(int surface) {
  return surface == kLessonSurface ? layer_pixels() : framebuffer();
}

// Every lit pixel shows the text's colour; for a text of one character (a
// marker), most of them do: a line drawn across it or erased over it
// leaves it the mark it was.
bool still_there(const Record& r, const uint8_t* pixels) {
  const ScreenText& t = r.text;
  const bool marker = t.text.size() == 1;
  int lit = 0, gone = 0;
  for (int y = 0; y < t.height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(t.y + y) * kScreenWidth + t.x;
    for (int x = 0; x < t.width; ++x) {
      if (!t.lit_at(x, y)) continue;
      ++lit;
      if (row[x] == t.color) continue;
      if (!marker) return false;
      ++gone;
    }
  }
  return 2 * gone < lit;
}

// Some pixel of the box, or one around it, is of another colour: a text
// drawn in the colour all around it (an eraser) shows no text.
bool stands_out(const Record& r, const uint8_t* pixels) {
  const ScreenText& t = r.text;
  const int x0 = std::max(t.x - 1, 0), x1 = std::min(t.x + t.width, kScreenWidth - 1);
  const int y0 = std::max(t.y - 1, 0), y1 = std::min(t.y + t.height, kScreenHeight - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (pixels[static_cast<size_t>(y) * kScreenWidth + x] != t.color) return true;
  return false;
}

void keep_within_bound() {
  if (g_records.size() <= kMaxRecords) return;
  g_records.erase(
      std::remove_if(g_records.begin(), g_records.end(),
                     [](const Record& r) { return !still_there(r, surface_pixels(r.surface)); }),
      g_records.end());
  if (g_records.size() > kMaxRecords)
    g_records.erase(g_records.begin(),
                    g_records.begin() + static_cast<long>(g_records.size() - kMaxRecords));
}

}  // namespace

TextDrawing::TextDrawing(bool recorded) : recorded_(recorded) {
  if (recorded_) note_lit_pixels(&lit_);
}

TextDrawing::~TextDrawing() {
  note_lit_pixels(nullptr);
}

void TextDrawing::keep(const char* text, int x, int y, uint8_t color, TextAnchor across,
                       TextAnchor down, int width, int height) {
  if (!recorded_) return;
  note_lit_pixels(nullptr);
  const int surface = drawing_on();
  // Cut by clipping, it is no longer the text; on the layer colour 0 is clear.
  if (lit_.at.empty() || lit_.clipped || (surface == kLessonSurface && color == 0)) return;
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
  for (int32_t at : lit_.at) {
    left = std::min(left, at % kScreenWidth), right = std::max(right, at % kScreenWidth);
    top = std::min(top, at / kScreenWidth), bottom = std::max(bottom, at / kScreenWidth);
  }
  Record r;
  r.text = {text, left, top, right - left + 1, bottom - top + 1, color, {}};
  r.surface = surface;
  r.anchor_x = drawn_on().drawing.left + x, r.anchor_y = drawn_on().drawing.top + y;
  auto start = [](int at, TextAnchor anchor, int size) {
    return anchor == TextAnchor::kStart    ? at
           : anchor == TextAnchor::kMiddle ? at - size / 2
                                           : at - size;
  };
  r.text.align = across == TextAnchor::kStart    ? ScreenText::kAlignStart
                 : across == TextAnchor::kMiddle ? ScreenText::kAlignMiddle
                                                 : ScreenText::kAlignEnd;
  r.text.set_x = start(r.anchor_x, across, width);
  r.text.set_y = start(r.anchor_y, down, height);
  r.text.set_width = width, r.text.set_height = height;
  std::vector<uint64_t>& bits = r.text.lit;
  bits.assign((static_cast<size_t>(r.text.width) * r.text.height + 63) / 64, 0);
  for (int32_t at : lit_.at) {
    const size_t i = static_cast<size_t>(at / kScreenWidth - top) * r.text.width +
                     static_cast<size_t>(at % kScreenWidth - left);
    bits[i / 64] |= uint64_t{1} << (i % 64);
  }
  // Drawn again at the same place: the new one stands for it.
  g_records.erase(std::remove_if(g_records.begin(), g_records.end(),
                                 [&](const Record& old) {
                                   return old.surface == r.surface && old.anchor_x == r.anchor_x &&
                                          old.anchor_y == r.anchor_y;
                                 }),
                  g_records.end());
  g_records.push_back(std::move(r));
  keep_within_bound();
}

const std::vector<ScreenText>& texts_shown(const uint8_t* picture) {
  g_records.erase(std::remove_if(g_records.begin(), g_records.end(),
                                 [&](const Record& r) { return !still_there(r, picture); }),
                  g_records.end());
  g_shown.clear();
  for (const Record& r : g_records)
    if (stands_out(r, picture)) g_shown.push_back(r.text);
  return g_shown;
}

void forget_texts(bool record) {
  g_records.clear();
  g_shown.clear();
  g_recorded = record;
}

bool texts_recorded() {
  return g_recorded;
}

}  // namespace platform
