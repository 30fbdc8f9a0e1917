// The exact check of a polygon's rings for crossings and misplaced holes, on
// parcels as the cut takes them and on rings of many vertices.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "sheets/ring_crossings.h"

namespace {

using naroze::sheets::Ring;

struct Lcg {
    std::uint64_t state;
    double unit() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state >> 11) * 0x1p-53;
    }
};

// A star-shaped ring of n vertices about (x, y), radii from r to 3r, to the centimetre, closed.
Ring starRing(Lcg& random, double x, double y, double r, int n) {
    Ring ring;
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * 3.141592653589793 * (i + 0.8 * random.unit()) / n;
        const double radius = r * (1 + 2 * random.unit());
        ring.push_back(std::round((x + radius * std::cos(angle)) * 100) / 100);
        ring.push_back(std::round((y + radius * std::sin(angle)) * 100) / 100);
    }
    ring.push_back(ring[0]);
    ring.push_back(ring[1]);
    return ring;
}

// A plot's boundary: a quadrilateral of 40 to 120 m a side, its 20 vertices
// along its sides within 10 cm of them (the neighbours' corners), to the centimetre, closed.
Ring plotRing(Lcg& random, double x, double y) {
    double corners[8];
    for (int c = 0; c < 4; ++c) {
        const double angle = 2 * 3.141592653589793 * (c + 0.3 * random.unit()) / 4;
        const double radius = 40 + 40 * random.unit();
        corners[2 * c] = x + radius * std::cos(angle), corners[2 * c + 1] = y + radius * std::sin(angle);
    }
    Ring ring;
    for (int i = 0; i < 20; ++i) {
        const int c = i / 5, d = (c + 1) % 4;
        const double t = (i % 5) / 5.0;
        const double jitter = i % 5 == 0 ? 0 : 0.2 * random.unit() - 0.1;
        ring.push_back(std::round((corners[2 * c] + t * (corners[2 * d] - corners[2 * c]) + jitter) * 100) / 100);
        ring.push_back(std::round((corners[2 * c + 1] + t * (corners[2 * d + 1] - corners[2 * c + 1])) * 100) / 100);
    }
    ring.push_back(ring[0]);
    ring.push_back(ring[1]);
    return ring;
}

// 100,000 parcels of 20 vertices about the frame lines of zone 6, jagged stars
// (their edges turning back and forth along X) or plots, each with `holes` holes.
std::vector<std::vector<Ring>> parcels(int holes, bool plots = false) {
    Lcg random{20270102};
    std::vector<std::vector<Ring>> out;
    for (int k = 0; k < 100'000; ++k) {
        const double x = 5'800'000 + 4000 * random.unit(), y = 6'500'000 + 4000 * random.unit();
        std::vector<Ring>& rings = out.emplace_back();
        rings.push_back(plots ? plotRing(random, x, y) : starRing(random, x, y, 50, 20));
        for (int h = 0; h < holes; ++h) rings.push_back(starRing(random, x + (h - 0.5) * 20, y, 4, 8));
    }
    return out;
}

void parcelsChecked(benchmark::State& state) {
    const std::vector<std::vector<Ring>> polygons = parcels(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const auto& rings : polygons) {
            benchmark::DoNotOptimize(naroze::sheets::properCrossing(rings));
            benchmark::DoNotOptimize(naroze::sheets::misplacedHole(rings));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polygons.size()));
}
BENCHMARK(parcelsChecked)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void plotsChecked(benchmark::State& state) {
    const std::vector<std::vector<Ring>> polygons = parcels(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        for (const auto& rings : polygons) {
            benchmark::DoNotOptimize(naroze::sheets::properCrossing(rings));
            benchmark::DoNotOptimize(naroze::sheets::misplacedHole(rings));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polygons.size()));
}
BENCHMARK(plotsChecked)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The cut itself on the same plots at 1:1000, for the check's share beside it.
void plotsCut(benchmark::State& state) {
    const std::vector<std::vector<Ring>> polygons = parcels(0, true);
    for (auto _ : state) {
        for (const auto& rings : polygons) {
            benchmark::DoNotOptimize(naroze::sheets::cutPolygon(rings, naroze::sheets::Scale::s1000, 2));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polygons.size()));
}
BENCHMARK(plotsCut)->Unit(benchmark::kMillisecond);

// The same parcels' coordinates only read and summed: the part of the time above that is
// fetching the parcels from memory, which the cut has just read.
void parcelsRead(benchmark::State& state) {
    const std::vector<std::vector<Ring>> polygons = parcels(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (const auto& rings : polygons) {
            for (const Ring& ring : rings) {
                for (const double v : ring) sum += v;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polygons.size()));
}
BENCHMARK(parcelsRead)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// A commune's boundary: n vertices about a circle of 3 km, waving by 300 m, each within a metre.
Ring boundaryRing(Lcg& random, int n) {
    Ring ring;
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * 3.141592653589793 * i / n;
        const double radius = 3000 + 300 * std::sin(7 * angle) + random.unit();
        ring.push_back(std::round((5'800'000 + radius * std::cos(angle)) * 100) / 100);
        ring.push_back(std::round((6'500'000 + radius * std::sin(angle)) * 100) / 100);
    }
    return ring;
}

// A road's parcel 10 km long along Y and 10 m wide, n vertices a side.
Ring roadRing(int n) {
    Ring ring;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < n; ++i) {
            const double t = side == 0 ? i : n - 1 - i;
            ring.push_back(5'800'000 + side * 10 + std::round(100 * std::sin(t * 0.001)) / 100);
            ring.push_back(6'500'000 + 10'000 * t / n);
        }
    }
    return ring;
}

void longRing(benchmark::State& state) {
    Lcg random{7};
    const std::vector<Ring> rings = {boundaryRing(random, static_cast<int>(state.range(0)))};
    for (auto _ : state) benchmark::DoNotOptimize(naroze::sheets::properCrossing(rings));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(longRing)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void roadParcel(benchmark::State& state) {
    const std::vector<Ring> rings = {roadRing(static_cast<int>(state.range(0)))};
    for (auto _ : state) benchmark::DoNotOptimize(naroze::sheets::properCrossing(rings));
    state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(roadParcel)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
