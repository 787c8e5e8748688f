#include "base/FreedMemory.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Presenter {

void mapLargeAllocations()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from raising it to the size of
    // the last large block freed (up to 32 MiB, just above a 3840x2160
    // picture), which is what keeps freed pictures in the heaps. Smaller
    // than the smallest display's picture, larger than anything per frame.
    ::mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace Presenter
