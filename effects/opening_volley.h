// The opening volley the multiple effects fire first, and the burst position
// list they fill.
#pragma once

#include "effects/mechanisms.h"

namespace sv::fx {

// One streak: a 6-point dash in column x that hops up 5 rows at a time while
// h <= heightLimit, each dash shown for `hopPasses` passes and then drawn again in
// colour 0. Returns the number of hops.
int volleyStreak(Fx& fx, int x, int heightLimit, int colour, long hopPasses);

// Fifteen streaks from the middle of the skyline; leaves nothing drawn.
void openingVolley(Fx& fx);

// Entries 1 to n of the burst position list: x = round(x0 + xSpan r), then
// y = round(y0 + ySpan r), for each entry in turn.
void fillBurstPositions(Fx& fx, int n, float x0, float xSpan, float y0, float ySpan);

}  // namespace sv::fx
