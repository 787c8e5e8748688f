#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace Presenter {

// The settings pages' pictures, by the names the pages use ("SwitchOn",
// "BatteryL3", "Presenter", ...). They are drawn at twice their size in
// points, so they stay sharp on high-density displays. A missing name
// gives a null image.
QPixmap uiPixmap(const QString &name);
QImage uiImage(const QString &name);

} // namespace Presenter
