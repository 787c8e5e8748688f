#pragma once

#include "overlays/OverlayView.h"

#include <QFont>
#include <QImage>

#include <memory>

class QTimer;

namespace Presenter {

class OverlaySource;

// The black screen: opaque black with either the screen timer's count-down or
// the share code and its security code.
class BlackScreenView : public OverlayView
{
    Q_OBJECT
public:
    // Both references are stored, so source and platform must outlive the view.
    BlackScreenView(OverlaySource &source, OverlayPlatform &platform, QWidget *parent = nullptr);
    ~BlackScreenView() override;

    void viewDidLoad() override;
    void blackScreen(bool on, bool screenTimer, bool immediately) override;
    void updateQrCode(bool force) override;
    void paint(QPainter &painter, const QRegion &dirty) override;

    void openScreenTimer();
    void closeScreenTimer();
    void timerRefresh();

    // Five polls a second: the shown second lags the source by at most about a fifth of a second
    // while the event loop keeps up.
    static constexpr int refreshIntervalMs = 200;
    static QUrl alertSound();

    bool screenTimer() const { return m_screenTimer; }
    bool timerRunning() const { return m_refreshTimer != nullptr; }
    quint32 screenTimerCount() const { return m_screenTimerCount; }
    bool soundPlaying() const { return m_screenTimerSound != nullptr; }
    // The count-down ran out and no sound could say so: the screen does.
    bool silentTimeUp() const { return m_silentTimeUp; }
    int refreshTicks() const { return m_refreshTicks; }
    const QImage &qrCode() const { return m_qrCode; }
    QString qrPasswd() const { return m_qrPasswd; }
    const QFont &screenTimerFont() const { return m_screenTimerFont; }
    const QFont &screenTotalFont() const { return m_screenTotalFont; }

private:
    void logoChanged();
    void makeQrCode();
    void drawTimer(QPainter &painter);
    void drawShareCode(QPainter &painter);

    OverlaySource &m_config;
    OverlayPlatform &m_platform;
    bool m_screenTimer = false;
    QTimer *m_refreshTimer = nullptr;
    quint32 m_screenTimerCount = 0;
    std::unique_ptr<PlayingSound> m_screenTimerSound;
    bool m_silentTimeUp = false;
    int m_refreshTicks = 0;
    QFont m_screenTimerFont;
    QFont m_screenTotalFont;
    QImage m_qrCode;
    // What m_qrCode was made from, so that an unchanged share is not encoded again.
    struct QrInput
    {
        QString url;
        // QImage::cacheKey() of the logo, which differs once the picture is replaced or altered,
        // so pixels need no comparing.
        qint64 logo = 0;
        QSize size;
        qreal ratio = 0;
        bool operator==(const QrInput &) const = default;
    } m_qrInput;
    QString m_qrPasswd;
};

} // namespace Presenter
