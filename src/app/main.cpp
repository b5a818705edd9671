// Program start of the updater.
#include <cstdio>

int main() {
  std::puts("update: the updater window is not built yet.");
  return 0;
}
