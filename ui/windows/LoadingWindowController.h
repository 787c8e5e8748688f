#pragma once

#include "base/ClockTimer.h"

#include <QWidget>

#include <functional>

#include <memory>

namespace Ui {
class LoadingWindowController;
}

namespace Presenter {

class BackgroundView;

// The splash shown at start: it closes itself after three seconds, on a
// click, on Escape or when it loses the focus, and then hands over once.
class LoadingWindowController : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingWindowController(
        std::function<void()> displayMain, const Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~LoadingWindowController() override;

    static constexpr int DisplayMs = 3000;

    void windowDidLoad();
    void switchWindow();
    bool isClosed() const { return m_closed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void delayAction();

    std::function<void()> m_displayMain;
    std::unique_ptr<Ui::LoadingWindowController> m_ui;
    bool m_closed = false;
    bool m_eventMonitor = false;
    ClockTimer m_timer;
};

} // namespace Presenter
