// The demo set-up: loads the built-in demo display of 20 routines.
#include "show/steps.h"

#include <array>
#include <cstdint>

namespace sv {

namespace {

struct DemoRoutine {
    std::int16_t tool;
    std::int16_t repeat;
};

// Tool and repeat count of each routine, in running order. Their tool
// seconds add up to 170.6.
constexpr std::array<DemoRoutine, 20> DemoDisplay{{
    {1, 1}, {2, 1},  {4, 1}, {3, 1}, {9, 20}, {5, 1},  {6, 1},  {7, 1},  {10, 25}, {8, 1},
    {7, 1}, {9, 25}, {6, 1}, {8, 1}, {12, 8}, {11, 6}, {12, 9}, {11, 8}, {12, 10}, {13, 1},
}};

}  // namespace

Step demoSetup(State& state, Machine&) {
    state.routineCount = static_cast<std::int16_t>(DemoDisplay.size());
    for (std::size_t k = 0; k < DemoDisplay.size(); ++k) {
        state.toolNumber[k + 1] = DemoDisplay[k].tool;
        state.repeatCount[k + 1] = DemoDisplay[k].repeat;
    }
    return Step::PrepareShow;
}

}  // namespace sv
