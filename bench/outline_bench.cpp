// The outline writer over the show's busiest stretches, beside the plain
// reference drawer that tests every point. Each iteration draws the whole
// stretch: checking and converting every call, then walking and writing it.
// The plain names draw as the recorder does, telling one box a call; the
// _Tiles ones also mark the tiles they write, as for a live display.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/outline_workloads.h"
#include "platform/headless/headless.h"
#include "services/ellipse.h"
#include "services/screen.h"
#include "tests/ellipse/ellipse_reference.h"

namespace korvel::bench {
namespace {

// The screen is built once, on the first call, and handed out by reference, so the benchmarks here
// all draw on the same pixels. Both the writer and the reference drawer take their foreground
// colour and default aspect from it, which keeps the two sides drawing the same outlines.
ScreenState& bench_screen() {
    static ScreenState screen = [] {
        ScreenState fresh;
        fresh.foreground_colour = 15;
        fresh.default_aspect = 1.0F;
        return fresh;
    }();
    return screen;
}

// Times planning and writing together: each call is planned against the shared screen and its
// outline is written at once, before the next call is planned.
void draw_all(benchmark::State& state, const std::vector<platform::DrawingCall>& calls, bool tiles = false) {
    ScreenState& screen = bench_screen();
    // The fill happens once, ahead of the timed loop, so the starting picture does not depend on
    // which benchmark ran before. It is not repeated between iterations: from the second one on,
    // outlines land on those already drawn.
    screen.pixels.fill(7);
    // This flag lives in shared headless state. It is set before the loop and put back to false
    // after it, or a later benchmark in the same process could inherit the tile marking.
    headless::state().keep_tiles = tiles;
    for (auto _ : state) {
        for (const platform::DrawingCall& call : calls) {
            const OutlinePlan plan = plan_outline(call, screen);
            write_outline(screen.pixels.data(), plan.outline);
        }
        // Makes the compiler treat the pixel memory as read here, so the writes cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    headless::state().keep_tiles = false;
    // An item is one drawing call, not one stretch. A pass over 130 rings therefore counts 130
    // items, and rates can be compared between stretches of different length.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(calls.size()));
}

// The counterpart of draw_all for the reference drawer, with the same screen, fill and item count,
// so the two timings differ by the drawing alone. There is no plan step, as draw_reference takes
// the call itself.
void draw_all_plainly(benchmark::State& state, const std::vector<platform::DrawingCall>& calls) {
    ScreenState& screen = bench_screen();
    screen.pixels.fill(7);
    for (auto _ : state) {
        for (const platform::DrawingCall& call : calls) {
            // Keeps the returned value in use, so the call cannot be optimised away for having an
            // ignored result.
            benchmark::DoNotOptimize(
                reference::draw_reference(screen.pixels.data(), call, screen.foreground_colour, screen.default_aspect));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(calls.size()));
}

// In each of these wrappers the list is built as an argument, before draw_all enters its timed
// loop, so building it is not measured.
void ring_growth(benchmark::State& state) { draw_all(state, ring_growth_calls()); }
void ring_growth_tiles(benchmark::State& state) { draw_all(state, ring_growth_calls(), true); }
void ring_growth_reference(benchmark::State& state) { draw_all_plainly(state, ring_growth_calls()); }
void edge_rings(benchmark::State& state) { draw_all(state, edge_ring_calls()); }
void edge_rings_tiles(benchmark::State& state) { draw_all(state, edge_ring_calls(), true); }
void edge_rings_reference(benchmark::State& state) { draw_all_plainly(state, edge_ring_calls()); }
void bouncer(benchmark::State& state) { draw_all(state, bouncer_calls()); }
void bouncer_tiles(benchmark::State& state) { draw_all(state, bouncer_calls(), true); }
void bouncer_reference(benchmark::State& state) { draw_all_plainly(state, bouncer_calls()); }
void wipe_circle(benchmark::State& state) { draw_all(state, wipe_calls()); }
void wipe_circle_tiles(benchmark::State& state) { draw_all(state, wipe_calls(), true); }
void wipe_circle_reference(benchmark::State& state) { draw_all_plainly(state, wipe_calls()); }
// The same 1000 radii as wipe_circle, but each call carries its own aspect of 2 instead of relying
// on the screen's default of 1.
void wipe_aspect(benchmark::State& state) { draw_all(state, wipe_calls(2.0F)); }
void wipe_aspect_tiles(benchmark::State& state) { draw_all(state, wipe_calls(2.0F), true); }
void wipe_aspect_reference(benchmark::State& state) { draw_all_plainly(state, wipe_calls(2.0F)); }

// One circle that lies wholly off the screen about its centre: radius 1000.
void circle_round_the_screen(benchmark::State& state) { draw_all(state, {wipe_calls().back()}); }
// The braces copy the last wipe call into a list of one, so an iteration draws a single circle.
void circle_round_the_screen_tiles(benchmark::State& state) { draw_all(state, {wipe_calls().back()}, true); }
void circle_round_the_screen_reference(benchmark::State& state) { draw_all_plainly(state, {wipe_calls().back()}); }

BENCHMARK(ring_growth)->Name("BM_RingGrowth")->Unit(benchmark::kMicrosecond);
BENCHMARK(ring_growth_tiles)->Name("BM_RingGrowth_Tiles")->Unit(benchmark::kMicrosecond);
BENCHMARK(ring_growth_reference)->Name("BM_RingGrowth_Reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(edge_rings)->Name("BM_EdgeRings")->Unit(benchmark::kMicrosecond);
BENCHMARK(edge_rings_tiles)->Name("BM_EdgeRings_Tiles")->Unit(benchmark::kMicrosecond);
BENCHMARK(edge_rings_reference)->Name("BM_EdgeRings_Reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(bouncer)->Name("BM_Bouncer")->Unit(benchmark::kMicrosecond);
BENCHMARK(bouncer_tiles)->Name("BM_Bouncer_Tiles")->Unit(benchmark::kMicrosecond);
BENCHMARK(bouncer_reference)->Name("BM_Bouncer_Reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(wipe_circle)->Name("BM_WipeCircle")->Unit(benchmark::kMicrosecond);
BENCHMARK(wipe_circle_tiles)->Name("BM_WipeCircle_Tiles")->Unit(benchmark::kMicrosecond);
BENCHMARK(wipe_circle_reference)->Name("BM_WipeCircle_Reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(wipe_aspect)->Name("BM_WipeAspect")->Unit(benchmark::kMicrosecond);
BENCHMARK(wipe_aspect_tiles)->Name("BM_WipeAspect_Tiles")->Unit(benchmark::kMicrosecond);
BENCHMARK(wipe_aspect_reference)->Name("BM_WipeAspect_Reference")->Unit(benchmark::kMicrosecond);
// These three draw one call an iteration where the others draw 130 to 1000, so they report in
// nanoseconds.
BENCHMARK(circle_round_the_screen)->Name("BM_CircleRoundTheScreen")->Unit(benchmark::kNanosecond);
BENCHMARK(circle_round_the_screen_tiles)->Name("BM_CircleRoundTheScreen_Tiles")->Unit(benchmark::kNanosecond);
BENCHMARK(circle_round_the_screen_reference)->Name("BM_CircleRoundTheScreen_Reference")->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace korvel::bench
