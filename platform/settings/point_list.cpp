/*
 * Turns records of x,y,class into training points, or says which record is wrong and why, and
 * holds the built-in point sets. read_points_file loads a regular file of limited size and passes
 * its text on to parse_points with a newline as separator. parse_points cuts the text into records
 * and gives each to read_line, which trims, splits and checks it. One Reading lives through a
 * parse and carries what earlier records settled, so the records must be read in order. The first
 * mistake ends the parse, and points accepted before it stay in the caller's vector.
 */
#include "point_list.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "system/printable.h"
#include "system/read_file.h"

namespace platform {
namespace {

constexpr size_t kLargestFile = 1 << 20;

// A CR goes only from the end, so a CRLF line comes out whole while a CR further in stays for
// read_line to find.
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
    // After the last comma, comma is npos and the count is huge; substr cuts it to the end of the
    // line. "1,2," so gives three fields, the last one empty.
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
    // Later digits are still checked but no longer added, so n cannot overflow: 12345 stops at
    // 1234, which coordinate refuses as out of range.
    if (n < 1000) n = n * 10 + (text[i] - '0');
  }
  *value = static_cast<int>(negative ? -n : n);
  return true;
}

// Whether the text reads as a number of any kind: a sign, digits with at
// most one point, an exponent.
bool numeric(const std::string& text) {
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool point = false;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.');
       ++i) {
    if (text[i] == '.' && point) return false;
    point = point || text[i] == '.';
    digits += text[i] != '.';
  }
  if (digits == 0) return false;
  // An exponent needs a digit: "1e5" is a number, "1e" and "1e+" are not.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    if (++i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  return i == text.size();
}

bool coordinate(const char* name, const std::string& text, int* value, std::string* what) {
  if (!whole_number(text, value)) {
    *what = std::string(name) + " is " + quoted(text) + ", not a whole number";
    // Only a number such as 0.5 gets the advice on scaling; for a word it would make no sense.
    if (numeric(text))
      *what +=
          ": multiply every x and y by one factor and round them, to whole numbers from -60 "
          "to 60";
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

// A first line of three names, none of them a number: a spreadsheet's
// column heads, whatever they say.
bool is_header(const std::vector<std::string>& fields) {
  if (fields.size() != 3) return false;
  for (const std::string& f : fields)
    if (f.empty() || numeric(f)) return false;
  return true;
}

// What the lines read so far tell the lines after them.
struct Reading {
  char separator;
  bool header_allowed = true;
  // Records are numbered from 1, so 0 means not seen yet.
  int first_zero = 0, first_minus = 0;  // where a class was first 0, and first -1
};

// The class of a point: 1 or -1, or 0 in a file that writes -1 so; a file
// does one or the other.
bool point_class(const std::string& c, int number, Reading* reading, int* cls, std::string* what) {
  if (c == "1" || c == "+1") {
    *cls = 1;
    return true;
  }
  if (c != "-1" && c != "0") {
    *what = "the class is " + quoted(c) + ", not 1, +1, -1 or 0";
    return false;
  }
  *cls = c == "0" ? 0 : -1;
  int& first = *cls == 0 ? reading->first_zero : reading->first_minus;
  const int other = *cls == 0 ? reading->first_minus : reading->first_zero;
  if (first == 0) first = number;
  if (other == 0) return true;
  *what = "the class is " + c + ", and " + (reading->separator == '\n' ? "line " : "point ") +
          std::to_string(other) + "'s is " + (*cls == 0 ? "-1" : "0") +
          ": the classes are 1 and -1, or 1 and 0, not both";
  return false;
}

// One line: nothing, a header, or a point; false with *error.
bool read_line(const std::string& raw, int number, Reading* reading,
               std::vector<TrainingPoint>* points, PointError* error) {
  if (raw.find('\0') != std::string::npos) return fail(error, number, "a NUL byte");
  const std::string line = trimmed(raw);
  // trimmed has already taken the CR of a CRLF end, so one found here lies inside the line.
  // Testing this before the length gives a long file of CR ends the message that fits it.
  if (reading->separator == '\n' && line.find('\r') != std::string::npos)
    return fail(error, number,
                "line ends of CR alone, which read as one line: save the file with LF or CRLF "
                "line ends");
  if (raw.size() > kLongestPointLine)
    return fail(error, number,
                "a line longer than " + std::to_string(kLongestPointLine) + " characters");
  // Skipped lines return before header_allowed is cleared, so a header may follow blank lines and
  // # lines.
  if (line.empty() || line[0] == '#') return true;
  const std::vector<std::string> fields = fields_of(line);
  const bool header = reading->header_allowed && is_header(fields);
  reading->header_allowed = false;
  if (header) return true;
  if (fields.size() != 3)
    return fail(error, number,
                std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                    ", not 3 (x,y,class)");
  TrainingPoint p;
  std::string what;
  if (!coordinate("x", fields[0], &p.x, &what) || !coordinate("y", fields[1], &p.y, &what) ||
      !point_class(fields[2], number, reading, &p.cls, &what))
    return fail(error, number, what);
  // The limit is tested only once a further point has proved valid, so blank lines and # lines
  // after the last allowed point do no harm.
  if (points->size() == static_cast<size_t>(kMostPoints))
    return fail(error, number, "more than " + std::to_string(kMostPoints) + " points");
  points->push_back(p);
  return true;
}

}  // namespace

bool parse_points(const std::string& text, char separator, std::vector<TrainingPoint>* points,
                  PointError* error, bool* zero_for_minus) {
  points->clear();
  Reading reading{separator};
  // A byte-order mark, as editors and spreadsheets put before UTF-8.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // The test for number 1 gives an empty text one round, which ends as "no points". A separator at
  // the very end starts no further record.
  for (int number = 1; start < text.size() || number == 1; ++number) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    const std::string raw = text.substr(start, end - start);
    start = end + 1;
    if (!read_line(raw, number, &reading, points, error)) return false;
  }
  if (points->empty()) return fail(error, 0, "no points");
  // Zeros are kept until the whole text is read; from here on each class is 1 or -1.
  for (TrainingPoint& p : *points)
    if (p.cls == 0) p.cls = -1;
  if (zero_for_minus) *zero_for_minus = reading.first_zero > 0;
  return true;
}

bool read_points_file(const std::string& path, std::vector<TrainingPoint>* points,
                      PointError* error, bool* zero_for_minus) {
  // Cleared here too, since the returns before parse_points would otherwise leave the caller's old
  // points in place.
  points->clear();
  std::string text;
  const FileRead read = read_regular_file(path, kLargestFile, &text);
  if (read.err) return fail(error, 0, std::string("cannot read it: ") + std::strerror(read.err));
  if (S_ISDIR(read.mode)) return fail(error, 0, "a directory, not a file of points");
  if (read.mode) return fail(error, 0, "not a regular file");
  if (text.size() > kLargestFile) return fail(error, 0, "larger than a megabyte");
  return parse_points(text, '\n', points, error, zero_for_minus);
}

}  // namespace platform

namespace platform {

// Built at the first call and kept until the program ends, so the reference stays valid. The
// points of "ten" are empty here, so callers cannot count on an entry having any.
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
