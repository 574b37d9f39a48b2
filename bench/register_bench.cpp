// Offers the simulated bench (--bench and its settings) in each program this file is linked
// into; the engine itself knows no bench.
#include "bench/bench_backend.h"

namespace {

const BackendRegistration kBench(bench::BenchPlugin());

}  // namespace
