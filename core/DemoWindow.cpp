#include "core/DemoWindow.h"

#include "device/ClickerLink.h"
#include "device/VirtualClicker.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Presenter {

MotionPad::MotionPad(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(180, 180);
    setCursor(Qt::CrossCursor);
    m_timer.setInterval(DemoWindow::TickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { emit moved(m_offset.x() / 6, m_offset.y() / 6); });
}

void MotionPad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0x3A, 0x41, 0x56));
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(QPen(QColor(0x3A, 0x94, 0xF6), 2));
    painter.drawEllipse(centre, 6, 6);
    painter.drawEllipse(centre, width() / 2.5, height() / 2.5);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignBottom | Qt::AlignHCenter,
        m_pressed ? tr("laser held") : tr("hold: laser and motion"));
}

void MotionPad::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_offset = event->position().toPoint() - rect().center();
    emit held();
    m_timer.start();
    update();
}

void MotionPad::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    m_timer.stop();
    emit released();
    update();
}

DemoWindow::DemoWindow(ClickerLink &link, VirtualClicker &clicker, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_link(link)
    , m_clicker(clicker)
{
    setObjectName(QStringLiteral("DemoWindow"));
    setWindowTitle(tr("Presenter demo clicker"));

    auto *pad = new MotionPad(this);
    connect(pad, &MotionPad::held, this, [this] { m_clicker.pressLaser(); });
    connect(pad, &MotionPad::moved, this, [this](int dx, int dy) { m_clicker.move(dx, dy); });
    connect(pad, &MotionPad::released, this, [this] { m_clicker.releaseLaser(); });

    auto *laser = new QPushButton(tr("Hold for laser"), this);
    connect(laser, &QPushButton::pressed, this, [this] { m_clicker.pressLaser(); });
    connect(laser, &QPushButton::released, this, [this] { m_clicker.releaseLaser(); });

    // The overlays cover this window while they show; it keeps the keyboard
    // focus, so every key has a shortcut.
    auto button = [this](const QString &text, auto action) {
        auto *b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    auto *grid = new QGridLayout;
    grid->addWidget(laser, 0, 0, 1, 2);
    grid->addWidget(button(tr("&Next scene"), [this] { m_clicker.doublePressLaser(); }), 1, 0, 1, 2);
    grid->addWidget(button(tr("Aperture +"), [this] { m_clicker.aperture(true); }), 2, 0);
    grid->addWidget(button(tr("Aperture −"), [this] { m_clicker.aperture(false); }), 2, 1);
    grid->addWidget(button(tr("&Black screen"), [this] { m_clicker.pressBlackScreen(); }), 3, 0, 1, 2);
    grid->addWidget(button(tr("&Markup on"), [this] { m_clicker.markup(VirtualClicker::Markup::On); }), 4, 0);
    grid->addWidget(
        button(tr("Markup &off"), [this] { m_clicker.markup(VirtualClicker::Markup::Off); }), 4, 1);
    grid->addWidget(
        button(tr("&Erase markup"), [this] { m_clicker.markup(VirtualClicker::Markup::Erase); }), 5, 0, 1, 2);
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
        battery.low = !battery.low;
        battery.level = battery.low ? 1 : 10;
        battery.full = !battery.low;
        m_clicker.setBattery(battery);
        updateState();
    });
    grid->addWidget(m_battery, 6, 1);
    m_receiver = button(QString(), [this] {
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
    layout->addWidget(pad, 1);
    layout->addLayout(grid);
    layout->addWidget(m_state);

    m_device = m_link.attach(20, 8, &m_clicker);
    connect(&m_tick, &QTimer::timeout, this, [this] { m_clicker.advance(TickMs); });
    m_tick.start(TickMs);
    updateState();
}

DemoWindow::~DemoWindow()
{
    m_tick.stop();
}

void DemoWindow::updateState()
{
    m_power->setText(m_clicker.isOn() ? tr("Switch o&ff") : tr("Switch o&n"));
    m_battery->setText(m_clicker.battery().low ? tr("Battery fu&ll") : tr("Battery &low"));
    m_receiver->setText(m_device ? tr("Pull out &receiver") : tr("Plug in &receiver"));
    m_state->setText(tr("Clicker %1, receiver %2")
                         .arg(m_clicker.isOn() ? tr("on") : tr("off"), m_device ? tr("in") : tr("out")));
}

} // namespace Presenter
