// Runs the built program as a user would: environment, keys on standard
// input, and what it printed and how it ended.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "temp_dir.h"

namespace testing_support {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Waits for the program started as pid and takes what it wrote to the two
// files.
inline RunResult WaitForRun(pid_t pid, const std::string& out, const std::string& err) {
  RunResult r;
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// env entries with an empty value are removed from the environment; args
// follow the program's name on its command line.
inline RunResult RunProgram(const std::string& input, const std::map<std::string, std::string>& env,
                            const std::string& cwd = "",
                            const std::vector<std::string>& args = {}) {
  const TempDir dir;
  const std::string in = dir / "stdin", out = dir / "stdout", err = dir / "stderr";
  {
    std::ofstream f(in, std::ios::binary);
    f << input;
  }
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [k, v] : env) {
      if (v.empty())
        unsetenv(k.c_str());
      else
        setenv(k.c_str(), v.c_str(), 1);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    int fi = open(in.c_str(), O_RDONLY);
    int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fi, 0);
    dup2(fo, 1);
    dup2(fe, 2);
    std::vector<char*> argv{const_cast<char*>(PERCEPT_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(PERCEPT_BINARY, argv.data());
    _exit(127);
  }
  return WaitForRun(pid, out, err);
}

}  // namespace testing_support
