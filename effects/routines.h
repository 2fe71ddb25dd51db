// The effects, one per source; the dispatch (dispatch.cpp) says which tool
// runs which.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

namespace sv::fx {

// The four single effects; `tool` says which.
void singleEffect(State& state, Machine& machine, int tool);
void twoBursts(State& state, Machine& machine);
void twoShowers(State& state, Machine& machine);
void twoStars(State& state, Machine& machine);
void threeBursts(State& state, Machine& machine);
void multipleSmallBursts(State& state, Machine& machine);
void multipleSmallStars(State& state, Machine& machine);
void multipleLargeBursts(State& state, Machine& machine);
void multipleShowers(State& state, Machine& machine);
void flagRoutine(State& state, Machine& machine);

// The flag's rise and settle, on their own: after them the four pieces'
// rectangles show exactly the pieces.
void flagRiseAndSettle(State& state, Machine& machine);

}  // namespace sv::fx
