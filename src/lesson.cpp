#include "lesson.h"

#include <string>

#include "graphic.h"
#include "graphics.h"
#include "percept.h"

namespace {

// What the lesson knows of the run so far.
struct Run {
  int corrections = 0;
  Correction last{};
};
Run g_run;

std::string Numbers(std::initializer_list<float> values) {
  std::string text;
  for (float v : values) text += (text.empty() ? "" : ",") + LogNumber(v);
  return text;
}

// The points and the starting weights, once, for a device that shows them.
void NoteStart() {
  std::string points;
  for (const auto& row : Training_data)
    points += (points.empty() ? "" : ";") + Numbers({row[0], row[1], row[2]});
  graph_note("points", points.c_str());
  graph_note("weights", Numbers({N1.Weights[0], N1.Weights[1], N1.Threshold}).c_str());
}

// Drawn before every picture; nothing at all without a lesson or notes.
const bool g_drawn_before_pictures = (graph_before_picture(LessonPicture), true);

}  // namespace

void LessonCorrection(const Correction& c) {
  g_run.corrections++;
  g_run.last = c;
}

void LessonPicture(int moment) {
  if (moment == PICTURE_START) {
    g_run = Run{};
    if (graph_takes_notes()) NoteStart();
  }
  if (moment == PICTURE_END && graph_takes_notes()) {
    // The pass that made no correction is the one after the last correction's.
    const int pass = g_run.corrections > 0 ? g_run.last.pass + 1 : 1;
    graph_note("learned", (std::to_string(pass) + "," + std::to_string(g_run.corrections)).c_str());
  }
  if (moment == PICTURE_STOPPED && graph_takes_notes()) graph_note("stopped", "");
}
