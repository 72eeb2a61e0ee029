// The result codes of the graphics operations, apart from the operations
// themselves, for the parts of the graphics layer that fail with them.
#pragma once

// Result codes (graphresult). Only zero versus non-zero matters to callers.
enum graphics_errors {
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grFontNotFound = -8,
  grNoFontMem = -9,
  grInvalidMode = -10,
  grError = -11,
  grIOerror = -12,
  grInvalidFont = -13,
  grInvalidFontNum = -14,
};
