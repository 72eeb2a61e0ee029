// The web page writes no files: there would be no one to take them away,
// and the page's settings offer none. The page may ask for the run's GIF
// instead ("Save the run as a GIF"): made by the same encoder as --record
// and handed to the page as it grows.
#include <emscripten.h>

#include <memory>
#include <vector>

#include "gif_encode.h"
#include "outputs.h"
#include "settings/output_paths.h"

namespace platform {
namespace outputs {
namespace {

// clang-format off
EM_JS(int, page_wants_gif, (), {
  return Module.perceptPage.wantsGif ? 1 : 0;
});

// The GIF so far and what would end it at the latest picture (none once it
// has ended), with a way to copy them: they stay as they are until the
// next picture or the end.
EM_JS(void, page_gif, (const uint8_t* bytes, size_t size, const uint8_t* ending, size_t ending_size), {
  Module.perceptPage.gif(() => {
    const out = new Uint8Array(size + ending_size);
    out.set(HEAPU8.subarray(bytes, bytes + size));
    if (ending) out.set(HEAPU8.subarray(ending, ending + ending_size), size);
    return out;
  }, !ending);
});
// clang-format on

}  // namespace

struct RunOutputs::Files {
  std::vector<uint8_t> gif;
  std::unique_ptr<GifEncoder> encoder;
  bool started = false;

  void tell(bool ended) const {
    const std::vector<uint8_t>& ending = encoder->ending();
    page_gif(gif.data(), gif.size(), ended ? nullptr : ending.data(), ended ? 0 : ending.size());
  }
};

RunOutputs::RunOutputs() : files_(std::make_unique<Files>()) {}
RunOutputs::~RunOutputs() = default;
RunOutputs::RunOutputs(RunOutputs&&) noexcept = default;
RunOutputs& RunOutputs::operator=(RunOutputs&&) noexcept = default;

bool RunOutputs::open(const Settings& settings, std::string* error, AtomicFile::Temporary) {
  drop();
  if (!settings.frames.empty() || !settings.record.empty() || !settings.trace.empty()) {
    *error = "Files are not written in the web page";
    return false;
  }
  if (!page_wants_gif()) return true;
  // Each frame stands for one pause, as with --record.
  const int delay_cs = gif_delay_cs(settings.auto_ms);
  std::vector<uint8_t>* gif = &files_->gif;
  files_->encoder = std::make_unique<GifEncoder>(
      delay_cs < kGifLongestDelayCs ? delay_cs : kGifLongestDelayCs, settings.scale,
      [gif](const uint8_t* data, size_t size) {
        gif->insert(gif->end(), data, data + size);
        return true;
      });
  return true;
}
bool RunOutputs::start(std::string*) {
  Files& f = *files_;
  if (f.encoder && !f.started) f.encoder->start();
  f.started = true;
  return true;
}
bool RunOutputs::streams_into(int) const {
  return false;
}
bool RunOutputs::keeps_log() const {
  return false;
}
bool RunOutputs::takes_pictures() const {
  return files_->encoder != nullptr;
}
bool RunOutputs::add_picture(const uint8_t* pixels, std::string* error) {
  if (!takes_pictures()) return true;
  start(error);
  files_->encoder->add(pixels);
  files_->tell(false);
  return true;
}
bool RunOutputs::add_correction(const char*, const char*, std::string*) {
  return true;
}
bool RunOutputs::finish(std::string*) {
  Files& f = *files_;
  if (f.encoder && f.started) {
    f.encoder->finish();
    f.tell(true);
  }
  drop();
  return true;
}
void RunOutputs::keep_what_can_be_kept() {
  drop();
}
void RunOutputs::drop() {
  files_ = std::make_unique<Files>();
}
bool names_standard_output(const Settings&) {
  return false;
}
void keep_standard_output() {}
void emergency() {}

}  // namespace outputs
}  // namespace platform
