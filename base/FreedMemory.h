#pragma once

namespace Presenter {

// Hands memory the allocator keeps after large frees (whole-display
// pictures) back to the system, so a long session returns to its idle size.
// Costs a walk over the heap: call it after a release, not per frame.
void returnFreedMemory();

} // namespace Presenter
