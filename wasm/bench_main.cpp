// quillbar-bench: the host's bench command as a program of its own, for the
// WebAssembly engine (node quillbar-bench.js [--depth N] [--verbose]).
#include <string>

#include "commands.h"

int main(int argc, char** argv) { return run_bench(Args(argv + 1, argv + argc)); }
