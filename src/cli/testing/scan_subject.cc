// A harmless program for the Process Scan's test: waits until it is killed, with the test
// library of the same folder mapped in when its path is given.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

// Bytes of its own, so that its fingerprint is no other program's.
extern "C" const char kZefoScanSubject[] = "zefo process scan subject: a harmless test program";

int main(int argc, char** argv) {
  if (argc > 1 && !dlopen(argv[1], RTLD_NOW)) return 2;
  if (argc > 2) std::puts(kZefoScanSubject);  // keeps its bytes in the program
  std::printf("up\n");
  std::fflush(stdout);
  for (;;) pause();
}
