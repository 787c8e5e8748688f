#pragma once

#include "ui/controls/BackgroundView.h"

#include <QList>

namespace Presenter {

// The General page's panels and the spotlight sample picture.
class GeneralTabBackgroundView : public BackgroundView
{
    Q_OBJECT

public:
    explicit GeneralTabBackgroundView(QWidget *parent = nullptr);

    // Panel rectangles and the picture's place, top-down, for a page of height h.
    static QList<QRectF> panels(qreal h);
    static QRectF spotlightRect(qreal h);

    QColor colorContent() const { return m_colorContent; }
    QColor colorBorder() const { return m_colorBorder; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colorContent;
    QColor m_colorBorder;
    QPixmap m_spotlight;
};

} // namespace Presenter
