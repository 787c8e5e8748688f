#pragma once

#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsWindowInterface.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class SettingWindowController;
}

namespace Presenter {

class SettingViewController;

// The settings window: frameless with its own 40-point title strip, moved
// by dragging its background, hidden by Escape and when the application
// loses the focus. Created once; it lives until the application ends.
class SettingWindowController : public QWidget, public SettingsWindowInterface
{
    Q_OBJECT

public:
    explicit SettingWindowController(const SettingsContext &context, QWidget *parent = nullptr);
    ~SettingWindowController() override;

    SettingViewController *contentViewController() const { return m_content; }

    void updateScale(bool increase, qint64 scene) override;
    void updateDevice(bool timerOnly) override;
    void qrSync() override;
    void showHelp() override;
    void setFirmwareVersion(quint32 version) override;
    void reconfigureCustomKey() override;
    void showIdInfo() override;

    void showWindow() override;
    void hideWindow() override;
    bool isWindowVisible() const override { return isVisible(); }

    bool hidesOnDeactivate() const { return m_hidesOnDeactivate; }
    void setHidesOnDeactivate(bool on) { m_hidesOnDeactivate = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void windowDidLoad();
    void addEventListener();

    std::unique_ptr<Ui::SettingWindowController> m_ui;
    SettingViewController *m_content = nullptr;
    bool m_hidesOnDeactivate = true;
    QPoint m_dragOffset;
    QPoint m_pressAt;
    bool m_pressed = false; // the left button went down on a background
    bool m_dragging = false; // and the pointer went far enough to move it
};

} // namespace Presenter
