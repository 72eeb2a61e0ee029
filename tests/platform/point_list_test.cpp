// A training set from outside: the lines a file or the page's address may
// hold, what is refused and where, and the named sets, which are the
// examples' files.
#include "settings/point_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "percept.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using platform::PointError;
using testing_support::TempDir;
using testing_support::WriteFile;

// Writes points as "x,y,class;" with no spaces, so a whole set compares as one string and a
// failure prints both sides. The text is made again from the parsed integers, so "+5" comes out as
// 5, "007" as 7, and a class given as 0 shows as the -1 it was stored as.
std::string Rows(const std::vector<TrainingPoint>& points) {
  std::string text;
  for (const TrainingPoint& p : points)
    text += std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.cls) + ";";
  return text;
}

// One text the parser must take. rows is what Rows() gives for the points read, not an echo of
// text: headers, comments and blank lines leave nothing in it.
struct Accepted {
  const char* name;
  std::string text;
  std::string rows;
};

TEST(PointList, WhatALineMayHold) {
  const Accepted cases[] = {
      {"one point", "1,2,1", "1,2,1;"},
      {"the header, comments and blank lines skipped",
       "# AND\n\nx,y,class\n-30,-30,-1\n  \n# the one +1\n30,30,+1\n", "-30,-30,-1;30,30,1;"},
      {"blanks around fields, CRLF ends", " 60 ,\t-60 , -1\r\n-0,+5,1\r\n", "60,-60,-1;0,5,1;"},
      {"no end of line at the end", "1,1,1\n2,2,-1", "1,1,1;2,2,-1;"},
      {"leading zeros", "007,-010,1", "7,-10,1;"},
      // As spreadsheets and editors write them.
      {"a byte-order mark", "\xEF\xBB\xBFx,y,class\n1,2,1\n", "1,2,1;"},
      {"a header of any names", "X , Y,label\n1,2,-1\n", "1,2,-1;"},
      {"a header after comments", "# made by hand\n\nx,y,\xE2\x80\x8Bkind\n1,2,1\n", "1,2,1;"},
      {"classes 1 and 0", "x,y,label\r\n1,2,0\r\n3,4,1\r\n5,6,0\r\n", "1,2,-1;3,4,1;5,6,-1;"},
      {"class 0 alone", "1,2,0", "1,2,-1;"},
  };
  // Points and error are new for each case, so nothing carries over from the one before. A refusal
  // ends the whole test at the ASSERT, with the case's name and the parser's message shown.
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TrainingPoint> points;
    PointError error;
    ASSERT_TRUE(platform::parse_points(c.text, '\n', &points, &error)) << error.what;
    EXPECT_EQ(Rows(points), c.rows);
  }
  // Whether the file wrote -1 as 0 is told, for the lesson to say so.
  std::vector<TrainingPoint> points;
  PointError error;
  bool zero_for_minus = false;
  ASSERT_TRUE(platform::parse_points("1,2,0\n3,4,1", '\n', &points, &error, &zero_for_minus));
  EXPECT_TRUE(zero_for_minus);
  // The flag is still true from the call above, so this passes only if the parser writes false
  // itself. A parser that merely set the flag on meeting a 0 would fail here.
  ASSERT_TRUE(platform::parse_points("1,2,-1\n3,4,1", '\n', &points, &error, &zero_for_minus));
  EXPECT_FALSE(zero_for_minus);
}

// One text the parser must refuse, with the exact message. line counts from 1 and takes in
// comments, headers and blank lines, so "#\nx,1,1\n" fails at 2; it is 0 when the fault belongs to
// no one line, as with an empty text.
struct Refused {
  const char* name;
  std::string text;
  int line;
  std::string what;
};

TEST(PointList, WhatIsRefusedAndWhere) {
  std::string hundred, cr_hundred, long_line = "1,1," + std::string(300, '1');
  // The comma makes both appends the loop's body. cr_hundred has no LF, so behind its header it is
  // a single line of 610 characters, far past the limit of 200: its case holds only if the CR
  // message is chosen before the one about length.
  for (int i = 0; i < 100; ++i) hundred += "1,1,1\n", cr_hundred += "1,1,1\r";
  // The advice that ends the message for a number that isn't whole, such as 2.5 or 1e1. Words,
  // empty fields and a lone sign are refused without it.
  const std::string kScale =
      ": multiply every x and y by one factor and round them, to whole numbers from -60 to 60";
  const Refused cases[] = {
      {"two fields", "1,1,1\n1,2\n", 2, "2 fields, not 3 (x,y,class)"},
      {"four fields", "1,2,1,1\n", 1, "4 fields, not 3 (x,y,class)"},
      {"one field", "hello\n", 1, "1 field, not 3 (x,y,class)"},
      {"a word", "#\nx,1,1\n", 2, "x is \"x\", not a whole number"},
      {"a fraction", "1,2.5,1\n", 1, "y is \"2.5\", not a whole number" + kScale},
      {"an exponent", "1e1,2,1\n", 1, "x is \"1e1\", not a whole number" + kScale},
      {"a header of numbers in part", "x,2.5,class\n", 1, "x is \"x\", not a whole number"},
      {"a header with a blank name", "x,,class\n", 1, "x is \"x\", not a whole number"},
      {"a header past the first line", "1,1,1\nx,y,label\n", 2, "x is \"x\", not a whole number"},
      {"an empty field", "1,,1\n", 1, "y is \"\", not a whole number"},
      {"a sign alone", "-,1,1\n", 1, "x is \"-\", not a whole number"},
      {"out of the square", "61,0,1\n", 1, "x is 61, outside -60 to 60"},
      {"far out of it", "0,-99999999999999,1\n", 1, "y is -99999999999999, outside -60 to 60"},
      {"a class 2", "0,0,2\n", 1, "the class is \"2\", not 1, +1, -1 or 0"},
      {"a class -0", "0,0,-0\n", 1, "the class is \"-0\", not 1, +1, -1 or 0"},
      {"a class 1.0", "0,0,1.0\n", 1, "the class is \"1.0\", not 1, +1, -1 or 0"},
      {"0 after -1", "0,0,1\n1,1,-1\n2,2,1\n3,3,0\n4,4,-1\n", 4,
       "the class is 0, and line 2's is -1: the classes are 1 and -1, or 1 and 0, not both"},
      {"-1 after 0", "# mixed\n1,1,0\n2,2,-1\n", 3,
       "the class is -1, and line 2's is 0: the classes are 1 and -1, or 1 and 0, not both"},
      {"CR line ends", "x,y,class\r1,1,1\r2,2,-1\r", 1,
       "line ends of CR alone, which read as one line: save the file with LF or CRLF line ends"},
      {"a long file of CR line ends", "x,y,class\r" + cr_hundred, 1,
       "line ends of CR alone, which read as one line: save the file with LF or CRLF line ends"},
      {"a second header", "x,y,class\nx,y,class\n", 2, "x is \"x\", not a whole number"},
      {"empty", "", 0, "no points"},
      {"only a header and comments", "x,y,class\n# none\n\n", 0, "no points"},
      {"101 points", hundred + "# and one more\n2,2,-1\n", 102, "more than 100 points"},
      {"a NUL byte", std::string("1,1,1\n1,1\0,1\n", 13), 2, "a NUL byte"},
      {"an absurdly long line", "1,1,1\n" + long_line, 2, "a line longer than 200 characters"},
      {"one past the longest line", "#" + std::string(platform::kLongestPointLine, 'x'), 1,
       "a line longer than 200 characters"},
      {"control bytes echoed escaped", "\x1b[2J,1,1", 1, "x is \"\\x1b[2J\", not a whole number"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TrainingPoint> points;
    PointError error;
    EXPECT_FALSE(platform::parse_points(c.text, '\n', &points, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.what, c.what);
  }
  // Exactly 100 is the most.
  std::vector<TrainingPoint> points;
  PointError error;
  EXPECT_TRUE(platform::parse_points(hundred, '\n', &points, &error));
  EXPECT_EQ(points.size(), 100u);
  // And a line of exactly the longest length is read.
  const std::string longest = "#" + std::string(platform::kLongestPointLine - 1, 'x') + "\n1,1,1";
  // The "#" and kLongestPointLine - 1 more characters make exactly the limit, line end not
  // counted; the refused case above has one more. Both are comments, so the limit holds for lines
  // that bring no point too.
  EXPECT_TRUE(platform::parse_points(longest, '\n', &points, &error)) << error.what;
}

// The address joins the same lines with ';': the same rules, counted the same.
TEST(PointList, TheAddressFormIsTheFileWithSemicolons) {
  std::vector<TrainingPoint> points;
  PointError error;
  // The last ';' ends the third piece and doesn't begin an empty fourth, just as a final newline
  // does in a file.
  ASSERT_TRUE(platform::parse_points("x,y,class;-30,-30,-1;30,30,1;", ';', &points, &error));
  EXPECT_EQ(Rows(points), "-30,-30,-1;30,30,1;");
  EXPECT_FALSE(platform::parse_points("1,1,1;1,1,3", ';', &points, &error));
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.what, "the class is \"3\", not 1, +1, -1 or 0");
  EXPECT_FALSE(platform::parse_points("1,1,0;1,1,-1", ';', &points, &error));
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.what,
            "the class is -1, and point 1's is 0: the classes are 1 and -1, or 1 and 0, not both");
}

TEST(PointList, AFileIsReadOnceAndOnlyAsAFile) {
  const TempDir dir;
  std::vector<TrainingPoint> points;
  PointError error;
  WriteFile(dir / "and.csv", "-30,-30,-1\n30,30,1\n");
  ASSERT_TRUE(platform::read_points_file(dir / "and.csv", &points, &error));
  EXPECT_EQ(Rows(points), "-30,-30,-1;30,30,1;");

  EXPECT_FALSE(platform::read_points_file(dir / "missing.csv", &points, &error));
  EXPECT_EQ(error.line, 0);
  EXPECT_EQ(error.what, "cannot read it: No such file or directory");
  EXPECT_FALSE(platform::read_points_file(dir.path(), &points, &error));
  EXPECT_EQ(error.what, "a directory, not a file of points");
  WriteFile(dir / "bad.csv", "1,1,1\n\n1,1,7\n");
  EXPECT_FALSE(platform::read_points_file(dir / "bad.csv", &points, &error));
  // The blank second line is counted, so the class 7 is reported where an editor would show it.
  EXPECT_EQ(error.line, 3);
  // Nothing ever writes to this FIFO, and a plain blocking open for reading would wait for a
  // writer. The refusal therefore has to come without such a wait, or the test hangs here.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(platform::read_points_file(dir / "fifo", &points, &error));
  EXPECT_EQ(error.what, "not a regular file");
  // One byte over 1 << 20, that is 1048577. It is also one line far beyond 200 characters, so the
  // expected message shows that size is judged before the lines are.
  WriteFile(dir / "huge.csv", std::string((1 << 20) + 1, '#'));
  EXPECT_FALSE(platform::read_points_file(dir / "huge.csv", &points, &error));
  EXPECT_EQ(error.what, "larger than a megabyte");
  // Root reads a file whatever its mode, so under root the chmod below would refuse nothing and
  // the check is skipped.
  if (::geteuid() != 0) {
    WriteFile(dir / "locked.csv", "1,1,1\n");
    ::chmod((dir / "locked.csv").c_str(), 0);
    EXPECT_FALSE(platform::read_points_file(dir / "locked.csv", &points, &error));
    EXPECT_EQ(error.what, "cannot read it: Permission denied");
  }
}

// Each named set is its file in examples/, in --help's order; "ten" is the
// program's own points and brings none.
TEST(PointList, ThePresetsAreTheExamples) {
  const char* const names[] = {"ten", "and", "or", "xor", "narrow"};
  const auto& presets = platform::presets();
  // Has to be an ASSERT: the loop runs to presets.size() and indexes names with it, so a sixth
  // preset would read past the end of the five names.
  ASSERT_EQ(presets.size(), sizeof names / sizeof *names);
  for (size_t i = 0; i < presets.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(presets[i].name, names[i]);
    std::vector<TrainingPoint> points;
    PointError error;
    ASSERT_TRUE(platform::read_points_file(
        std::string(PERCEPT_TEST_DATA) + "/../../examples/" + names[i] + ".csv", &points, &error))
        << error.what;
    // "ten" has no points of its own to compare, so its file is held against Training_data
    // instead, written in the same form as Rows(). The order of the rows counts as well as their
    // values.
    if (i == 0) {
      EXPECT_TRUE(presets[i].points.empty());
      std::string ten;
      for (const auto& row : Training_data)
        ten += std::to_string(static_cast<int>(row[0])) + "," +
               std::to_string(static_cast<int>(row[1])) + "," +
               std::to_string(static_cast<int>(row[2])) + ";";
      EXPECT_EQ(Rows(points), ten);
    } else {
      EXPECT_EQ(Rows(points), Rows(presets[i].points));
    }
  }
}

}  // namespace
