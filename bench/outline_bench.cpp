// The outline writer over the show's busiest stretches, beside the plain
// reference drawer that tests every point. Each iteration draws the whole
// stretch: checking and converting every call, then walking and writing it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/outline_workloads.h"
#include "services/ellipse.h"
#include "services/screen.h"
#include "tests/ellipse/ellipse_reference.h"

namespace korvel::bench {
namespace {

ScreenState& bench_screen() {
    static ScreenState screen = [] {
        ScreenState fresh;
        fresh.foreground_colour = 15;
        fresh.default_aspect = 1.0F;
        return fresh;
    }();
    return screen;
}

void draw_all(benchmark::State& state, const std::vector<platform::DrawingCall>& calls) {
    ScreenState& screen = bench_screen();
    screen.pixels.fill(7);
    for (auto _ : state) {
        for (const platform::DrawingCall& call : calls) {
            const OutlinePlan plan = plan_outline(call, screen);
            write_outline(screen.pixels.data(), plan.outline);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(calls.size()));
}

void draw_all_plainly(benchmark::State& state, const std::vector<platform::DrawingCall>& calls) {
    ScreenState& screen = bench_screen();
    screen.pixels.fill(7);
    for (auto _ : state) {
        for (const platform::DrawingCall& call : calls) {
            benchmark::DoNotOptimize(
                reference::draw_reference(screen.pixels.data(), call, screen.foreground_colour, screen.default_aspect));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(calls.size()));
}

void BM_RingGrowth(benchmark::State& state) { draw_all(state, ring_growth_calls()); }
void BM_RingGrowth_Reference(benchmark::State& state) { draw_all_plainly(state, ring_growth_calls()); }
void BM_EdgeRings(benchmark::State& state) { draw_all(state, edge_ring_calls()); }
void BM_EdgeRings_Reference(benchmark::State& state) { draw_all_plainly(state, edge_ring_calls()); }
void BM_Bouncer(benchmark::State& state) { draw_all(state, bouncer_calls()); }
void BM_Bouncer_Reference(benchmark::State& state) { draw_all_plainly(state, bouncer_calls()); }
void BM_WipeCircle(benchmark::State& state) { draw_all(state, wipe_calls()); }
void BM_WipeCircle_Reference(benchmark::State& state) { draw_all_plainly(state, wipe_calls()); }
void BM_WipeAspect(benchmark::State& state) { draw_all(state, wipe_calls(2.0F)); }
void BM_WipeAspect_Reference(benchmark::State& state) { draw_all_plainly(state, wipe_calls(2.0F)); }

// One circle that lies wholly off the screen about its centre.
void BM_CircleRoundTheScreen(benchmark::State& state) {
    std::vector<platform::DrawingCall> calls = wipe_calls();
    draw_all(state, {calls.back()});
}
void BM_CircleRoundTheScreen_Reference(benchmark::State& state) {
    std::vector<platform::DrawingCall> calls = wipe_calls();
    draw_all_plainly(state, {calls.back()});
}

BENCHMARK(BM_RingGrowth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingGrowth_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EdgeRings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EdgeRings_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bouncer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bouncer_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WipeCircle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WipeCircle_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WipeAspect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WipeAspect_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CircleRoundTheScreen)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CircleRoundTheScreen_Reference)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace korvel::bench
