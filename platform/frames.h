// Frame files: the screen saved as indexed-colour PNG images, so a run
// without a display can still be looked at afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A frames directory locked for one run, so that a second run cannot mix
// its frames into it (nor remove this run's as an earlier run's), and the
// run's frames written into it.
class FrameDir {
 public:
  FrameDir() = default;
  ~FrameDir() { release(); }
  FrameDir(const FrameDir&) = delete;
  FrameDir& operator=(const FrameDir&) = delete;

  // Creates dir (and its parents) when missing, locks it for this run and
  // checks that a file can be created in it; frames are written scale
  // times the screen's size. On failure *error says why, naming dir, and
  // what was created is removed again.
  bool lock(const std::string& dir, int scale, std::string* error);
  bool locked() const { return lock_ >= 0; }

  // The run has started: earlier runs' frames go, and the directories made
  // for it stay. On failure *error names the frame and says why.
  bool start(std::string* error);

  // The run's next frame, numbered from 1.
  bool add(const uint8_t* pixels, std::string* error);

  // Unlocks the directory; those made for a run that never started are
  // removed (when still empty).
  void release();

 private:
  std::string dir_;
  std::vector<std::string> created_;
  int lock_ = -1;
  int scale_ = 1;
  int written_ = 0;
};

// A frame's name: frame- and four or more digits, .png.
inline bool is_frame_name(const char* name) {
  for (const char* p = "frame-"; *p; ++p, ++name)
    if (*name != *p) return false;
  int digits = 0;
  while (*name >= '0' && *name <= '9') ++name, ++digits;
  return digits >= 4 && name[0] == '.' && name[1] == 'p' && name[2] == 'n' && name[3] == 'g' &&
         name[4] == '\0';
}

// dir/frame-0001.png for number 1, and so on.
std::string frame_path(const std::string& dir, int number);

// Removes dir's frame files (frame- and four or more digits, .png) and
// nothing else. On failure *error names the file and says why.
bool remove_frames(const std::string& dir, std::string* error);

// Writes kScreenWidth * kScreenHeight palette indices as a paletted PNG
// holding just the colours used, at the smallest bit depth for them (1, 2
// or 4), each pixel a square of scale x scale. On failure *error says why.
bool write_png(const std::string& path, const uint8_t* pixels, int scale, std::string* error);

}  // namespace platform
