#pragma once

namespace Presenter {

// Hands what the allocator keeps of freed memory back to the system: the
// whole-display pictures of a scene, freed on the main thread, otherwise
// stay in its heap. Costs a walk over the heaps: call it after a release,
// not per frame.
void returnFreedMemory();

} // namespace Presenter
