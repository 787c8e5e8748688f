#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace Presenter {

// Share codes for the black screen. All sizes are logical units; the image is
// made for the given device pixel ratio so that modules stay sharp.
class QrCodeGenerator
{
public:
    // Short links get the strongest error correction, long ones a denser code.
    static char correctionLevel(const QByteArray &utf8) { return utf8.size() < 128 ? 'H' : 'M'; }
    // Modules of white border around the code, part of the scaled image.
    static constexpr int quietZone = 4;

    // Black on white, the logo stamped in the middle when there is one.
    // A null image when the text does not fit in a code.
    static QImage generateQRCodeWithData(
        const QString &text, const QImage &logo, qreal size, qreal devicePixelRatio = 1);
    static QImage generateQRCodeWithData(const QString &text, qreal size, const QColor &color,
        const QColor &backgroundColor, qreal devicePixelRatio = 1);
    // Stamps logo into code (changing it) and answers it.
    static QImage generateQRCodeWithData(QImage code, qreal size, const QImage &logoImage, qreal ratio,
        qreal logoImageCornerRadius, qreal logoImageBorderWidth, const QColor &logoImageBorderColor);
};

} // namespace Presenter
