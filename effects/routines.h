// The effects, one per source, as the dispatch calls them.
#pragma once

#include "platform/machine.h"
#include "shell/state.h"

namespace sv::fx {

void singleEffect(State& state, Machine& machine, int tool);  // tools 1-4
void twoBursts(State& state, Machine& machine);               // tool 5
void twoShowers(State& state, Machine& machine);              // tool 6
void twoStars(State& state, Machine& machine);                // tool 7
void threeBursts(State& state, Machine& machine);             // tool 8
void multipleSmallBursts(State& state, Machine& machine);     // tool 9
void multipleSmallStars(State& state, Machine& machine);      // tool 10
void multipleLargeBursts(State& state, Machine& machine);     // tool 11
void multipleShowers(State& state, Machine& machine);         // tool 12
void flagRoutine(State& state, Machine& machine);             // tool 13

// The flag's rise and settle, on their own: after them the four pieces'
// rectangles show exactly the pieces.
void flagRiseAndSettle(State& state, Machine& machine);

}  // namespace sv::fx
