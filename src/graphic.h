// The display unit: screen frames, the status line, the graph panel and text
// placed on a character grid, as plain procedures over the graphics screen.
#pragma once

#include <cstdint>

#include "graphics.h"

struct points {
  int16_t x, y, z;
};

// The samples as the panel plots them; the same rows as Training_data.
extern points point[10];
extern int16_t NoPoints;
// The rows ShowPoints plots, NoPoints of them: point, unless an experiment
// gives the run its own set.
extern const points* ShownPoints;

extern int16_t GraphDriver;
extern int16_t GraphMode;
extern int16_t ErrorCode;
extern int16_t MaxColors;
extern int16_t MaxX;
extern int16_t MaxY;
extern viewporttype vp;
extern viewporttype graph;

void Initialize();
void changetextstyle(int font, int direction, int charsize);
void DrawBorder();
void ThisWindow(const char* header);
void StatusLine(const char* msg);
void Pause();
int gprintf(int* xloc, int* yloc, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

void makegraph();
void GraphParm(int* height, int* width);
void DrawAxis();
// A point of the data square (-60 .. 60 both ways) as a pixel of the panel
// (graph's viewport) width x height, as Plot and ShowLine place it.
int PixelX(float x, int width);
int PixelY(float y, int height);
void Plot(float x, float y, char P);
void ShowPoints();
void ShowLine(float m, float b, int Put);
// Draws (Put != 0) or erases (Put = 0) the upright line x across the data
// square, for a line with no slope; nothing where x is outside the square.
void ShowUpright(float x, int Put);
void Printlc(int l, int c, const char* String, int Put);
