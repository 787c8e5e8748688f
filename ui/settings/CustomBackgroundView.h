#pragma once

#include "ui/controls/BackgroundView.h"

#include <QColor>
#include <QGradientStops>

namespace Presenter {

// The key capture window's background: a dark panel with a 3-point
// gradient rim.
class CustomBackgroundView : public BackgroundView
{
    Q_OBJECT

public:
    explicit CustomBackgroundView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setup();

    QColor m_fill;
    QGradientStops m_gradient;
};

} // namespace Presenter
