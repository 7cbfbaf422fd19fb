// Micro-benchmark of the banner renderer: Print of the banner gradient, the
// banner's own path, on deterministic banners of four sizes, and on banners
// cut inside a character and in Latin-1 (bad bytes) of two of them, with
// standard output on /dev/null.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/banner_input.h"
#include "benchmark/benchmark.h"
#include "gradient/gradient.h"
#include "gradient/gradientBuilder.h"
#include "osint/osint.h"

namespace {

void BM_Print(benchmark::State& state, std::size_t size,
              bench::BannerKind kind = bench::BannerKind::kWhole) {
  const std::string banner = bench::BenchBanner(size, kind);
  // The banner's colours are colour keywords, so no error can come back.
  auto [grad, err] = gradient::NewGradient(osint::kBannerColors);
  (void)err;
  const std::size_t outputSize = grad.Apply(banner).size();
  // The writes go to /dev/null, which takes them at no cost, and standard
  // output comes back for the report.
  const int saved = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  if (saved < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
    state.SkipWithError("cannot put standard output on /dev/null");
    return;
  }
  for (auto _ : state) {
    grad.Print(banner);
    benchmark::ClobberMemory();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(null);
  ::close(saved);
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
  state.counters["output_bytes_per_second"] = benchmark::Counter(
      iterations * static_cast<double>(outputSize), benchmark::Counter::kIsRate,
      benchmark::Counter::kIs1024);
  state.counters["output_bytes"] =
      benchmark::Counter(static_cast<double>(outputSize));
}

BENCHMARK_CAPTURE(BM_Print, 2KiB, std::size_t{2} << 10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Print, 14KB, std::size_t{14000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Print, 100KiB, std::size_t{100} << 10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Print, 16MiB, std::size_t{16} << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Print, 2KiB_cut, std::size_t{2} << 10,
                  bench::BannerKind::kCut)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Print, 2KiB_latin1, std::size_t{2} << 10,
                  bench::BannerKind::kLatin1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Print, 16MiB_cut, std::size_t{16} << 20,
                  bench::BannerKind::kCut)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Print, 16MiB_latin1, std::size_t{16} << 20,
                  bench::BannerKind::kLatin1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
