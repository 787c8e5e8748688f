#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>

namespace Presenter {

// What the overlay views read from the settings store and the device link.
// The application hands in the real stores; tests hand in plain values.
class OverlaySource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual qint64 scaleLevelSpotlight() = 0;
    virtual qint64 scaleLevelMagnifier() = 0;
    virtual qint64 scaleLevelLaser() = 0;
    virtual qint64 grayLevelSpotlight() = 0;
    virtual qint64 magnification() = 0;
    virtual qint64 laserColor() = 0;
    virtual bool cursorShow() = 0;
    virtual qint64 timerDuration() = 0;
    virtual QString qrUrl() = 0;
    virtual qint64 qrMode() = 0;
    virtual QString qrPassword() = 0;
    virtual QImage qrLogoImage() = 0;

    // The tracked pointer, already in Qt's global logical coordinates.
    virtual QPointF spotPosition() = 0;
    // Seconds left on the screen timer; 0 when it is off or over.
    virtual quint32 getAlaramResTime() = 0;
    // A count-down held by the presenter; its seconds are still answered above.
    virtual bool timerPaused() { return false; }

signals:
    // A fetched share logo arrived; a code on show must be made again.
    void qrLogoChanged();
};

// Share-code display mode in which the black screen shows no code.
inline constexpr qint64 qrModeHidden = 2;

} // namespace Presenter
