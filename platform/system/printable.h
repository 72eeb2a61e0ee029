// Values from outside (options, settings, paths, what a library says of
// them) as they may be echoed in a message.
#pragma once

#include <string>

namespace platform {

// Control characters, the characters that turn the text's direction
// (U+202E and the like), those that show nothing (U+200B, U+2028 and the
// like) and bytes that are not UTF-8 escaped (\x1b, a backslash as \\),
// cut at 200 characters with "…", so that a message never acts on a
// terminal nor reads other than it is.
std::string printable(const std::string& value);

// The same, whole: for a path, which the reader needs in full to act on it.
std::string printable_whole(const std::string& value);

// A value as messages show it: printable, in double quotes.
std::string quoted(const std::string& value);

}  // namespace platform
