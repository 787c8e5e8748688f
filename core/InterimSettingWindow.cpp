/*
 * Shows the clicker's state in a small window and carries out the aperture steps. Device state is
 * polled by a timer and also read at once when the delegate reports a change; both ways end in
 * refresh(). A size step goes from the stored level through a limit back into LocalConfig, and
 * then to the callback given at construction.
 */
#include "core/InterimSettingWindow.h"

#include "device/UsbHid.h"
#include "settings/LocalConfig.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace Presenter {

InterimSettingWindow::InterimSettingWindow(LocalConfig &config, UsbHid &usbHid, const QUrl &helpUrl,
    std::function<void(qint64)> updateScale, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_config(config)
    , m_usbHid(usbHid)
    , m_helpUrl(helpUrl)
    , m_updateScale(std::move(updateScale))
{
    setObjectName(QStringLiteral("SettingWindowController"));
    setWindowTitle(QStringLiteral("Presenter"));
    m_state = new QLabel(this);
    m_id = new QLabel(this);
    m_id->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addWidget(m_id);
    resize(360, 160);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &InterimSettingWindow::refresh);
    timer->start(500);
    // Fills the labels now, as the first timeout is half a second away.
    refresh();
}

void InterimSettingWindow::refresh()
{
    int status = 0;
    bool low = false;
    const int bars = m_usbHid.getBatteryStatus(status, low);
    m_state->setText(QStringLiteral("Clicker %1, battery %2/5%3, firmware %4")
                         .arg(m_usbHid.isDeviceOpen() ? QStringLiteral("on") : QStringLiteral("off"))
                         .arg(bars)
                         .arg(low ? QStringLiteral(" (low)") : QString())
                         .arg(m_firmware));
    const QString id = m_usbHid.getDeviceId();
    // An id of "0" is shown as dashes. The text is kept current even while the label is hidden.
    m_id->setText(id == QLatin1String("0") ? QStringLiteral("--------") : QStringLiteral("ID:") + id);
}

void InterimSettingWindow::updateScale(bool increase, qint64 scene)
{
    int level = 0;
    switch (scene) {
    case 1:
        level = m_config.scaleLevelSpotlight();
        break;
    case 2:
        level = m_config.scaleLevelMagnifier();
        break;
    case 3:
        level = m_config.scaleLevelLaser();
        break;
    default:
        // Scenes other than 1 to 3 have no size: nothing is stored and the callback is not called.
        return;
    }
    // Moves by one within 0 to 100. At 100 an increase gives 101, cut back to 100, which is still
    // stored and reported.
    level = qBound(0, level + (increase ? 1 : -1), 100);
    switch (scene) {
    case 1:
        m_config.setScaleLevelSpotlight(level);
        break;
    case 2:
        m_config.setScaleLevelMagnifier(level);
        break;
    // Only scene 3 gets here, since the first switch has returned for the others.
    default:
        m_config.setScaleLevelLaser(level);
        break;
    }
    if (m_updateScale)
        m_updateScale(level);
}

void InterimSettingWindow::updateDevice(bool)
{
    refresh();
}

void InterimSettingWindow::setFirmwareVersion(quint32 version)
{
    // Lower values are ignored and the last accepted version stays on show, 0 until there is one.
    if (version >= 96)
        m_firmware = version;
    refresh();
}

void InterimSettingWindow::showIdInfo()
{
    m_id->setVisible(!m_id->isVisible());
}

void InterimSettingWindow::showHelp()
{
    if (!m_helpUrl.isEmpty())
        QDesktopServices::openUrl(m_helpUrl);
}

} // namespace Presenter
