/*
 * Loads pictures from the compiled-in Qt resources and marks them as double density, so 32 pixels
 * are laid out as 16 points.
 */
#include "ui/controls/UiImages.h"

#include <QFile>

// Outside the namespace: the resource initialiser has a global name.
static void initUiResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace Presenter {

static constexpr qreal imageScale = 2.0;

static QString pathOf(const QString &name)
{
    // The local static registers the resources once, before the first path is handed out.
    static const bool initialised = (initUiResources(), true);
    Q_UNUSED(initialised);
    return QStringLiteral(":/ui/images/%1.png").arg(name);
}

QImage uiImage(const QString &name)
{
    QImage image(pathOf(name));
    image.setDevicePixelRatio(imageScale);
    return image;
}

QPixmap uiPixmap(const QString &name)
{
    return QPixmap::fromImage(uiImage(name));
}

} // namespace Presenter
