// The drawing calls of the show's busiest stretches, as fixed lists.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace korvel::bench {

// One ring growth: radii 1 to 130 about a centre on the screen.
std::vector<platform::DrawingCall> ring_growth_calls();

// Rings of radii 1 to 130 about a centre on the left edge of the screen:
// every one of them crosses the edge.
std::vector<platform::DrawingCall> edge_ring_calls();

// One bouncer phase: 700 circles of radius 20 along a path that bounces off
// the walls 10 pixels in from each edge.
std::vector<platform::DrawingCall> bouncer_calls();

// One wipe: radii 1 to 1000 about (320, 240) in black, without an aspect or
// with the one given.
std::vector<platform::DrawingCall> wipe_calls();
std::vector<platform::DrawingCall> wipe_calls(float aspect);

}  // namespace korvel::bench
