// What the next run is opened with: initgraph makes the run fresh from
// these (run.cpp).
#pragma once

#include <memory>

#include "device/device.h"
#include "settings/settings.h"
#include "system/atomic_file.h"

namespace platform {

// The settings of the runs to come: the door gives them once; tests give
// their own.
void use_settings(const Settings& settings);

// The settings of the run, or of the next one before initgraph.
const Settings& run_settings();

// Tests: the runs to come make their temporary files as given, rather than
// without a name where the file system allows it.
void use_temporaries(AtomicFile::Temporary temporary);

// Tests: the next initgraph shows the screen on this device instead of the
// one the settings name.
void use_device(std::unique_ptr<Device> device);

}  // namespace platform
