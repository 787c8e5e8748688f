#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace Presenter {

// A rounded panel showing an image or a colour, optionally a click target.
class BackgroundView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius)

public:
    explicit BackgroundView(QWidget *parent = nullptr);
    BackgroundView(const QPixmap &image, QWidget *parent = nullptr);

    using ClickAction = std::function<void(BackgroundView *)>;

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);
    std::optional<QColor> fill() const { return m_fill; }
    void setFill(const std::optional<QColor> &fill);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // A press calls the action while the target lives; without either the
    // press passes on to the parent.
    void setClickAction(const ClickAction &action, QObject *target);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap m_image;
    std::optional<QColor> m_fill;
    qreal m_radius = 6.0;
    ClickAction m_action;
    QPointer<QObject> m_target;
};

} // namespace Presenter
