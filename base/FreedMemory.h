#pragma once

namespace Presenter {

// Whole-display pictures (a still picture of each display, its darkened
// copy) are allocated and freed once per scene, some on worker threads.
// Left to the allocator's defaults they stay in its heaps once freed, a
// picture's worth per thread, and a long session grows by hundreds of
// megabytes. Called once at start, before any thread: every allocation of
// a picture's size is mapped on its own, so freeing it returns it.
void mapLargeAllocations();

// Hands what the allocator still keeps of freed memory back to the system.
// Costs a walk over the heaps: call it after a release, not per frame.
void returnFreedMemory();

} // namespace Presenter
