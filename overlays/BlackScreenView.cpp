/*
 * Paints an opaque black surface with either a count-down or a QR code for a shared link, chosen
 * by m_screenTimer. In timer mode a repeating timer polls the overlay source for the remaining
 * time, raises the alert when it runs out and asks for a repaint. In share mode the code image is
 * kept together with the inputs it was made from, and painting makes it if it is still missing.
 * viewDidLoad has to come before the first paint, because it sets up the fonts that both drawings
 * use.
 */
#include "overlays/BlackScreenView.h"

#include "base/Localized.h"
#include "diagnostics/Log.h"
#include "overlays/OverlayGeometry.h"
#include "overlays/OverlaySource.h"
#include "overlays/QrCodeGenerator.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

namespace Presenter {

BlackScreenView::BlackScreenView(OverlaySource &source, OverlayPlatform &platform, QWidget *parent)
    : OverlayView(parent)
    , m_config(source)
    , m_platform(platform)
{
    connect(&source, &OverlaySource::qrLogoChanged, this, &BlackScreenView::logoChanged);
}

BlackScreenView::~BlackScreenView() = default;

QUrl BlackScreenView::alertSound()
{
    return QUrl(QStringLiteral("qrc:/overlays/sounds/ScreenTimerAlert.wav"));
}

void BlackScreenView::viewDidLoad()
{
    m_screenTimer = false;
    closeScreenTimer();
    fillPrimaryDisplay();
    // Tabular digits keep the count-down from jittering as it ticks.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    m_screenTimerFont = font;
    m_screenTimerFont.setPixelSize(160);
    m_screenTotalFont = font;
    m_screenTotalFont.setPixelSize(24);
    m_qrCode = QImage();
    m_qrPasswd.clear();
}

// The immediately flag matters only for the share code, where it becomes the force argument of
// updateQrCode.
void BlackScreenView::blackScreen(bool on, bool screenTimer, bool immediately)
{
    if (on) {
        m_screenTimer = screenTimer;
        if (screenTimer)
            openScreenTimer();
        else
            updateQrCode(immediately);
    } else {
        m_screenTimer = false;
        closeScreenTimer();
    }
    update();
}

void BlackScreenView::openScreenTimer()
{
    // Opening again while the timer runs keeps that timer and only resets the counters below.
    if (!m_refreshTimer) {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setInterval(refreshIntervalMs);
        connect(m_refreshTimer, &QTimer::timeout, this, &BlackScreenView::timerRefresh);
        m_refreshTimer->start();
    }
    // With a previous count of zero, a timer that has already run out raises no alert on the first
    // tick.
    m_screenTimerCount = 0;
    m_silentTimeUp = false;
    m_refreshTicks = 0;
}

void BlackScreenView::closeScreenTimer()
{
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    m_screenTimerSound.reset();
    m_silentTimeUp = false;
}

void BlackScreenView::timerRefresh()
{
    const quint32 remaining = m_config.getAlaramResTime();
    // Only the step from non-zero to zero counts: readings of 1, 0, 0 alert once, at the second,
    // because the count stored below is 0 by the third.
    if (remaining == 0 && m_screenTimerCount != 0) {
        m_screenTimerSound.reset();
        // QFile needs the resource as a file name: the URL
        // qrc:/overlays/sounds/ScreenTimerAlert.wav has the path
        // /overlays/sounds/ScreenTimerAlert.wav, and the colon in front makes it one.
        if (QFile::exists(QLatin1Char(':') + alertSound().path())) {
            logWrite("屏幕计时时间到");
            m_screenTimerSound = m_platform.playLooping(alertSound());
        }
        // Covers both a missing sound resource and a platform that returned no sound; either way
        // drawTimer passes it on to the timer face.
        m_silentTimeUp = !m_screenTimerSound;
    }
    m_screenTimerCount = remaining;
    ++m_refreshTicks;
    update();
}

void BlackScreenView::updateQrCode(bool force)
{
    // Forcing skips the test for an empty link or hidden mode, so a code is requested whatever
    // those settings say.
    if (!force) {
        const QString url = m_config.qrUrl();
        if (url.isEmpty() || m_config.qrMode() == qrModeHidden) {
            m_qrCode = QImage();
            m_qrPasswd.clear();
            return;
        }
    }
    m_qrPasswd = m_config.qrPassword();
    makeQrCode();
    update();
}

void BlackScreenView::logoChanged()
{
    // Only a code already made shows the old logo; a missing one is made at
    // the next redraw with the new logo anyway.
    if (m_qrCode.isNull())
        return;
    makeQrCode();
    update();
}

void BlackScreenView::makeQrCode()
{
    const QImage logo = m_config.qrLogoImage();
    const QrInput input{m_config.qrUrl(), logo.cacheKey(), size(), devicePixelRatioF()};
    // The logo's cache key, the view size and the pixel ratio count as well as the link, so a
    // change in one of them encodes again. A null code never passes as current, so a failed
    // attempt is repeated when a later paint still finds a link to show.
    if (!m_qrCode.isNull() && input == m_qrInput)
        return;
    m_qrInput = input;
    m_qrCode = QrCodeGenerator::generateQRCodeWithData(
        input.url, logo, OverlayGeometry::qrSide(size()), input.ratio);
}

void BlackScreenView::paint(QPainter &painter, const QRegion &)
{
    painter.fillRect(rect(), Qt::black);
    if (m_screenTimer)
        drawTimer(painter);
    else
        drawShareCode(painter);
}

void BlackScreenView::drawTimer(QPainter &painter)
{
    const quint32 remaining = m_config.getAlaramResTime();
    const QString countdown = OverlayGeometry::countdownText(remaining);
    const qint64 duration = m_config.timerDuration();
    const QString total = OverlayGeometry::totalTimeText(duration);
    const QFontMetricsF countdownMetrics(m_screenTimerFont, this);
    const QFontMetricsF totalMetrics(m_screenTotalFont, this);
    const QSizeF countdownSize(countdownMetrics.horizontalAdvance(countdown), countdownMetrics.height());
    // The layout is built from the measured text, so the fonts measured here must be the ones
    // drawn with below.
    const OverlayGeometry::TimerLayout layout = OverlayGeometry::timerLayout(
        size(), countdownSize, totalMetrics.height(), OverlayGeometry::elapsedPercent(duration, remaining));

    const OverlayGeometry::TimerFace face
        = OverlayGeometry::timerFace(remaining, m_config.timerPaused(), m_silentTimeUp, m_refreshTicks);

    painter.setFont(m_screenTimerFont);
    // Only the digits can be left out of a frame; the total, the bar and a note are drawn
    // regardless.
    if (face.countdownShown) {
        painter.setPen(face.color);
        painter.drawText(layout.countdown, Qt::AlignHCenter | Qt::AlignTop, countdown);
    }
    painter.setPen(Qt::white);
    painter.setFont(m_screenTotalFont);
    painter.drawText(layout.total, Qt::AlignHCenter | Qt::AlignTop, total);
    painter.fillRect(layout.elapsed, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    painter.fillRect(layout.rest, QColor::fromRgbF(0, 1, 0));
    if (!face.note.isEmpty()) {
        painter.setPen(face.color);
        painter.drawText(layout.note, Qt::AlignHCenter | Qt::AlignTop, face.note);
    }
}

void BlackScreenView::drawShareCode(QPainter &painter)
{
    // The link and mode are consulted only while there is no code; one already made is painted
    // without asking again.
    if (m_qrCode.isNull()) {
        const QString url = m_config.qrUrl();
        if (!url.isEmpty() && m_config.qrMode() != qrModeHidden) {
            makeQrCode();
            m_qrPasswd = m_config.qrPassword();
        }
        if (m_qrCode.isNull())
            return; // nothing to share, or a link too long for a code
    }
    // The password decides the layout as well as the text, so it has to be settled before this
    // point.
    const OverlayGeometry::QrLayout layout = OverlayGeometry::qrLayout(size(), !m_qrPasswd.isEmpty());
    if (!m_qrPasswd.isEmpty()) {
        QFont font = m_screenTotalFont;
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(layout.password, Qt::AlignHCenter | Qt::AlignTop,
            localized("LabelPassword", QStringLiteral("密码")) + QLatin1Char(' ') + m_qrPasswd);
    }
    painter.drawImage(layout.code, m_qrCode);
}

} // namespace Presenter
