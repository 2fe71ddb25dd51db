#include "machine/backend.h"

namespace sv {

// Defined here so the interface's vtable has one home.
Backend::~Backend() = default;

}  // namespace sv
