// A full symbol picture of one screen: as the terminal device renders it
// now, and as it did before (one chafa canvas for the whole picture, every
// block and braille symbol tried, chafa's own threads), and, to tell the
// two changes apart, every symbol tried the device's way; and the device's
// way without its line characters, as blocks draws. For each, the CPU
// it costs and how far the picture, as a terminal draws its symbols, is
// from the screen: the mean difference in brightness (0 to 1) seen through
// a 4 x 4-pixel blur, and the share of the screen's lit pixels that stay
// lit within a pixel. Built and run by terminal_bench.sh.
// Usage: term_render FRAME.png COLS ROWS RUNS
#include <png.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/terminal/term_picture.h"
#include "screen/screen.h"

namespace {

using platform::Cell;

double cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool load(const char* path, std::vector<uint8_t>* screen) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) ||
      image.width != platform::kScreenWidth || image.height != platform::kScreenHeight)
    return false;
  screen->assign(rgb.size() / 3, 0);
  for (size_t i = 0; i < screen->size(); ++i)
    for (int c = 0; c < platform::kColors; ++c) {
      const platform::Rgb& p = platform::kPalette[c];
      if (p.r == rgb[i * 3] && p.g == rgb[i * 3 + 1] && p.b == rgb[i * 3 + 2])
        (*screen)[i] = static_cast<uint8_t>(c);
    }
  return true;
}

uint32_t code_point(uint32_t glyph) {
  const uint8_t b0 = glyph & 0xFF, b1 = (glyph >> 8) & 0xFF, b2 = (glyph >> 16) & 0xFF;
  if (b0 < 0x80) return b0;
  if ((b0 & 0xE0) == 0xC0) return (b0 & 0x1Fu) << 6 | (b1 & 0x3Fu);
  return (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
}

// Whether the symbol covers the point (fx, fy) of its cell, 0 <= f < 1.
bool covers(uint32_t c, double fx, double fy) {
  if (c == ' ') return false;
  if (c >= 0x2500 && c <= 0x257F) {
    // The light lines, by arms: left 1, right 2, up 4, down 8; a line an
    // eighth of the cell thick.
    static const struct {
      uint32_t c;
      int arms;
    } kLines[] = {{0x2500, 3},  {0x2502, 12}, {0x250C, 10}, {0x2510, 9},  {0x2514, 6},
                  {0x2518, 5},  {0x251C, 14}, {0x2524, 13}, {0x252C, 11}, {0x2534, 7},
                  {0x253C, 15}, {0x2574, 1},  {0x2575, 4},  {0x2576, 2},  {0x2577, 8}};
    for (const auto& l : kLines) {
      if (l.c != c) continue;
      const bool across = std::fabs(fy - 0.5) < 1 / 16.0, down = std::fabs(fx - 0.5) < 1 / 16.0;
      return (across && (((l.arms & 1) && fx <= 0.5) || ((l.arms & 2) && fx >= 0.5))) ||
             (down && (((l.arms & 4) && fy <= 0.5) || ((l.arms & 8) && fy >= 0.5)));
    }
    return true;
  }
  if (c >= 0x2800 && c <= 0x28FF) {
    static const int kDot[4][2] = {{0, 3}, {1, 4}, {2, 5}, {6, 7}};
    return ((c - 0x2800) >> kDot[static_cast<int>(fy * 4)][static_cast<int>(fx * 2)]) & 1;
  }
  if (c == 0x2580) return fy < 0.5;
  if (c >= 0x2581 && c <= 0x2588) return fy >= 1 - (c - 0x2580) / 8.0;
  if (c >= 0x2589 && c <= 0x258F) return fx < (0x2590 - c) / 8.0;
  if (c == 0x2590) return fx >= 0.5;
  if (c == 0x2594) return fy < 1 / 8.0;
  if (c == 0x2595) return fx >= 7 / 8.0;
  // Quadrants: bits upper left, upper right, lower left, lower right.
  static const struct {
    uint32_t c;
    int bits;
  } kQuadrants[] = {{0x2596, 4},  {0x2597, 8}, {0x2598, 1}, {0x2599, 13}, {0x259A, 9}, {0x259B, 7},
                    {0x259C, 11}, {0x259D, 2}, {0x259E, 6}, {0x259F, 14}, {0x258C, 5}};
  for (const auto& q : kQuadrants)
    if (q.c == c) return (q.bits >> ((fy < 0.5 ? 0 : 2) + (fx < 0.5 ? 0 : 1))) & 1;
  return true;  // not a symbol this tool knows: taken as solid
}

double level(uint32_t rgb) {
  return (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 765.0;
}

struct Rendered {
  double ms = 0, difference = 0, kept = 0;
};

// How far the cells, as a terminal draws them, are from the screen.
void compare(const std::vector<uint8_t>& screen, const platform::PictureGeometry& g,
             const platform::CellGrid& cells, Rendered* r) {
  // The picture as a terminal draws it, two pixels a screen pixel.
  const int w = platform::kScreenWidth * 2, h = platform::kScreenHeight * 2;
  std::vector<uint32_t> drawn(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double cx = (x + 0.5) * g.width / w, cy = (y + 0.5) * g.height / h;
      const Cell& cell = cells.at(static_cast<int>(cx), static_cast<int>(cy));
      const bool ink = covers(code_point(cell.glyph), cx - std::floor(cx), cy - std::floor(cy));
      drawn[static_cast<size_t>(y) * w + x] = ink ? cell.fg.value : cell.bg.value;
    }
  auto shown = [&](int sx, int sy) {  // a screen pixel's four picture pixels, on average
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += level(drawn[(sy * 2 + k / 2) * w + sx * 2 + k % 2]);
    return sum / 4;
  };
  auto screen_level = [&](int sx, int sy) {
    const platform::Rgb& p = platform::kPalette[screen[sy * platform::kScreenWidth + sx]];
    return (p.r + p.g + p.b) / 765.0;
  };
  double difference = 0;
  for (int by = 0; by < platform::kScreenHeight; by += 4)
    for (int bx = 0; bx < platform::kScreenWidth; bx += 4) {
      double a = 0, b = 0;
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) a += screen_level(x, y), b += shown(x, y);
      difference += std::fabs(a - b) / 16;
    }
  r->difference = difference / (platform::kScreenWidth / 4 * (platform::kScreenHeight / 4));
  long lit = 0, kept = 0;
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      if (screen_level(x, y) < 0.2) continue;
      ++lit;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int sx = x + dx, sy = y + dy;
          found = sx >= 0 && sy >= 0 && sx < platform::kScreenWidth &&
                  sy < platform::kScreenHeight && shown(sx, sy) >= 0.2;
        }
      kept += found;
    }
  r->kept = lit ? static_cast<double>(kept) / lit : 1;
}

// The device's way: a new picture placed and sent whole.
Rendered picture(const std::vector<uint8_t>& screen, const platform::PictureGeometry& g,
                 const platform::SymbolStyle& style, int runs, bool characters = true) {
  Rendered r;
  platform::CellGrid cells;
  const double start = cpu_ms();
  for (int i = 0; i < runs; ++i) {
    platform::Picture picture(platform::PictureMode::kSymbols, CHAFA_CANVAS_MODE_TRUECOLOR, style,
                              characters);
    picture.set_geometry(g);
    std::string out;
    picture.update(screen.data(), true, &out);
    cells = picture.cells();
  }
  r.ms = (cpu_ms() - start) / runs;
  compare(screen, g, cells, &r);
  return r;
}

// The way before: one canvas drawn from the screen and printed.
Rendered one_canvas(const std::vector<uint8_t>& screen, const platform::PictureGeometry& g,
                    int runs) {
  std::vector<uint8_t> rgba(screen.size() * 4);
  for (size_t i = 0; i < screen.size(); ++i) {
    const platform::Rgb& p = platform::kPalette[screen[i]];
    rgba[i * 4] = p.r, rgba[i * 4 + 1] = p.g, rgba[i * 4 + 2] = p.b, rgba[i * 4 + 3] = 255;
  }
  ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  Rendered r;
  platform::CellGrid cells;
  cells.reset(g.width, g.height);
  const double start = cpu_ms();
  for (int i = 0; i < runs; ++i) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, g.width, g.height);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_work_factor(config, platform::kEverySymbol.work_factor);
    ChafaSymbolMap* symbols = platform::new_symbol_map(platform::kEverySymbol);
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                 platform::kScreenWidth, platform::kScreenHeight,
                                 platform::kScreenWidth * 4);
    g_string_free(chafa_canvas_print(canvas, info), TRUE);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        cells.at(x, y) = platform::cell_at(canvas, CHAFA_CANVAS_MODE_TRUECOLOR, x, y);
    chafa_canvas_unref(canvas);
  }
  r.ms = (cpu_ms() - start) / runs;
  chafa_term_info_unref(info);
  compare(screen, g, cells, &r);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FRAME.png COLS ROWS RUNS\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> screen;
  if (!load(argv[1], &screen)) {
    std::fprintf(stderr, "can't read a %dx%d screen from %s\n", platform::kScreenWidth,
                 platform::kScreenHeight, argv[1]);
    return 2;
  }
  platform::TermSize size;
  size.cols = std::atoi(argv[2]), size.rows = std::atoi(argv[3]);
  const int runs = std::atoi(argv[4]);
  const platform::PictureGeometry g = platform::fit_picture(size, platform::PictureMode::kSymbols);
  // Before any picture: chafa still has its own threads, as it had then.
  const Rendered before = one_canvas(screen, g, runs);
  const Rendered now = picture(screen, g, platform::kLineSymbols, runs);
  const Rendered blocks = picture(screen, g, platform::kLineSymbols, runs, false);
  const Rendered every = picture(screen, g, platform::kEverySymbol, runs);
  std::printf("full symbol render, %dx%d terminal (%dx%d cells), %d runs each:\n", size.cols,
              size.rows, g.width, g.height, runs);
  auto line = [](const char* name, const Rendered& r) {
    std::printf("  %-44s %7.1f ms CPU, difference %.4f, lit kept %.3f\n", name, r.ms, r.difference,
                r.kept);
  };
  line("before (one canvas, every symbol, threads):", before);
  line("now (lines and blocks, one thread):", now);
  line("the same without line characters (blocks):", blocks);
  line("every symbol the way it is done now:", every);
  std::printf("  now / before: %.3f (goal 0.2 or less, as legible)\n", now.ms / before.ms);
  return 0;
}
