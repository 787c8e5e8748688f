#pragma once

#include "device/HidManager.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace Presenter {

class ClickerLink;
class VirtualClicker;

// The pad of the demo: pressing it holds the laser key, and while it is
// held the clicker moves towards where it was pressed, faster the farther
// from the centre. (The real pointer follows the clicker, so the pad reads
// the press point, not the moving pointer.)
class MotionPad : public QWidget
{
    Q_OBJECT

public:
    explicit MotionPad(QWidget *parent = nullptr);

signals:
    void held();
    void moved(int dx, int dy);
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTimer m_timer;
    QPoint m_offset;
    bool m_pressed = false;
};

// `presenter --demo`: a virtual clicker on an in-process receiver and a
// window with its keys, so every scene can be tried without the hardware.
class DemoWindow : public QWidget
{
    Q_OBJECT

public:
    DemoWindow(ClickerLink &link, VirtualClicker &clicker, QWidget *parent = nullptr);
    ~DemoWindow() override;

    static constexpr int TickMs = 50;

private:
    void updateState();

    ClickerLink &m_link;
    VirtualClicker &m_clicker;
    HidDeviceId m_device = 0;
    QTimer m_tick;
    QPushButton *m_receiver = nullptr;
    QPushButton *m_power = nullptr;
    QPushButton *m_battery = nullptr;
    QLabel *m_state = nullptr;
};

} // namespace Presenter
