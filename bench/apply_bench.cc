// Micro-benchmark of the banner renderer: Apply of the banner gradient on
// deterministic banners of four sizes.

#include <cstddef>
#include <string>
#include <string_view>

#include "bench/banner_input.h"
#include "benchmark/benchmark.h"
#include "gradient/gradient.h"
#include "gradient/gradientBuilder.h"
#include "osint/osint.h"

namespace {

void BM_Apply(benchmark::State& state, std::size_t size) {
  const std::string banner = bench::BenchBanner(size);
  // The banner's colours are colour keywords, so no error can come back.
  auto [grad, err] = gradient::NewGradient(osint::kBannerColors);
  (void)err;
  std::size_t outputSize = 0;
  for (auto _ : state) {
    std::string colored = grad.Apply(banner);
    outputSize = colored.size();
    benchmark::DoNotOptimize(colored.data());
    benchmark::ClobberMemory();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
  state.counters["output_bytes_per_second"] = benchmark::Counter(
      iterations * static_cast<double>(outputSize), benchmark::Counter::kIsRate,
      benchmark::Counter::kIs1024);
  state.counters["output_bytes"] =
      benchmark::Counter(static_cast<double>(outputSize));
}

BENCHMARK_CAPTURE(BM_Apply, 2KiB, std::size_t{2} << 10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Apply, 14KB, std::size_t{14000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Apply, 100KiB, std::size_t{100} << 10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Apply, 16MiB, std::size_t{16} << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
