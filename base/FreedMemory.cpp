#include "base/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Presenter {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // Pictures below the allocator's (rising) mmap threshold come from the
    // heap, which keeps their pages once freed; the trim gives back free
    // pages anywhere in it, not only at its top.
    ::malloc_trim(0);
#endif
}

} // namespace Presenter
