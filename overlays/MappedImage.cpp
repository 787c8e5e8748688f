/*
 * Backs an image's pixels with an anonymous memory mapping and gives QImage the cleanup function
 * that unmaps it, falling back to an ordinary QImage for an empty size, an unusable depth or a
 * failed mapping.
 */
#include "overlays/MappedImage.h"

#include <sys/mman.h>

namespace Presenter {

namespace {

// Travels with the image as its cleanup argument, because munmap needs the length as well as the
// address.
struct Mapping
{
    void *data;
    size_t size;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    ::munmap(mapping->data, mapping->size);
    delete mapping;
}

} // namespace

QImage mappedImage(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth <= 0)
        return QImage(size, format);
    // Rows aligned to 32 bits, as QImage lays them out.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    void *data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return QImage(size, format);
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), bytesPerLine, format, unmap,
        new Mapping{data, bytes});
}

} // namespace Presenter
