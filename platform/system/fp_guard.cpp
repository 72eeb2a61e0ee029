#include "api/fp_guard.h"

#include <fenv.h>
#include <signal.h>

#include <cstring>

#include "exit.h"

namespace {

constexpr int kTrapped = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// A fault ends the program through the exit path; graphics stays open.
void OnFpFault(int, siginfo_t* info, void*) {
  const char* what = "Domain";
  if (info->si_code == FPE_FLTDIV || info->si_code == FPE_INTDIV) what = "Divide by 0";
  if (info->si_code == FPE_FLTOVF) what = "Overflow";
  platform::exit_with_fp_fault(what);
}

}  // namespace

FpGuard::FpGuard() {
  static bool installed = false;  // the process's handler for SIGFPE, put in once
  if (!installed) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnFpFault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
    installed = true;
  }
  // Flags raised earlier by someone else must not fire here.
  feclearexcept(kTrapped);
  saved_ = feenableexcept(kTrapped);
}

FpGuard::~FpGuard() {
  fedisableexcept(kTrapped);
  if (saved_ > 0) feenableexcept(saved_);
}

void FpGuard::CheckSum(float, const float*, const float*, int) const {}
void FpGuard::CheckValues(const float*, int) const {}
