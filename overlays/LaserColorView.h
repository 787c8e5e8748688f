#pragma once

#include <QColor>
#include <QWidget>

namespace Presenter {

// The laser colour swatch of the settings page: a capsule, or a circle when square.
class LaserColorView : public QWidget
{
    Q_OBJECT
public:
    explicit LaserColorView(QWidget *parent = nullptr);

    // laserColor is the colour index of the settings store.
    void viewDidLoad(qint64 laserColor);
    void updateColor(const QColor &color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace Presenter
