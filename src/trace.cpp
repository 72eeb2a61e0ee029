#include "trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics.h"
#include "lesson.h"

const char kLogHeader[] =
    "pass,row,x,y,class,output,w0_before,w1_before,threshold_before,w0,w1,threshold,slope,"
    "intercept";

// The shortest text that reads back as the same float, in plain decimals
// where they are no longer than an exponent. Every float reads back from 9
// significant digits.
std::string LogNumber(float value) {
  // A whole number of at most five digits: its digits are what the search
  // below would find, without its twenty formattings, which are most of the
  // cost of a note on the points.
  const bool whole = std::fabs(value) < 1e5f && value == std::trunc(value);
  if (whole && !(value == 0 && std::signbit(value))) return std::to_string(static_cast<int>(value));
  std::string best;
  char text[64];
  auto consider = [&](const char* format, int digits) {
    std::snprintf(text, sizeof text, format, digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) != value) return;
    const bool plain = std::strchr(text, 'e') == nullptr;
    const bool best_plain = best.find('e') == std::string::npos;
    if (best.empty() || std::strlen(text) < best.size() ||
        (std::strlen(text) == best.size() && plain && !best_plain))
      best = text;
  };
  for (int digits = 1; digits <= 9; digits++) consider("%.*g", digits);
  for (int decimals = 0; decimals <= 9; decimals++) consider("%.*f", decimals);
  if (best.empty()) best = text;  // NaN never reads back equal
  return best;
}

namespace {

void Append(std::string* line, float value) {
  if (!line->empty()) *line += ',';
  *line += LogNumber(value);
}

void Append(std::string* line, int value) {
  if (!line->empty()) *line += ',';
  *line += std::to_string(value);
}

}  // namespace

void TellCorrection(const Correction& c, Perceptron& unit, const SampleSet& set) {
  if (!graph_corrections_used()) return;
  LessonCorrection(c);
  // Formatting is most of a run's work: only for the log and the notes.
  if (!graph_log_kept() && !graph_notes_shown()) return;
  std::string line;
  Append(&line, c.pass);
  Append(&line, c.row);
  for (float v : {c.x, c.y, c.cls}) Append(&line, v);
  Append(&line, c.output);
  for (float v : c.before) Append(&line, v);
  for (float v : c.after) Append(&line, v);
  // A line with no slope leaves both empty.
  if (c.line.form == UnitLine::kSloped) {
    Append(&line, c.line.slope);
    Append(&line, c.line.intercept);
  } else {
    line += ",,";
  }
  graph_log(kLogHeader, line.c_str());
  graph_note("correction", (std::string(kLogHeader) + "\n" + line).c_str());
  TellAnswers(unit, set);
}

void TellEachPicture(Perceptron& unit) {
  LessonWatch(unit);
  graph_before_picture(LessonPicture);
}

void TellAnswers(Perceptron& unit, const SampleSet& set) {
  if (!graph_notes_shown()) return;
  std::string text;
  for (int a : SetAnswers(unit, set)) text += (text.empty() ? "" : ",") + std::to_string(a);
  graph_note("answers", text.c_str());
}
