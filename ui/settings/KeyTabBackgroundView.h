#pragma once

#include "ui/controls/BackgroundView.h"

#include <QList>
#include <QPolygonF>

namespace Presenter {

// The Key page's picture of the clicker with callout lines to its keys.
class KeyTabBackgroundView : public BackgroundView
{
    Q_OBJECT

public:
    explicit KeyTabBackgroundView(QWidget *parent = nullptr);

    // Top-down geometry for a page of height h.
    static QRectF clickerRect(qreal h);
    static QList<QRectF> calloutDots(qreal h);
    static QList<QPolygonF> calloutLines(qreal h);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_clicker;
};

} // namespace Presenter
