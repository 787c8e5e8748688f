#pragma once

#include <QPainterPath>
#include <QWidget>

namespace Presenter {

// The spotlight preview over the sample picture: darkened except a centred
// clear disc, as the spotlight darkens the screen.
class MaskView : public QWidget
{
    Q_OBJECT

public:
    explicit MaskView(QWidget *parent = nullptr);

    qint64 scale() const { return m_scale; }
    qint64 gray() const { return m_gray; }
    void updateScale(qint64 level);
    void updateGray(qint64 level);

    // The darkened region of an area of that size (even-odd fill) and its alpha.
    static QPainterPath maskPath(const QSizeF &area, qint64 scale);
    static qreal maskAlpha(qint64 gray);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_scale = 0;
    qint64 m_gray = 0;
};

} // namespace Presenter
