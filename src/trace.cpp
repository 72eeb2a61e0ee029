#include "trace.h"

#include <charconv>
#include <string>

#include "graphics.h"
#include "percept.h"

namespace {

const char kHeader[] =
    "pass,row,x,y,class,output,w0_before,w1_before,threshold_before,w0,w1,threshold,slope,"
    "intercept";

// The shortest text that reads back as the same float.
void Append(std::string* line, float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  if (!line->empty()) *line += ',';
  line->append(text, result.ptr);
}

void Append(std::string* line, int value) {
  if (!line->empty()) *line += ',';
  *line += std::to_string(value);
}

}  // namespace

void TraceCorrection(int16_t pass, int16_t row, const float before[3], float slope,
                     float intercept) {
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
