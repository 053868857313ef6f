// The timing of one bench step: wall clock and this process's CPU time (on
// a shared machine the CPU time is the steadier figure; both are printed),
// and under `valgrind --tool=callgrind` the step's own instruction count,
// which a busy machine does not blur: counting starts with the step (its
// data is made before) and is dumped when it is reported.
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_CALLGRIND 1
#endif

namespace bench {

using Clock = std::chrono::steady_clock;

struct Start {
  Start() {
#ifdef BENCH_CALLGRIND
    CALLGRIND_ZERO_STATS;
#endif
    wall = Clock::now();
    cpu = std::clock();
  }
  Clock::time_point wall;
  std::clock_t cpu;
};

// One line per step, the label in labelWidth columns.
inline void report(const char* what, double count, const Start& t0, int labelWidth) {
  const double wall = std::chrono::duration<double>(Clock::now() - t0.wall).count();
  const double cpu = double(std::clock() - t0.cpu) / CLOCKS_PER_SEC;
  std::printf("%-*s %9.0f  wall %8.4f s  cpu %8.4f s  %11.0f /s (cpu)\n", labelWidth, what, count, wall, cpu,
              cpu > 0 ? count / cpu : 0.0);
  std::fflush(stdout);
#ifdef BENCH_CALLGRIND
  CALLGRIND_DUMP_STATS_AT(what);
#endif
}

}  // namespace bench
