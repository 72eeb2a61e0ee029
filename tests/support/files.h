// Files as tests make and read them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// The whole file, or "" when it cannot be read.
inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A fixture's file, as it stands (no temporary name: tests read it at once).
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The files in dir with that extension (".png"); 0 when dir is not there.
inline int CountFiles(const std::string& dir, const std::string& extension) {
  int n = 0;
  if (std::filesystem::is_directory(dir))
    for (const auto& e : std::filesystem::directory_iterator(dir))
      n += e.path().extension() == extension;
  return n;
}

// dir/frame-0001.png for number 1, as the program names its frames.
inline std::string FramePath(const std::string& dir, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%04d.png", number);
  return dir + name;
}

}  // namespace testing_support
