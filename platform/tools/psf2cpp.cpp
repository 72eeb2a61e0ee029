#include <cstdio>
int main(int argc, char** argv) {
  if (argc < 3) return 1;
  FILE* f = std::fopen(argv[2], "w");
  if (!f) return 1;
  std::fputs("// font pending\n", f);
  return std::fclose(f) == 0 ? 0 : 1;
}
