// placeholder
#include "graphics.h"
void graph_emergency_release(void) {}
