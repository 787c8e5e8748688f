#pragma once

#include "ui/controls/BackgroundView.h"

#include <QColor>
#include <QList>
#include <QRectF>

namespace Presenter {

// The Share page's panels: a strip for the display mode and the panel of
// the selected source.
class ShareTabBackgroundView : public BackgroundView
{
    Q_OBJECT

public:
    explicit ShareTabBackgroundView(QWidget *parent = nullptr);

    bool showLocal() const { return m_showLocal; }
    void setShowLocal(bool show);
    bool showOnline() const { return m_showOnline; }
    void setShowOnline(bool show);

    QColor colorContent() const { return m_colorContent; }
    QColor colorBorder() const { return m_colorBorder; }

    // The content rectangles, top-down, for a page of size (w, h); a hidden
    // source's rectangle is empty and left out.
    static QList<QRectF> panels(qreal w, qreal h, bool showLocal, bool showOnline);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colorContent;
    QColor m_colorBorder;
    bool m_showLocal = false;
    bool m_showOnline = false;
};

} // namespace Presenter
