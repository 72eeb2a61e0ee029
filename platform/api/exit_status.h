// The program's exit statuses, one name each.
#pragma once

enum ExitStatus {
  kExitCompleted = 0,  // a completed run; also --help and --version
  kExitEnded = 1,      // Esc, the end of the keys without auto-advance, a graphics failure
  kExitUsage = 2,      // an unknown option, or a bad value of an option or of its variable
  kExitFpFault = 3,    // a fault in the learning arithmetic
};
