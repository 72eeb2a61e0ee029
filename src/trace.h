// What the training run tells beside the screen. A weight correction, told
// once, feeds the correction log (one line per correction, the numbers
// exactly as the unit holds them), the lesson and the notes of a device
// that shows them; it is made only when something takes it. The pictures
// are told to the lesson.
#pragma once

#include <cstdint>
#include <string>

#include "answers.h"
#include "experiment.h"
#include "percpt.h"

// A correction, as the training run tells it.
struct Correction {
  int32_t pass;
  int16_t row;
  float x, y, cls;  // the point presented
  int16_t output;   // the unit's answer, which was wrong
  float before[3];  // Weights[0], Weights[1], Threshold before the correction
  float after[3];   // ... and after it
  UnitLine line;    // the line after it
};

// The correction just made to the unit, which trains on the set; the
// answers told after it are the unit's.
void TellCorrection(const Correction& c, Perceptron& unit, const SampleSet& set);

// Each picture about to be taken is told to the lesson, which draws its
// layer of the unit and sends the device its notes. Once the screen is
// open.
void TellEachPicture(Perceptron& unit);

// The unit's answer for each point of the set, in order, as a note
// ("1,-1,...") for a device that shows them.
void TellAnswers(Perceptron& unit, const SampleSet& set);

// The log's header and a number as the log writes it: the shortest text
// that reads back as the same float.
extern const char kLogHeader[];
std::string LogNumber(float value);
