#include "point_list.h"

#include <sys/stat.h>

#include <cstring>

#include "system/printable.h"
#include "system/read_file.h"

namespace platform {
namespace {

constexpr size_t kLargestFile = 1 << 20;

std::string trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
    --end;
  return text.substr(begin, end - begin);
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    fields.push_back(trimmed(line.substr(start, comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// An optional sign and at most three digits: nothing else is a whole
// number of the square.
bool whole_number(const std::string& text, int* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (n < 1000) n = n * 10 + (text[i] - '0');
  }
  *value = static_cast<int>(negative ? -n : n);
  return true;
}

bool coordinate(const char* name, const std::string& text, int* value, std::string* what) {
  if (!whole_number(text, value)) {
    *what = std::string(name) + " is " + quoted(text) + ", not a whole number";
    return false;
  }
  if (*value < -kPointRange || *value > kPointRange) {
    *what = std::string(name) + " is " + text + ", outside -60 to 60";
    return false;
  }
  return true;
}

bool fail(PointError* error, int line, const std::string& what) {
  error->line = line;
  error->what = what;
  return false;
}

}  // namespace

bool parse_points(const std::string& text, char separator, std::vector<TrainingPoint>* points,
                  PointError* error) {
  points->clear();
  bool header_allowed = true;
  size_t start = 0;
  for (int number = 1; start < text.size() || number == 1; ++number) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    const std::string raw = text.substr(start, end - start);
    start = end + 1;
    if (raw.find('\0') != std::string::npos) return fail(error, number, "a NUL byte");
    if (raw.size() > kLongestPointLine)
      return fail(error, number,
                  "a line longer than " + std::to_string(kLongestPointLine) + " characters");
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = fields_of(line);
    if (header_allowed && fields.size() == 3 && fields[0] == "x" && fields[1] == "y" &&
        fields[2] == "class") {
      header_allowed = false;
      continue;
    }
    header_allowed = false;
    if (fields.size() != 3)
      return fail(error, number,
                  std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                      ", not 3 (x,y,class)");
    TrainingPoint p;
    std::string what;
    if (!coordinate("x", fields[0], &p.x, &what) || !coordinate("y", fields[1], &p.y, &what))
      return fail(error, number, what);
    const std::string& c = fields[2];
    if (c == "1" || c == "+1")
      p.cls = 1;
    else if (c == "-1")
      p.cls = -1;
    else
      return fail(error, number, "the class is " + quoted(c) + ", not 1, +1 or -1");
    if (points->size() == static_cast<size_t>(kMostPoints))
      return fail(error, number, "more than " + std::to_string(kMostPoints) + " points");
    points->push_back(p);
  }
  if (points->empty()) return fail(error, 0, "no points");
  return true;
}

bool read_points_file(const std::string& path, std::vector<TrainingPoint>* points,
                      PointError* error) {
  points->clear();
  std::string text;
  const FileRead read = read_regular_file(path, kLargestFile, &text);
  if (read.err) return fail(error, 0, std::string("cannot read it: ") + std::strerror(read.err));
  if (S_ISDIR(read.mode)) return fail(error, 0, "a directory, not a file of points");
  if (read.mode) return fail(error, 0, "not a regular file");
  if (text.size() > kLargestFile) return fail(error, 0, "larger than a megabyte");
  return parse_points(text, '\n', points, error);
}

}  // namespace platform

namespace platform {

const std::vector<Preset>& presets() {
  static const std::vector<Preset> kPresets = {
      {"ten", {}},
      {"and", {{-30, -30, -1}, {-30, 30, -1}, {30, -30, -1}, {30, 30, 1}}},
      {"or", {{-30, -30, -1}, {-30, 30, 1}, {30, -30, 1}, {30, 30, 1}}},
      {"xor", {{-30, -30, -1}, {30, 30, -1}, {-30, 30, 1}, {30, -30, 1}}},
      // Two rows four units apart: a line splits them, but only just, and the
      // unit takes 195 corrections over 42 passes to find one.
      {"narrow",
       {{-45, -16, 1},
        {-45, -20, -1},
        {-15, -1, 1},
        {-15, -5, -1},
        {15, 14, 1},
        {15, 10, -1},
        {45, 29, 1},
        {45, 25, -1}}},
  };
  return kPresets;
}

}  // namespace platform
