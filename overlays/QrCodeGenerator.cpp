/*
 * Turns text into a QR image in three steps: encode to modules, draw them one pixel each with a
 * quiet border, then enlarge to the wanted device pixels. The overload taking a logo runs these
 * steps first and then stamps the logo over the middle. A null image from encoding passes straight
 * through to the caller.
 */
#include "overlays/QrCodeGenerator.h"

#include "overlays/OverlayGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace Presenter {

QImage QrCodeGenerator::generateQRCodeWithData(
    const QString &text, const QImage &logo, qreal size, qreal devicePixelRatio)
{
    QImage code = generateQRCodeWithData(text, size, Qt::black, Qt::white, devicePixelRatio);
    if (code.isNull() || logo.isNull())
        return code;
    return generateQRCodeWithData(std::move(code), size, logo, 0.25, 5, 5, Qt::white);
}

QImage QrCodeGenerator::generateQRCodeWithData(const QString &text, qreal size, const QColor &color,
    const QColor &backgroundColor, qreal devicePixelRatio)
{
    const QByteArray utf8 = text.toUtf8();
    // A size of 150 at ratio 1.5 gives 225 pixels.
    const int pixels = int(std::lround(size * devicePixelRatio));
    if (utf8.isEmpty() || pixels <= 0)
        return {};
    // The limit counts UTF-8 bytes, not characters: 127 bytes still get H, 128 get M.
    const QRecLevel level = correctionLevel(utf8) == 'H' ? QR_ECLEVEL_H : QR_ECLEVEL_M;
    // Version 0 lets the library pick the smallest code that fits; the deleter frees the result on
    // every return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(
            int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, level),
        &QRcode_free);
    if (!qr)
        return {}; // too long for any code

    // A code 25 modules wide needs a grid of 33, four light modules on each side.
    const int modules = qr->width + 2 * quietZone;
    QImage grid(modules, modules, QImage::Format_RGB32);
    grid.fill(backgroundColor);
    const QRgb fg = color.rgb();
    for (int y = 0; y < qr->width; ++y) {
        const unsigned char *row = qr->data + y * qr->width;
        auto *line = reinterpret_cast<QRgb *>(grid.scanLine(y + quietZone)) + quietZone;
        for (int x = 0; x < qr->width; ++x) {
            // The lowest bit tells dark from light; the other bits describe the module's role and
            // must be masked off.
            if (row[x] & 1)
                line[x] = fg;
        }
    }
    // One factor for both axes, nearest neighbour so module edges stay hard.
    QImage scaled = grid.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The ratio makes a painter on this image work in logical units, which the logo stamp relies
    // on.
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

QImage QrCodeGenerator::generateQRCodeWithData(QImage code, qreal size, const QImage &logoImage, qreal ratio,
    qreal logoImageCornerRadius, qreal logoImageBorderWidth, const QColor &logoImageBorderColor)
{
    const OverlayGeometry::LogoStamp stamp
        = OverlayGeometry::logoStamp(size, ratio, logoImageCornerRadius, logoImageBorderWidth);
    QPainter painter(&code);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Clears the modules under the whole square, including the corners that the rounded clip
    // leaves uncovered.
    painter.fillRect(stamp.square, Qt::white);
    QPainterPath rounded;
    rounded.addRoundedRect(stamp.square, stamp.radius, stamp.radius);
    painter.setPen(QPen(logoImageBorderColor, stamp.border));
    painter.drawPath(rounded);
    // The logo covers the inner half of the border line.
    painter.setClipPath(rounded);
    painter.drawImage(stamp.square, logoImage);
    // Painting must finish before the image is moved out to the caller.
    painter.end();
    return code;
}

} // namespace Presenter
