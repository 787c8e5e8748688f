/*
 * Paints the frame of the low-battery notice and drives its content. The constructor builds the
 * form, copies its widgets into the public pointers and then calls windowDidLoad(), which uses
 * them for the fixed texts. popup() places the window on a given screen and puts in the device's
 * name and picture; it does not show the window, which is left to the caller.
 */
#include "ui/windows/FlyWindowController.h"

#include "base/Localized.h"
#include "ui/controls/GradientButton.h"

#include "ui_FlyWindowController.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace Presenter {

namespace {

struct DeviceKind
{
    const char *key;
};
// The device type is the index: 0 mouse, 1 keyboard, 2 presenter. Each key names both a localized
// text and a picture under :/app/images, so a new entry needs both.
constexpr DeviceKind deviceKinds[] = {{"DeviceTypeMouse"}, {"DeviceTypeKeyboard"}, {"DeviceTypePresenter"}};

} // namespace

void FlyBackgroudView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, m_gradientStart);
    gradient.setColorAt(1, m_gradientEnd);
    const QRectF bounds = rect();
    QPainterPath outer;
    outer.addRoundedRect(bounds, m_radius, m_radius);
    painter.setClipPath(outer);
    painter.fillPath(outer, gradient);
    QPainterPath inner;
    // Insetting by 3 pixels a side leaves that much of the gradient showing as the rim. The
    // separator has to be drawn after this fill, which would otherwise cover it.
    inner.addRoundedRect(bounds.adjusted(3, 3, -3, -3), m_radius, m_radius);
    painter.fillPath(inner, m_backgroudFill);
    // The separator spans 33 to 36 points below the top.
    QPainterPath separator;
    separator.addRoundedRect(QRectF(0, 33, bounds.width(), 3), m_radius, m_radius);
    painter.fillPath(separator, gradient);
}

FlyWindowController::FlyWindowController(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_ui(std::make_unique<Ui::FlyWindowController>())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    buttonCancel = m_ui->buttonCancel;
    labelTitle = m_ui->labelTitle;
    labelWarning = m_ui->labelWarning;
    imageWarning = m_ui->imageWarning;
    imageWire = m_ui->imageWire;
    imageDevice = m_ui->imageDevice;
    connect(buttonCancel, &QPushButton::clicked, this, &FlyWindowController::buttonCancelAction);
    windowDidLoad();
}

FlyWindowController::~FlyWindowController() = default;

void FlyWindowController::windowDidLoad()
{
    labelTitle->setText(localized("FlyLabelWinTitle", QStringLiteral("低电量窗口标题")));
    labelTitle->adjustSize();
    labelWarning->setText(localized("FlyPrompt", QStringLiteral("低电量警告信息")));
    buttonCancel->setContent(localized("FlyClose", QStringLiteral("关闭")));
}

QPoint FlyWindowController::topRightFor(const QRect &screen)
{
    // A screen at (0, 0) that is 1920 wide gives (1870, 30); popup() then puts a window 300 wide
    // at x 1570.
    return QPoint(screen.x() + screen.width() - 50, screen.y() + 30);
}

void FlyWindowController::popup(quint32 deviceType, const QRect &screen)
{
    const QPoint topRight = topRightFor(screen);
    move(topRight.x() - width(), topRight.y());
    // For an unknown type, 3 or more, the window has moved but keeps its earlier title, picture
    // and key.
    if (deviceType < std::size(deviceKinds)) {
        const char *key = deviceKinds[deviceType].key;
        labelTitle->setText(localized(key, QStringLiteral("低电量设备信息")) + u' '
            + localized("FlyLabelWinTitle", QStringLiteral("低电量警告信息")));
        labelTitle->adjustSize();
        imageDevice->setPixmap(QPixmap(QStringLiteral(":/app/images/%1.png").arg(QLatin1String(key))));
        m_deviceTypeKey = QLatin1String(key);
    }
}

void FlyWindowController::buttonCancelAction()
{
    hide();
}

void FlyWindowController::mousePressEvent(QMouseEvent *event)
{
    // windowHandle() is null until the native window exists.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
}

} // namespace Presenter
