#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class FlyWindowController;
}

namespace Presenter {

class GradientButton;

// The low-battery window's frame: a blue gradient rim, a dark fill and a
// gradient separator under the title.
class FlyBackgroudView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_gradientStart{0x4E, 0xF5, 0xF3};
    QColor m_gradientEnd{0x3A, 0x94, 0xF6};
    QColor m_backgroudFill{0x3A, 0x41, 0x56};
    float m_radius = 6.0f;
};

// Tells that a paired device's battery runs low, near the top-right corner
// of the display under the pointer.
class FlyWindowController : public QWidget
{
    Q_OBJECT

public:
    explicit FlyWindowController(QWidget *parent = nullptr);
    ~FlyWindowController() override;

    void windowDidLoad();
    // Moves the window into that display (Qt geometry) and, for the three
    // known device types, names the device and shows its picture.
    void popup(quint32 deviceType, const QRect &screen);
    void buttonCancelAction();

    // The key of the device kind shown, empty before the first known one.
    QString deviceTypeKey() const { return m_deviceTypeKey; }

    // Where the window's top-right corner goes on a display.
    static QPoint topRightFor(const QRect &screen);

    GradientButton *buttonCancel = nullptr;
    QLabel *labelTitle = nullptr;
    QLabel *labelWarning = nullptr;
    QLabel *imageWarning = nullptr;
    QLabel *imageWire = nullptr;
    QLabel *imageDevice = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::FlyWindowController> m_ui;
    QString m_deviceTypeKey;
};

} // namespace Presenter
