// The probe page: what the page does with what the program cannot show by
// itself. ?case=NAME picks one:
//   sum, adjust: the training run with weights that make its arithmetic
//     fail at one place each;
//   font: a stroked font that can't be found;
//   echo: the options the page made of its query;
//   timeout: the device's key reads with a time limit;
//   keys: the codes of the next three key reads;
//   layer: a screen with a frame on it and a lesson layer with a bar under
//     the frame, for the page's switch between the two.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "device/device.h"
#include "graphic.h"
#include "percept.h"
#include "run/run.h"
#include "settings/settings.h"

namespace {

struct Fault {
  const char* name;
  float w0, w1, nu;
};

const Fault kFaults[] = {
    {"sum", 3e38f, 1.0f, 0.2f},       // the first sample's sum: Overflow
    {"adjust", 0.46f, 0.30f, 1e38f},  // the first correction: Overflow
};

// Each read as "code after ms", the time rounded down to 100 ms.
void Read(platform::Device* device, int timeout_ms) {
  const double start = emscripten_get_now();
  const int code = device->read_key(timeout_ms);
  const int spent = static_cast<int>(emscripten_get_now() - start) / 100 * 100;
  std::printf("%d after %d ms\n", code, spent);
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = "";
  for (int i = 1; i < argc; i++)
    if (std::strncmp(argv[i], "--case=", 7) == 0) name = argv[i] + 7;
  if (std::strcmp(name, "echo") == 0) {
    for (int i = 1; i < argc; i++) std::printf("%s[%s]", i > 1 ? " " : "", argv[i]);
    std::printf("\n");
    return 0;
  }
  if (std::strcmp(name, "timeout") == 0) {
    std::string error;
    std::unique_ptr<platform::Device> device =
        platform::open_device(platform::Video::kWeb, platform::TerminalMode::kAuto, &error);
    Read(device.get(), 300);   // nothing comes
    Read(device.get(), 1000);  // only a modifier comes
    Read(device.get(), 5000);  // a key comes at once
    Read(device.get(), -1);    // an arrow: 0, then its scan code with no wait
    Read(device.get(), 0);
    return 0;
  }
  if (std::strcmp(name, "keys") == 0) {
    std::string error;
    std::unique_ptr<platform::Device> device =
        platform::open_device(platform::Video::kWeb, platform::TerminalMode::kAuto, &error);
    for (int i = 0; i < 3; i++) std::printf("%s%d", i ? " " : "", device->read_key(-1));
    std::printf("\n");
    return 0;
  }
  platform::Settings settings;
  if (std::strcmp(name, "font") == 0) settings.font_path = "/nowhere";
  if (std::strcmp(name, "layer") == 0) {
    settings.lesson = true;
    platform::use_settings(settings);
    graph_before_picture(nullptr);  // the layer is this case's, not the lesson's
    Initialize();
    setcolor(15);
    rectangle(160, 120, 479, 359);
    setlayer(LESSON_LAYER);
    setfillstyle(SOLID_FILL, 4);
    bar(80, 60, 559, 419);
    setlayer(SCREEN_LAYER);
    getch();
    closegraph();
    return 0;
  }
  platform::use_settings(settings);
  Initialize();
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
  for (const Fault& c : kFaults) {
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
