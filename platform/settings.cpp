/*
 * Values set in the program hide environment variables of the same name until they are cleared.
 */
#include "settings.h"

#include <cstdlib>
#include <map>

namespace platform {
namespace {

std::map<std::string, std::string>& overrides() {
  static std::map<std::string, std::string> values;
  return values;
}

}  // namespace

const char* setting(const char* name) {
  const auto it = overrides().find(name);
  // Points into the stored string, so it holds only until this name is set again or cleared.
  if (it != overrides().end()) return it->second.c_str();
  return std::getenv(name);
}

void set_setting(const char* name, const std::string& value) {
  overrides()[name] = value;
}

void clear_settings() {
  overrides().clear();
}

}  // namespace platform
