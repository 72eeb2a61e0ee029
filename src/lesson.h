// The lesson: what the unit is learning, shown above the program's screen
// on a layer of its own (--lesson), and told as notes to a device that
// shows them beside it. Fed by the training run's corrections; drawn before
// each picture.
#pragma once

#include "trace.h"

// The unit the lessons are of, before the first picture (called by
// TellEachPicture).
void LessonWatch(Perceptron& unit);

// A correction has been made (called by TellCorrection).
void LessonCorrection(const Correction& c);

// Brings the layer and the notes up to date for the picture about to be
// taken (a PICTURE_... moment).
void LessonPicture(int moment);
