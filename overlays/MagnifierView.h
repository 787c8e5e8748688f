#pragma once

#include "overlays/MagnifierLens.h"
#include "overlays/OverlayView.h"

#include <QImage>

namespace Presenter {

class OverlaySource;

// Scene 2: an enlarged circle of a still picture of the display, taken once
// just after the scene opens, framed by a black ring.
class MagnifierView : public OverlayView
{
    Q_OBJECT
public:
    MagnifierView(OverlaySource &source, OverlayPlatform &platform, QWidget *parent = nullptr);

    void viewDidLoad() override;
    void updateScreen(const SceneDisplay &display) override;
    void sceneOpen(qint64 scene) override;
    void releaseCaches() override;
    void sceneRefresh() override;
    void updateScale(qint64 level) override;
    void updateGray(qint64 level) override;
    void updateMagnification(qint64 factor) override;
    void paint(QPainter &painter, const QRegion &dirty) override;

    void screenCapture();
    int captureStatus() const { return m_captureStatus; }
    void setCaptureStatus(int status) { m_captureStatus = status; }
    // Scheduled steps after an opening before the picture is taken.
    static constexpr int captureStepMs = 20;

    qint64 scale() const { return m_scale; }
    qint64 gray() const { return m_gray; }
    qint64 magnification() const { return m_magnification; }
    const QImage &screenView() const { return m_screenView; }
    QRectF circle() const { return m_circle; }
    // No picture could be had for this opening: the lens says so instead.
    bool cannotCapture() const { return m_cannotCapture; }
    // The user does not allow the capture: the lens tells how to again.
    bool captureRefused() const { return m_captureRefused; }
    static QString cannotCaptureText();
    static QString captureRefusedText();

private:
    void placeCircle();
    void takePicture(QImage picture);
    void paintCannotCapture(QPainter &painter);

    OverlaySource &m_config;
    OverlayPlatform &m_platform;
    qint64 m_scale = 0;
    qint64 m_gray = 0;
    qint64 m_magnification = 1;
    bool m_cursorShow = false;
    QCursor m_cursorBank;
    QImage m_screenView;
    MagnifierLens m_lens;
    int m_captureStatus = 0;
    unsigned m_opening = 0;
    bool m_cannotCapture = false;
    bool m_captureRefused = false;
    QRectF m_circle;
};

} // namespace Presenter
