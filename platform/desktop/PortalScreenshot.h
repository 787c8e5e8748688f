#pragma once

#include "platform/ScreenCapture.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace Presenter {

// A still picture of the whole desktop from the desktop portal
// (org.freedesktop.portal.Screenshot), for sessions whose X server holds
// none (XWayland). Asked without a dialog; the portal may still ask the
// user the first time. One request at a time: what is asked meanwhile waits
// for the same answer.
class PortalScreenshot : public QObject, public DesktopCapture
{
    Q_OBJECT

public:
    using Done = std::function<void(const QImage &)>;

    explicit PortalScreenshot(const QDBusConnection &bus = QDBusConnection::sessionBus(),
        int timeoutMs = defaultTimeoutMs, QObject *parent = nullptr);
    ~PortalScreenshot() override;

    // done gets the picture, or a null one when no portal answers, it
    // refuses or the picture cannot be read. Never called before take()
    // returns.
    void take(Done done);
    void takeDesktop(Done done) override { take(std::move(done)); }
    bool isBusy() const { return !m_waiting.empty(); }
    // The portal said no and the desktop's permission store holds a "no"
    // for screenshots: the user denied it, which lasts until allowed again.
    bool refused() const override { return m_refused; }

    static constexpr int defaultTimeoutMs = 10000;

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    void listen(const QString &path);
    // A no from the portal: the permission store tells a denial from a
    // failure.
    void lookUpRefusal();
    void finish(const QImage &picture);

    QDBusConnection m_bus;
    QTimer m_timeout;
    QString m_requestPath;
    std::vector<Done> m_waiting;
    unsigned m_requests = 0;
    bool m_refused = false;
};

} // namespace Presenter
