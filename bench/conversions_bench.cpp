// The program's conversions and the interpolation, each beside its natural peer
// from the C and C++ libraries.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "extended/floating_point_mode.h"
#include "geometry/interpolate_corner.h"
#include "numbers/format_fixed.h"
#include "numbers/number_token.h"

namespace {

// Grid coordinates as surveyors type them, and a few other forms.
const std::string_view kTokens[] = {"5567123.4567", "7412345.1234", "200", "-0.5", "1.5e2", "6543210.12",
                                    "0.000123", "9876543.21"};
const double kValues[] = {5567123.4567, 7412345.1234, 200, -0.5, 150, 6543210.12, 0.000123, 9876543.21};

void numberValue(benchmark::State& state) {
    for (auto _ : state) {
        for (std::string_view token : kTokens) benchmark::DoNotOptimize(naroze::numberFromToken(token));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kTokens));
}
BENCHMARK(numberValue);

void strtodPeer(benchmark::State& state) {
    std::string tokens[std::size(kTokens)];
    for (std::size_t i = 0; i < std::size(kTokens); ++i) tokens[i] = std::string(kTokens[i]);
    for (auto _ : state) {
        for (const std::string& token : tokens) benchmark::DoNotOptimize(std::strtod(token.c_str(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kTokens));
}
BENCHMARK(strtodPeer);

void fromCharsPeer(benchmark::State& state) {
    for (auto _ : state) {
        for (std::string_view token : kTokens) {
            double value;
            benchmark::DoNotOptimize(std::from_chars(token.data(), token.data() + token.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kTokens));
}
BENCHMARK(fromCharsPeer);

void formatFixedField(benchmark::State& state) {
    for (auto _ : state) {
        for (double value : kValues) benchmark::DoNotOptimize(naroze::formatFixed(value, 5, 2));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(formatFixedField);

void fixedFieldIntoBuffer(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        for (double value : kValues) {
            benchmark::DoNotOptimize(naroze::writeFixedField(buffer, value, 5, 2));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(fixedFieldIntoBuffer);

void snprintfPeer(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        for (double value : kValues) benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%5.2f", value));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(snprintfPeer);

void toCharsPeer(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        for (double value : kValues) {
            benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(toCharsPeer);

void interpolateCorner(benchmark::State& state) {
    double known = 5567500;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            naroze::interpolateCorner(5567123.4567, 7412345.1234, 5568000.0001, 7413001.9999, "X", known));
        benchmark::DoNotOptimize(known);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(interpolateCorner);

}  // namespace

int main(int argc, char** argv) {
    naroze::setFloatingPointMode();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
