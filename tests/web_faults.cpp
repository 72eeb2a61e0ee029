// The fault page: the training run with weights that make the learning
// arithmetic fail (?case=NAME), or a font that can't be found
// (?case=font), to see how the web page reports each; ?case=echo shows the
// options the page made of its query.
#include <cstdio>
#include <cstring>

#include "graphic.h"
#include "percept.h"
#include "settings.h"

namespace {

struct Case {
  const char* name;
  float w0, w1, nu;
};

// The line's divisions, the unit's sum and its correction each fail.
const Case kCases[] = {
    {"divide", 0.46f, 0.0f, 0.2f},      // -0.46 / 0: Divide by 0
    {"domain", 0.0f, 0.0f, 0.2f},       // 0 / 0: Domain
    {"overflow", 1e30f, 1e-30f, 0.2f},  // the slope past the float range: Overflow
    {"sum", 3e38f, 1.0f, 0.2f},         // the first sample's sum: Overflow
    {"adjust", 0.46f, 0.30f, 1e38f},    // the first correction: Overflow
};

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 1 && std::strncmp(argv[1], "--case=", 7) == 0 ? argv[1] + 7 : "";
  if (std::strcmp(name, "echo") == 0) {
    for (int i = 1; i < argc; i++) std::printf("%s[%s]", i > 1 ? " " : "", argv[i]);
    std::printf("\n");
    return 0;
  }
  if (std::strcmp(name, "font") == 0) platform::set_setting("PERCEPT_FONT_PATH", "/nowhere");
  Initialize();
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
  for (const Case& c : kCases) {
    if (std::strcmp(name, c.name) != 0) continue;
    N1.Weights[0] = c.w0;
    N1.Weights[1] = c.w1;
    N1.nu = c.nu;
    Train();
    closegraph();
    return 0;
  }
  closegraph();
  std::printf("No such case: %s\n", name);
  return 2;
}
