/*
 * Lays out the graphics screen and draws the training panel with its points and lines, and text on
 * a character grid. Initialize has to come first, because the drawing relies on the colour count
 * and screen size it stores. makegraph then records the window in vp and the inside of the framed
 * panel in graph; panel drawing selects graph through GraphParm, while Printlc goes back to vp.
 * Viewport, colour, font and justification are shared state that many calls leave changed, so
 * their order matters.
 */
#include "graphic.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The display unit's own globals, as the program keeps them: the rows it
// plots, and the screen's values and viewports, written once while the
// screen is laid out and only read after.
points point[10] = {
    {10, -10, 1},  {-18, 10, -1}, {15, 6, 1},    {-25, -15, -1}, {40, 30, 1},
    {-10, 20, -1}, {50, 10, 1},   {-10, 50, -1}, {10, 60, 1},    {3, -40, -1},
};
int16_t NoPoints = 10;
// Which rows ShowPoints plots: set before the screen opens, for an
// experiment's own set.
const points* ShownPoints = point;

int16_t GraphDriver;
int16_t GraphMode;
int16_t ErrorCode;
int16_t MaxColors;
int16_t MaxX;
int16_t MaxY;
viewporttype vp;
viewporttype graph;

namespace {

const char kErrorFormat[] = " Graphics System Error: %s\n";
const char kStatusMessage[] = "Esc aborts or press a key...";
const char kMarkers[] = "X O";
char marker[2] = " ";  // Plot's marker buffer: its one character is replaced each time

constexpr float kRange = 60.0f;
constexpr float kYSign = -1.0f;
// DrawAxis writes this same 10 as a literal; if the two differ, the axis ends no longer mark -60
// and 60.
constexpr int kMargin = 10;

float LineY(float m, float b, float x) {
  return static_cast<float>(static_cast<double>(m) * x + b);
}

// The edges count as outside. NaN fails both comparisons and so counts as inside, which ends
// ShowLine's searches at once.
bool OutsideBand(float y) {
  return y <= -kRange || y >= kRange;
}

}  // namespace

// Data square to panel pixels; the halvings are integer divisions.
int PixelX(float x, int width) {
  // With width 200 the half span is (200 - 20) / 2 = 90, so x = 60 lands on 90 + 100 = 190 and x =
  // -60 on 10.
  double scaled = static_cast<double>(static_cast<float>((width - 2 * kMargin) / 2)) * x / kRange;
  return static_cast<int>(scaled + static_cast<float>(width / 2));
}

// Pixel rows grow downwards, so kYSign turns y over: at height 200, y = 60 gives -90 + 100 = 10,
// near the top.
int PixelY(float y, int height) {
  double scaled =
      static_cast<double>(static_cast<float>((height - 2 * kMargin) / 2)) * y / kRange * kYSign;
  return static_cast<int>(scaled + static_cast<float>(height / 2));
}

void Initialize() {
  GraphDriver = DETECT;
  int driver = GraphDriver;
  int mode = GraphMode;
  initgraph(&driver, &mode, "");
  GraphDriver = static_cast<int16_t>(driver);
  GraphMode = static_cast<int16_t>(mode);
  ErrorCode = static_cast<int16_t>(graphresult());
  if (ErrorCode != grOk) {
    std::printf(kErrorFormat, grapherrormsg(ErrorCode));
    std::exit(kExitEnded);
  }
  MaxColors = static_cast<int16_t>(getmaxcolor() + 1);
  MaxX = static_cast<int16_t>(getmaxx());
  MaxY = static_cast<int16_t>(getmaxy());
}

void changetextstyle(int font, int direction, int charsize) {
  graphresult();  // a stale error must not fail this selection
  settextstyle(font, direction, charsize);
  ErrorCode = static_cast<int16_t>(graphresult());
  if (ErrorCode != grOk) {
    closegraph();
    std::printf(kErrorFormat, grapherrormsg(ErrorCode));
    std::exit(kExitEnded);
  }
}

void DrawBorder() {
  setcolor(MaxColors - 1);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  viewporttype v;
  getviewsettings(&v);
  rectangle(0, 0, v.right - v.left, v.bottom - v.top);
}

void ThisWindow(const char* header) {
  int h = textheight("H");
  clearviewport();
  setcolor(MaxColors - 1);
  viewporttype v;
  getviewsettings(&v);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  outtextxy((v.right - v.left) / 2, 0, header);
  // The window framed on the whole screen also names what shows it.
  if (v.left == 0 && v.top == 0 && v.right == MaxX && v.bottom == MaxY) setcaption(header);
  // The frame comes first, then a clipped viewport one pixel inside it, so later drawing leaves
  // the border alone. With h = 8 and a viewport from 0 to 479, the frame spans 12 to 467 and the
  // inside 13 to 466.
  setviewport(v.left, v.top + h + 4, v.right, v.bottom - h - 4, 1);
  DrawBorder();
  setviewport(v.left + 1, v.top + h + 5, v.right - 1, v.bottom - h - 5, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

void StatusLine(const char* msg) {
  setviewport(0, 0, MaxX, MaxY, 1);
  setcolor(MaxColors - 1);
  changetextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  setfillstyle(EMPTY_FILL, 0);
  int h = textheight("H");
  bar(0, MaxY - (h + 4), MaxX, MaxY);
  rectangle(0, MaxY - (h + 4), MaxX, MaxY);
  outtextxy(MaxX / 2, MaxY - (h + 2), msg);
  setviewport(1, h + 5, MaxX - 1, MaxY - (h + 5), 1);
}

void Pause() {
  StatusLine(kStatusMessage);
  int c = getch();
  if (c == 27) {
    closegraph();
    std::exit(kExitEnded);
  }
  if (c == 0) getch();  // the second half of an extended key
}

int gprintf(int* xloc, int* yloc, const char* fmt, ...) {
  char text[140];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (n < 0) {
    text[0] = '\0';
    n = 0;
  }
  // Longer texts are cut; report what was actually drawn.
  if (n > static_cast<int>(sizeof text) - 1) n = sizeof text - 1;
  outtextxy(*xloc, *yloc, text);
  *yloc += textheight("H") + 2;
  return n;
}

void makegraph() {
  getviewsettings(&vp);
  setcolor(MaxColors - 1);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  setviewport((vp.right - vp.left) / 3, 30, vp.right - 10, (2 * vp.bottom) / 3, 1);
  // Set before ThisWindow, which measures the current font to place the header and frame.
  changetextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  ThisWindow("Graph");
  getviewsettings(&graph);
  setviewport(vp.left, vp.top, vp.right, vp.bottom, vp.clip);
}

// Also selects the panel's viewport, so the caller's coordinates then count from its top left
// corner.
void GraphParm(int* height, int* width) {
  setviewport(graph.left, graph.top, graph.right, graph.bottom, graph.clip);
  *height = graph.bottom - graph.top;
  *width = graph.right - graph.left;
}

void DrawAxis() {
  int height, width;
  GraphParm(&height, &width);
  clearviewport();
  line(10, height / 2, width - 10, height / 2);
  line(width / 2, 10, width / 2, height - 10);
}

void Plot(float x, float y, char P) {
  int height, width;
  GraphParm(&height, &width);
  marker[0] = P;
  outtextxy(PixelX(x, width), PixelY(y, height), marker);
}

void ShowPoints() {
  DrawAxis();
  changetextstyle(SMALL_FONT, HORIZ_DIR, 2);
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  for (int i = 0; i < NoPoints; i++) {
    // z must be -1, 0 or 1: -1 picks X at index 0, 0 the blank, 1 the O at index 2.
    Plot(ShownPoints[i].x, ShownPoints[i].y, kMarkers[ShownPoints[i].z + 1]);
  }
  changetextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

// Put = 0 erases by redrawing in the background colour, so it needs the same m and b that drew the
// line.
void ShowLine(float m, float b, int Put) {
  setcolor(Put ? MaxColors - 1 : getbkcolor());
  int height, width;
  GraphParm(&height, &width);

  // Both searches stay on the whole numbers of the data square; a line
  // that never enters the band strictly inside it is not drawn.
  float x1 = kRange;
  float y1 = LineY(m, b, x1);
  // For m = 2, b = 0, x1 stops at 29 (y = 58), since 30 gives exactly 60; the other search stops
  // at -29. With m = 200, b = 100 no whole x fits, and x1 runs out at -61.
  while (OutsideBand(y1) && x1 >= -kRange) {
    x1 = x1 - 1;
    y1 = LineY(m, b, x1);
  }
  float x2 = -kRange;
  float y2 = LineY(m, b, x2);
  while (OutsideBand(y2) && x2 <= kRange) {
    x2 = x2 + 1;
    y2 = LineY(m, b, x2);
  }
  // NaN is ruled out here because PixelY could not convert it to an int.
  bool found = x1 >= -kRange && x2 <= kRange && !std::isnan(y1) && !std::isnan(y2);
  if (found) {
    line(PixelX(x1, width), PixelY(y1, height), PixelX(x2, width), PixelY(y2, height));
  }
  setcolor(MaxColors - 1);
}

void ShowUpright(float x, int Put) {
  setcolor(Put ? MaxColors - 1 : getbkcolor());
  int height, width;
  GraphParm(&height, &width);
  if (x >= -kRange && x <= kRange) {
    const int px = PixelX(x, width);
    line(px, PixelY(kRange, height), px, PixelY(-kRange, height));
  }
  setcolor(MaxColors - 1);
}

void Printlc(int l, int c, const char* String, int Put) {
  setviewport(vp.left, vp.top, vp.right, vp.bottom, vp.clip);
  changetextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  setcolor(Put ? MaxColors - 1 : getbkcolor());
  settextjustify(LEFT_TEXT, TOP_TEXT);
  int lineh = textheight("H");
  int charw = textwidth("H");
  outtextxy(charw * c, lineh * l, String);
  setcolor(MaxColors - 1);
}
