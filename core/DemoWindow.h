#pragma once

#include "device/HidManager.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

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

public:
    // Where the hint is written, and the circle above it.
    QRect hintRect() const;
    QRectF circleRect() const;

private:
    QString hint() const;

    QTimer m_timer;
    QPoint m_offset;
    bool m_pressed = false;
};

// `presenter --demo`: a virtual clicker on an in-process receiver and a
// window with its keys, so every scene can be tried without the hardware.
// It floats above the overlays, as the clicker in the hand would, so it
// stays usable while they show; it is moved by its title strip, and closing
// it ends the demo.
class DemoWindow : public QWidget
{
    Q_OBJECT

public:
    // windowsAbove counts the overlays that cover this one (0 without X11).
    DemoWindow(ClickerLink &link, VirtualClicker &clicker, std::function<int(const QWidget &)> windowsAbove,
        QWidget *parent = nullptr);
    ~DemoWindow() override;

    static constexpr int TickMs = 50;
    static constexpr int OnTopCheckMs = 100;

    // Whether a key typed belongs to the virtual clicker, not to what is
    // shown: while its pad holds the laser, every key; on the window, its
    // aperture keys and mnemonics (with Alt). Escape never; any other key
    // ends a scene or the black screen as over the slide.
    static bool isClickerKey(int key, Qt::KeyboardModifiers modifiers, bool windowActive, bool laserHeld);

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // +, = (the same key unshifted) and −: the clicker's aperture keys.
    static bool isApertureKey(int key);
    void updateState();

    ClickerLink &m_link;
    VirtualClicker &m_clicker;
    std::function<int(const QWidget &)> m_windowsAbove;
    HidDeviceId m_device = 0;
    QTimer m_tick;
    QTimer m_onTop;
    QWidget *m_titleStrip = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
    QPushButton *m_receiver = nullptr;
    QPushButton *m_power = nullptr;
    QPushButton *m_battery = nullptr;
    QLabel *m_state = nullptr;
};

} // namespace Presenter
