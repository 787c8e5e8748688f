/*
 * Shows a window that plays the part of the clicker's hardware. Buttons, pad, wheel and keys all
 * end in calls on the VirtualClicker, which is attached to the ClickerLink as a device, so the
 * input takes the way through the link. One timer moves the clicker's time forward and another
 * keeps the window above the others. An event filter on the whole application handles dragging and
 * activation. The link and the clicker are held by reference and must outlive the window.
 */
#include "core/DemoWindow.h"

#include "base/Localized.h"
#include "device/ClickerLink.h"
#include "device/VirtualClicker.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace Presenter {

MotionPad::MotionPad(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(180, 180);
    setCursor(Qt::CrossCursor);
    m_timer.setInterval(DemoWindow::TickMs);
    // The distance from the circle's centre sets the speed: a press 30 px right and 12 px above
    // sends (5, -2) on each tick. Fractions are cut off, so an axis less than 6 px off the centre
    // does not move at all.
    connect(&m_timer, &QTimer::timeout, this, [this] { emit moved(m_offset.x() / 6, m_offset.y() / 6); });
}

void MotionPad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0x3A, 0x41, 0x56));
    // The hint takes the bottom, the circle the room above it, so they
    // never cross, whatever the language.
    const QRectF circle = circleRect();
    painter.setPen(QPen(QColor(0x3A, 0x94, 0xF6), 2));
    painter.drawEllipse(circle.center(), 6, 6);
    painter.drawEllipse(circle);
    painter.setPen(Qt::white);
    painter.drawText(hintRect(), Qt::AlignBottom | Qt::AlignHCenter | Qt::TextWordWrap, hint());
}

QString MotionPad::hint() const
{
    return m_pressed ? localized("LabelDemoPadHeld", QStringLiteral("激光已按住：滚轮或 +/− 改变光圈"))
                     : localized("LabelDemoPadIdle", QStringLiteral("按住：激光与移动；滚轮：光圈"));
}

// The texts, font and flags must match those of hint() and paintEvent(), or the measured height
// will not fit what is drawn. bottom() is the last row inside the rectangle, hence the + 1.
QRect MotionPad::hintRect() const
{
    const QRect area = rect().adjusted(6, 6, -6, -6);
    // As tall as the longer of the two hints needs, so the circle keeps
    // its place when the laser is held.
    int height = 0;
    for (const QString &text :
        {localized("LabelDemoPadHeld", QStringLiteral("激光已按住：滚轮或 +/− 改变光圈")),
            localized("LabelDemoPadIdle", QStringLiteral("按住：激光与移动；滚轮：光圈"))})
        height = std::max(height,
            fontMetrics()
                .boundingRect(area, Qt::AlignBottom | Qt::AlignHCenter | Qt::TextWordWrap, text)
                .height());
    return QRect(area.left(), area.bottom() - height + 1, area.width(), height);
}

// With a pad of 180 by 180 and a hint 30 high, the hint starts at 144, which leaves a room 140
// high. The radius is then 140 / 2 - 4 = 66 around (90, 70). The lower limit of 8 keeps the radius
// positive when the hint takes nearly all the height.
QRectF MotionPad::circleRect() const
{
    const QRectF room(0, 0, width(), hintRect().top() - 4);
    const qreal radius = std::max(8.0, std::min(room.width(), room.height()) / 2 - 4);
    return {room.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)};
}

void MotionPad::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // Taken once at the press, so direction and speed stay the same until the release.
    m_offset = event->position().toPoint() - circleRect().center().toPoint();
    emit held();
    m_timer.start();
    update();
}

void MotionPad::mouseReleaseEvent(QMouseEvent *event)
{
    // Without the check on m_pressed, a release that had no press on the pad would send released()
    // without a held() before it.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // Stopped before released() goes out, so no movement follows the end of the hold.
    m_timer.stop();
    emit released();
    update();
}

DemoWindow::DemoWindow(ClickerLink &link, VirtualClicker &clicker,
    std::function<int(const QWidget &)> windowsAbove, QWidget *parent)
    // The overlays are override-redirect windows that no window manager
    // stacks a managed window above; so is this one, to stay on top.
    : QWidget(parent,
        Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    , m_link(link)
    , m_clicker(clicker)
    , m_windowsAbove(std::move(windowsAbove))
{
    setObjectName(QStringLiteral("DemoWindow"));
    const QString title = localized("LabelDemoTitle", QStringLiteral("演示翻页笔"));
    setWindowTitle(title);

    m_titleStrip = new QWidget(this);
    m_titleStrip->setObjectName(QStringLiteral("DemoTitleStrip"));
    m_titleStrip->setCursor(Qt::SizeAllCursor);
    auto *titleLabel = new QLabel(title, m_titleStrip);
    titleLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    auto *close = new QToolButton(m_titleStrip);
    close->setObjectName(QStringLiteral("DemoClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(localized("ToolTipDemoClose", QStringLiteral("结束演示")));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    // Only this button ends the demo: the application's own end closes
    // every window as well.
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        emit closed();
    });
    auto *titleLayout = new QHBoxLayout(m_titleStrip);
    titleLayout->setContentsMargins(8, 2, 2, 2);
    titleLayout->addWidget(titleLabel, 1);
    titleLayout->addWidget(close);
    // Kept for eventFilter(): the label covers most of the strip, so a drag usually begins with
    // the label as the watched object.
    m_titleLabel = titleLabel;

    auto *pad = new MotionPad(this);
    connect(pad, &MotionPad::held, this, [this] { m_clicker.pressLaser(); });
    connect(pad, &MotionPad::moved, this, [this](int dx, int dy) { m_clicker.move(dx, dy); });
    connect(pad, &MotionPad::released, this, [this] { m_clicker.releaseLaser(); });

    auto *laser = new QPushButton(localized("ButtonDemoLaser", QStringLiteral("按住开激光(&H)")), this);
    laser->setFocusPolicy(Qt::NoFocus);
    // pressed and released rather than clicked, so that the laser stays on exactly as long as the
    // button is down.
    connect(laser, &QPushButton::pressed, this, [this] { m_clicker.pressLaser(); });
    connect(laser, &QPushButton::released, this, [this] { m_clicker.releaseLaser(); });

    // Every button has its own mnemonic; the aperture has + and − too.
    // None takes the keyboard focus: Space or Return typed after a click
    // would press it again instead of ending what is shown.
    auto button = [this](const QString &text, auto action) {
        auto *b = new QPushButton(text, this);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    auto *grid = new QGridLayout;
    grid->addWidget(laser, 0, 0, 1, 2);
    grid->addWidget(button(localized("ButtonDemoNextScene", QStringLiteral("下一个场景(&N)")),
                        [this] { m_clicker.doublePressLaser(); }),
        1, 0, 1, 2);
    grid->addWidget(button(localized("ButtonDemoApertureUp", QStringLiteral("光圈 +(&A)")),
                        [this] { m_clicker.aperture(true); }),
        2, 0);
    grid->addWidget(button(localized("ButtonDemoApertureDown", QStringLiteral("光圈 −(&P)")),
                        [this] { m_clicker.aperture(false); }),
        2, 1);
    grid->addWidget(button(localized("ButtonDemoBlackScreen", QStringLiteral("黑屏(&B)")),
                        [this] { m_clicker.pressBlackScreen(); }),
        3, 0, 1, 2);
    grid->addWidget(button(localized("ButtonDemoMarkupOn", QStringLiteral("标注开(&M)")),
                        [this] { m_clicker.markup(VirtualClicker::Markup::On); }),
        4, 0);
    grid->addWidget(button(localized("ButtonDemoMarkupOff", QStringLiteral("标注关(&O)")),
                        [this] { m_clicker.markup(VirtualClicker::Markup::Off); }),
        4, 1);
    grid->addWidget(button(localized("ButtonDemoMarkupErase", QStringLiteral("清除标注(&E)")),
                        [this] { m_clicker.markup(VirtualClicker::Markup::Erase); }),
        5, 0, 1, 2);
    m_power = button(QString(), [this] {
        if (m_clicker.isOn())
            m_clicker.powerOff();
        else
            m_clicker.powerOn();
        updateState();
    });
    grid->addWidget(m_power, 6, 0);
    m_battery = button(QString(), [this] {
        VirtualClicker::Battery battery = m_clicker.battery();
        // Switches between two fixed states: low with level 1 and not full, or full with level 10
        // and not low.
        battery.low = !battery.low;
        battery.level = battery.low ? 1 : 10;
        battery.full = !battery.low;
        m_clicker.setBattery(battery);
        updateState();
    });
    grid->addWidget(m_battery, 6, 1);
    m_receiver = button(QString(), [this] {
        // m_device is the handle from attach(), with 0 standing for unplugged. Plugging in again
        // uses the same arguments as the first attach at the end of the set-up, so the two calls
        // should be changed together.
        if (m_device) {
            m_link.detach(m_device);
            m_device = 0;
        } else {
            m_device = m_link.attach(20, 8, &m_clicker);
        }
        updateState();
    });
    grid->addWidget(m_receiver, 7, 0, 1, 2);

    m_state = new QLabel(this);
    auto *layout = new QVBoxLayout(this);
    // One pixel is left free all round for the frame that paintEvent() draws.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_titleStrip);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 10);
    body->addWidget(pad, 1);
    body->addLayout(grid);
    body->addWidget(m_state);
    layout->addLayout(body, 1);

    // Without a window manager's focus handling, a click takes the keyboard.
    qApp->installEventFilter(this);

    m_device = m_link.attach(20, 8, &m_clicker);
    // The clicker is told the nominal interval, not the time really elapsed, so a late tick slows
    // its clock down a little.
    connect(&m_tick, &QTimer::timeout, this, [this] { m_clicker.advance(TickMs); });
    m_tick.start(TickMs);
    connect(&m_onTop, &QTimer::timeout, this, [this] {
        // Raised only when something is reported above it, not on every check. The callback may be
        // empty; then the window is never raised here.
        if (isVisible() && m_windowsAbove && m_windowsAbove(*this) > 0)
            raise();
    });
    m_onTop.start(OnTopCheckMs);
    // Has to come after the buttons, the label and m_device are set, because it reads or writes
    // all of them.
    updateState();

    // No window manager places it: at the right of the display under the
    // pointer, clear of the middle where the scenes are tried.
    adjustSize();
    // No screen is found when the pointer lies outside all of them; without a primary screen
    // either, the window stays where it is.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // On a free area of 1920 by 1080 at the origin, a window of 300 by 600 goes to x = 1919 -
        // 300 - 40 = 1579 and y = 539 - 300 = 239.
        move(area.right() - width() - 40, area.center().y() - height() / 2);
    }
}

DemoWindow::~DemoWindow()
{
    // Events can still pass through the application while the children are being destroyed, and
    // the filter would then look at a window half gone.
    qApp->removeEventFilter(this);
    m_tick.stop();
}

// The equals key counts as plus because many layouts have both on one key, and plus would
// otherwise need Shift.
bool DemoWindow::isApertureKey(int key)
{
    return key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus;
}

// Escape is tested first, so it is refused even while the laser is held. With the laser held,
// every other key counts, whichever window is active. Otherwise the window must be active and the
// key be an aperture key or come with Alt, as the buttons' mnemonics do.
bool DemoWindow::isClickerKey(int key, Qt::KeyboardModifiers modifiers, bool windowActive, bool laserHeld)
{
    if (key == Qt::Key_Escape)
        return false;
    if (laserHeld)
        return true;
    return windowActive && (isApertureKey(key) || modifiers.testFlag(Qt::AltModifier));
}

// Sees the events of the whole application, so each cast comes after a test of the object or event
// type. It returns false on every path: the events are only watched, and buttons and labels still
// get them.
bool DemoWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this && !isActiveWindow())
        activateWindow();
    if (watched != m_titleStrip && watched != m_titleLabel)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // Moved by hand: no window manager moves this window.
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Keeps the grabbed point under the pointer: grabbed at (1000, 300) with the window at
            // (900, 280), the offset is (100, 20), and a pointer at (1010, 310) puts the window at
            // (910, 290).
            m_dragOffset = mouse->globalPosition().toPoint() - pos();
        }
        return false;
    case QEvent::MouseMove:
        // The button is tested as well as the flag, so a release that never arrived does not leave
        // the window stuck to the pointer.
        if (m_dragging && (mouse->buttons() & Qt::LeftButton))
            move(mouse->globalPosition().toPoint() - m_dragOffset);
        return false;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return false;
    default:
        return false;
    }
}

void DemoWindow::keyPressEvent(QKeyEvent *event)
{
    if (isApertureKey(event->key())) {
        // Plus and equals open the aperture by one step; minus closes it.
        m_clicker.aperture(event->key() != Qt::Key_Minus);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DemoWindow::wheelEvent(QWheelEvent *event)
{
    // Anywhere on the window: while the laser is held the pointer follows
    // the clicker and has left the pad.
    if (const int steps = event->angleDelta().y())
        m_clicker.aperture(steps > 0);
    // Also when the vertical delta is 0 and nothing was changed, so the wheel event does not
    // travel on to a parent.
    event->accept();
}

void DemoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.fillRect(m_titleStrip->geometry(), QColor(0x3A, 0x41, 0x56));
    painter.setPen(QColor(0x3A, 0x41, 0x56));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so without
    // the adjustment the right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The buttons name what a click will do, the label what is true now, so the two read as opposites.
// Nothing calls this on a timer: code that changes the power, the battery or m_device has to call
// it afterwards.
void DemoWindow::updateState()
{
    m_power->setText(m_clicker.isOn() ? localized("ButtonDemoPowerOff", QStringLiteral("关闭电源(&S)"))
                                      : localized("ButtonDemoPowerOn", QStringLiteral("打开电源(&S)")));
    m_battery->setText(m_clicker.battery().low
            ? localized("ButtonDemoBatteryFull", QStringLiteral("电量充满(&F)"))
            : localized("ButtonDemoBatteryLow", QStringLiteral("电量低(&L)")));
    m_receiver->setText(m_device ? localized("ButtonDemoReceiverOut", QStringLiteral("拔出接收器(&R)"))
                                 : localized("ButtonDemoReceiverIn", QStringLiteral("插入接收器(&R)")));
    m_state->setText(localized("LabelDemoState", QStringLiteral("翻页笔%1，接收器%2"))
                         .arg(m_clicker.isOn() ? localized("LabelDemoOn", QStringLiteral("开"))
                                               : localized("LabelDemoOff", QStringLiteral("关")),
                             m_device ? localized("LabelDemoIn", QStringLiteral("已插入"))
                                      : localized("LabelDemoOut", QStringLiteral("已拔出"))));
}

} // namespace Presenter
