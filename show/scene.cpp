// Placeholder until the scene lands.
#include "show/scene.h"

namespace sv {
void sceneSetup(State&, Machine& machine) { machine.cls(); machine.graphicsMode(); }
void restoreScene(State& state, Machine& machine) { machine.put(0, 0, state.images.snapshotImage(), PutMode::Copy); }
}  // namespace sv
