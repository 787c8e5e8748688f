#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

namespace Presenter {

// The Support page's three panels on its border colour.
class SupportTabBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit SupportTabBackgroundView(QWidget *parent = nullptr);

    // The panels, top-down, for a page of width w.
    static QList<QRectF> panels(qreal w);

    QColor colorBorder() const { return m_colorBorder; }
    QColor colorContent() const { return m_colorContent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colorBorder;
    QColor m_colorContent;
};

} // namespace Presenter
