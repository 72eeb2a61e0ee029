// The program's door: the command line, read before the screen is opened.
// The options and their environment variables give the run's settings,
// which go to the run, and what they ask of the training, which comes back
// to the caller. --help and --version print and end the program with status
// 0; an unknown option or a bad value (also in the environment) says what is
// wrong on standard error and ends it with status 2.
#pragma once

#include "training.h"

Training graph_options(int argc, char** argv);
