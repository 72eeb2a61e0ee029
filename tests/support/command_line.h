// The command line read as the program reads it, with the environment
// given (nothing else set).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "settings/options.h"

namespace testing_support {

inline platform::CommandLine ReadCommandLine(std::vector<std::string> args,
                                             const std::map<std::string, std::string>& env = {}) {
  std::vector<const char*> argv{"percept"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return platform::read_command_line(static_cast<int>(argv.size()), argv.data(),
                                     [&](const char* name) -> const char* {
                                       const auto it = env.find(name);
                                       return it == env.end() ? nullptr : it->second.c_str();
                                     });
}

}  // namespace testing_support
