// The graphics operations the program draws through: one 640 x 480, 16-colour
// software screen with a current viewport, colour, line, fill and text style,
// and the console key read. Which device shows the screen is chosen at
// initgraph from the video setting; callers never see it.
//
// Where each is implemented:
//   run.cpp      the run: initgraph, closegraph, getch, setcaption, setlayer,
//                the layer's hook, the log, the notes, the limits (getmax*)
//   draw.cpp     drawing: colours, styles, the viewport, lines, bars,
//                pixels, graphresult and grapherrormsg
//   text.cpp     text: settextstyle, settextjustify, outtextxy, textheight,
//                textwidth
// The command line that comes before them is the door's (door.h).
#pragma once

#include <cstdint>

#include "exit_status.h"
#include "graph_errors.h"

struct viewporttype {
  int16_t left, top, right, bottom;
  int16_t clip;
};

// The whole set of codes, styles and names is kept, so that a program
// written for these operations builds unchanged: also those this program
// never uses or sets (most error codes, the line and fill styles other than
// solid and empty, VERT_DIR, RIGHT_TEXT), as the units keep theirs (the copy
// constructor, gprintf, GraphDriver and GraphMode).

// initgraph: DETECT finds the one screen there is, which reports itself as
// VGA in its 640 x 480 16-colour mode.
enum graphics_drivers { DETECT = 0, VGA = 9 };
enum graphics_modes { VGAHI = 2 };

// setlinestyle: every style is accepted, all are drawn solid and one pixel wide.
enum line_styles {
  SOLID_LINE = 0,
  DOTTED_LINE = 1,
  CENTER_LINE = 2,
  DASHED_LINE = 3,
  USERBIT_LINE = 4,
};
enum line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };

// setfillstyle: EMPTY_FILL fills with the background colour, every other
// pattern fills solid in the fill colour.
enum fill_patterns {
  EMPTY_FILL = 0,
  SOLID_FILL = 1,
  LINE_FILL = 2,
  LTSLASH_FILL = 3,
  SLASH_FILL = 4,
  BKSLASH_FILL = 5,
  LTBKSLASH_FILL = 6,
  HATCH_FILL = 7,
  XHATCH_FILL = 8,
  INTERLEAVE_FILL = 9,
  WIDE_DOT_FILL = 10,
  CLOSE_DOT_FILL = 11,
  USER_FILL = 12,
};

enum font_names { DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SMALL_FONT = 2 };
// VERT_DIR is accepted and drawn horizontally.
enum text_directions { HORIZ_DIR = 0, VERT_DIR = 1 };
enum text_just { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2, BOTTOM_TEXT = 0, TOP_TEXT = 2 };

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult(void);
const char* grapherrormsg(int errorcode);
void closegraph(void);

int getmaxx(void);
int getmaxy(void);
int getmaxcolor(void);
int getbkcolor(void);

void setcolor(int color);
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void setfillstyle(int pattern, int color);

void getviewsettings(viewporttype* viewport);
void setviewport(int left, int top, int right, int bottom, int clip);
void clearviewport(void);

void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);

void settextstyle(int font, int direction, int charsize);
void settextjustify(int horiz, int vert);
void outtextxy(int x, int y, const char* textstring);
int textheight(const char* textstring);
int textwidth(const char* textstring);

// Viewport-relative pixel colour; 0 outside the screen.
unsigned getpixel(int x, int y);
// Sets one viewport-relative pixel, clipped as lines are.
void putpixel(int x, int y, int color);

// Console keyboard: one key, no echo. Esc is 27; an extended key is 0, then
// its scan code on the next call. When the key source ends it reads as 27.
// With auto-advance (--auto) a read that waited that long reads as a space,
// also once the key source has ended.
// A picture that cannot be written (here or at closegraph) or a display lost
// ends the program: " Graphics System Error: <why>" and status 1.
int getch(void);

// Names what shows the screen (a window's title), now and for any device
// opened later.
void setcaption(const char* caption);

// Whether anything uses the record of a correction (the log, the lesson,
// the device's notes): when nothing does, it need not be made.
int graph_corrections_used(void);

// The run's log: one line, after header when it is the log's first. Written
// at once; the file is renamed into place at closegraph. Does nothing when
// no log is kept.
void graph_log(const char* header, const char* line);
// Whether a log is kept.
int graph_log_kept(void);

// The lesson (--lesson): a layer above the screen, drawn by what lives
// beside the program's units with the same operations, and shown only where
// the screen is background. graph_lesson_shown() is 1 when it is asked for.
// setlayer(LESSON_LAYER) sends drawing to the layer, with its own viewport,
// colours and styles; setlayer(SCREEN_LAYER) back to the screen, whose
// state is as it was left. On the layer colour 0 is clear.
enum layers { SCREEN_LAYER = 0, LESSON_LAYER = 1 };
int graph_lesson_shown(void);
void setlayer(int layer);

// Called before each picture is shown or written, for the layer to be drawn
// up to date: at the first key read after initgraph (PICTURE_START), at
// every later one (PICTURE_PAUSE), and at closegraph, after a whole run
// (PICTURE_END) or one that ended early (PICTURE_STOPPED).
enum picture_moments { PICTURE_START, PICTURE_PAUSE, PICTURE_END, PICTURE_STOPPED };
void graph_before_picture(void (*draw)(int moment));

// Notes on the run for a device that shows them beside the screen (the web
// page's panel): a kind and its text. graph_notes_shown() is 1 when the
// device does; otherwise graph_note does nothing.
int graph_notes_shown(void);
void graph_note(const char* kind, const char* text);
