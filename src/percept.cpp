#include "percept.h"

#include "graphic.h"

float Training_data[10][3] = {
    {10, -10, 1}, {-18, 10, -1}, {15, 6, 1},   {-25, -15, -1}, {40, 30, 1},
    {-10, 20, -1}, {50, 10, 1},  {-10, 50, -1}, {10, 60, 1},    {3, -40, -1},
};

Perceptron N1(2, 0.2f);

void Train() {}

#ifndef PERCEPT_NO_MAIN
int main() { return 0; }
#endif
