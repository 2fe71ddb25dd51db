#include "effects/effects.h"

#include "effects/routines.h"

namespace sv {

void runEffect(State& state, Machine& machine, int tool) {
    switch (tool) {
    case 1:
    case 2:
    case 3:
    case 4: fx::singleEffect(state, machine, tool); break;
    case 5: fx::twoBursts(state, machine); break;
    case 6: fx::twoShowers(state, machine); break;
    case 7: fx::twoStars(state, machine); break;
    case 8: fx::threeBursts(state, machine); break;
    case 9: fx::multipleSmallBursts(state, machine); break;
    case 10: fx::multipleSmallStars(state, machine); break;
    case 11: fx::multipleLargeBursts(state, machine); break;
    case 12: fx::multipleShowers(state, machine); break;
    case 13: fx::flagRoutine(state, machine); break;
    default: break;  // no effect: the runner goes straight on
    }
}

}  // namespace sv
