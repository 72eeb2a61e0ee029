#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics.h"
#include "percept.h"

namespace {

const char kHeader[] =
    "pass,row,x,y,class,output,w0_before,w1_before,threshold_before,w0,w1,threshold,slope,"
    "intercept";

// The shortest text that reads back as the same float, in plain decimals
// where they are no longer than an exponent. Every float reads back from 9
// significant digits.
void Append(std::string* line, float value) {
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
  if (!line->empty()) *line += ',';
  *line += best;
}

void Append(std::string* line, int value) {
  if (!line->empty()) *line += ',';
  *line += std::to_string(value);
}

}  // namespace

void TraceCorrection(int16_t pass, int16_t row, const float before[3], float slope,
                     float intercept) {
  if (!graph_takes_corrections()) return;  // formatting is most of a run's work
  std::string line;
  Append(&line, pass);
  Append(&line, row);
  for (int i = 0; i < 3; i++) Append(&line, Training_data[row][i]);
  Append(&line, N1.out);
  for (int i = 0; i < 3; i++) Append(&line, before[i]);
  Append(&line, N1.Weights[0]);
  Append(&line, N1.Weights[1]);
  Append(&line, N1.Threshold);
  Append(&line, slope);
  Append(&line, intercept);
  graph_log(kHeader, line.c_str());
}
