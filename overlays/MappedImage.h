#pragma once

#include <QImage>
#include <QSize>

namespace Presenter {

// A picture whose pixels are a mapping of their own: they go back to the
// system as soon as the last copy is gone, whichever thread made them. For
// whole-display pictures made off the main thread, which the allocator
// would otherwise keep in that thread's heap once freed. A plain image when
// mapping fails.
QImage mappedImage(QSize size, QImage::Format format);

} // namespace Presenter
