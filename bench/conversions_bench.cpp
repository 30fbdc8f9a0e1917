// The program's conversions and the interpolation, each beside its natural peer
// from the C and C++ libraries.
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "extended/floating_point_mode.h"
#include "geometry/interpolate_corner.h"
#include "numbers/format_fixed.h"
#include "numbers/number_token.h"

namespace {

// Grid coordinates as surveyors type them, and a few other forms.
const std::string_view kTokens[] = {"5567123.4567", "7412345.1234", "200", "-0.5", "1.5e2", "6543210.12",
                                    "0.000123", "9876543.21"};
// The numbers of kTokens in the same order, with 1.5e2 as 150, so that reading and formatting are
// timed on the same data.
const double kValues[] = {5567123.4567, 7412345.1234, 200, -0.5, 150, 6543210.12, 0.000123, 9876543.21};

void numberValue(benchmark::State& state) {
    for (auto _ : state) {
        // DoNotOptimize forces each result to be produced; otherwise the compiler could drop a
        // conversion whose value nobody uses.
        for (std::string_view token : kTokens) benchmark::DoNotOptimize(naroze::numberFromToken(token));
    }
    // One iteration converts the whole table, so the items are iterations times its size and the
    // reported rate is per token.
    state.SetItemsProcessed(state.iterations() * std::size(kTokens));
}
BENCHMARK(numberValue);

// 4096 survey tokens of the batch benchmark's kind (metres, two to four
// decimals), too many for the branch predictor to learn their order.
const std::vector<std::string>& surveyTokens() {
    // Built once, on the first call, and shared by the benchmarks that follow.
    static const std::vector<std::string> tokens = [] {
        std::vector<std::string> t;
        // A fixed start value gives the same tokens in every run, which keeps results comparable.
        std::uint64_t state = 20261217;
        // A linear congruential step that wraps modulo 2^64. The shift keeps the upper 31 bits,
        // because the low bits of such a generator repeat after short periods.
        auto next = [&] { return (state = state * 6364136223846793005u + 1442695040888963407u) >> 33; };
        char text[32];
        for (int i = 0; i < 4096; ++i) {
            const int decimals = 2 + static_cast<int>(next() % 3);
            // The values run from 5500000 to 5599999.999. A draw of 12345678 gives 5512345.678,
            // which is written as 5512345.68 with two decimals. The longest token has 12
            // characters, well within the buffer.
            std::snprintf(text, sizeof text, "%.*f", decimals, 5500000.0 + static_cast<double>(next() % 100000000) / 1000);
            t.emplace_back(text);
        }
        return t;
    }();
    return tokens;
}

const std::vector<double>& surveyValues() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        // The dereference relies on numberFromToken accepting every generated token, all of them
        // plain digits, a point and digits.
        for (const std::string& token : surveyTokens()) v.push_back(*naroze::numberFromToken(token));
        return v;
    }();
    return values;
}

void numberValueOfSurveyTokens(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& token : surveyTokens()) benchmark::DoNotOptimize(naroze::numberFromToken(token));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(surveyTokens().size()));
}
BENCHMARK(numberValueOfSurveyTokens);

void fromCharsOfSurveyTokens(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& token : surveyTokens()) {
            double value;
            // The first call keeps the returned pointer and error code, the second the number
            // itself, which from_chars delivers through its argument.
            benchmark::DoNotOptimize(std::from_chars(token.data(), token.data() + token.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(surveyTokens().size()));
}
BENCHMARK(fromCharsOfSurveyTokens);

// The scaling step alone, digits · 10^e, by each route, on the survey tokens' digits.
template <double (*route)(std::uint64_t, int)>
void scaling(benchmark::State& state) {
    std::vector<std::pair<std::uint64_t, int>> inputs;
    for (const std::string& token : surveyTokens()) {
        // Splitting is done before the timed loop, so only the scaling is measured. "5512345.68"
        // has its point at 7 and a length of 10, which gives the digits 551234568 and the exponent
        // -(10 - 7 - 1) = -2. At most 11 digits occur, so stoull cannot overflow.
        const std::size_t point = token.find('.');
        const std::string digits = token.substr(0, point) + token.substr(point + 1);
        inputs.emplace_back(std::stoull(digits), -static_cast<int>(token.size() - point - 1));
    }
    for (auto _ : state) {
        for (const auto& [digits, exponent] : inputs) benchmark::DoNotOptimize(route(digits, exponent));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}
BENCHMARK(scaling<naroze::number_token_detail::scaledByIntegers>)->Name("scalingByIntegers");
BENCHMARK(scaling<naroze::number_token_detail::scaledByExtended>)->Name("scalingByExtended");

// A field's digits by each route, on the survey tokens' values.
void fieldDigits(benchmark::State& state, bool byIntegers) {
    const std::vector<double>& values = surveyValues();
    for (auto _ : state) {
        for (double v : values) {
            naroze::fixed_field_detail::ScaledMagnitude scaled;
            if (byIntegers) {
                // This route fills scaled through a reference and also returns a result, while the
                // other returns the whole structure; both returned and filled values are kept
                // alive.
                benchmark::DoNotOptimize(naroze::fixed_field_detail::scaledByIntegers(v, scaled));
            } else {
                scaled = naroze::fixed_field_detail::scaledByExtended(v);
            }
            benchmark::DoNotOptimize(scaled);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
// BENCHMARK_CAPTURE binds the flag, so one function is registered twice, and Name sets the name
// shown in the report.
BENCHMARK_CAPTURE(fieldDigits, byIntegers, true)->Name("fieldDigitsByIntegers");
BENCHMARK_CAPTURE(fieldDigits, byExtended, false)->Name("fieldDigitsByExtended");

void fixedFieldOfSurveyValues(benchmark::State& state) {
    const std::vector<double>& values = surveyValues();
    char buffer[64];
    for (auto _ : state) {
        for (double v : values) {
            benchmark::DoNotOptimize(naroze::writeFixedField(buffer, v, 5, 2));
            // DoNotOptimize covers only the returned value. ClobberMemory makes the compiler
            // assume that the buffer is read, so the characters must really be stored before the
            // next value overwrites them.
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(fixedFieldOfSurveyValues);

void toCharsOfSurveyValues(benchmark::State& state) {
    const std::vector<double>& values = surveyValues();
    char buffer[64];
    for (auto _ : state) {
        for (double v : values) {
            // Two decimals as in fixedFieldOfSurveyValues, but to_chars has no minimum width to
            // apply.
            benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(toCharsOfSurveyValues);

void strtodPeer(benchmark::State& state) {
    std::string tokens[std::size(kTokens)];
    // strtod needs a terminating zero, which a string_view does not promise. The copies are made
    // before the timed loop so that they do not count.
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
        // Times the form that returns its text; fixedFieldIntoBuffer times the one that writes
        // into a buffer of the caller, with the same width and decimals.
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
        // "%5.2f" asks for at least five characters and two decimals, matching the arguments 5 and
        // 2 above: -0.5 becomes "-0.50" and 0.000123 becomes " 0.00".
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
    // Lies between the X of A and the X of B, about 0.43 of the way along.
    double known = 5567500;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            naroze::interpolateCorner(5567123.4567, 7412345.1234, 5568000.0001, 7413001.9999, "X", known));
        // Makes the compiler assume that known may have changed, so the call cannot be computed
        // once and moved out of the loop.
        benchmark::DoNotOptimize(known);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(interpolateCorner);

}  // namespace

int main(int argc, char** argv) {
    // Set before the benchmarks run, as the programs do at their start, so the timed arithmetic
    // works in the same mode.
    naroze::setFloatingPointMode();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
