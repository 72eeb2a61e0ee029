// The correction log: one line per weight correction of the training run,
// the numbers exactly as the unit holds them. Kept by the graphics layer's
// run log when one is asked for.
#pragma once

#include <cstdint>

// The correction just made to N1 on row `row` of pass `pass`: before holds
// Weights[0], Weights[1] and Threshold as they were; slope and intercept
// are the new line's.
void TraceCorrection(int16_t pass, int16_t row, const float before[3], float slope,
                     float intercept);
