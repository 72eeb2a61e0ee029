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
  // times the screen's size, numbered with `digits` digits. On failure
  // *error says why, naming dir, and what was created is removed again.
  bool lock(const std::string& dir, int scale, int digits, std::string* error);
  bool locked() const { return lock_ >= 0; }

  // The run has started: earlier runs' frames go (all of them, or none when
  // one cannot), and the directories made for it stay. On failure *error
  // names the frame and says why.
  bool start(std::string* error);

  // The run's next frame, numbered from 1, into the directory locked; none
  // once that directory has gone from its name (moved, another made there):
  // a run's frames are where it began them, or nowhere.
  bool add(const uint8_t* pixels, std::string* error);

  // Unlocks the directory; those made for a run that never started are
  // removed (when still empty).
  void release();

  // Async-signal-safe: removes the directories made for a run that has not
  // started, for a process about to end by a signal.
  static void remove_made_directories();

 private:
  // Whether each earlier frame can go, and none is a directory, which the
  // run could not write over; with remove they go, once all can.
  bool earlier_frames(bool remove, std::string* error);
  // Why the directory's name no longer leads to the one locked, or nullptr.
  const char* moved() const;

  std::string dir_;
  std::vector<size_t> made_;  // the length of each directory made for the run
  int lock_ = -1;             // the directory, locked; the frames are written into it
  int scale_ = 1;
  int digits_ = 4;
  int written_ = 0;
};

// Writes kScreenWidth * kScreenHeight palette indices as a paletted PNG
// holding just the colours used, at the smallest bit depth for them (1, 2
// or 4), each pixel a square of scale x scale. On failure *error says why.
bool write_png(const std::string& path, const uint8_t* pixels, int scale, std::string* error);
// The same as name in the directory open as dir; path is how messages name
// it.
bool write_png(int dir, const std::string& name, const std::string& path, const uint8_t* pixels,
               int scale, std::string* error);

}  // namespace platform
