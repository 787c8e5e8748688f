#pragma once

#include <QColor>
#include <QWidget>

namespace Presenter {

// A small display with the chosen scene's circle at its size level: the
// spotlight's clear disc in the dark, the magnifier's ring or the laser dot.
class ScenePreview : public QWidget
{
    Q_OBJECT

public:
    explicit ScenePreview(QWidget *parent = nullptr);

    void setScene(qint64 scene, qint64 level);
    void setGray(qint64 level);
    void setLaserColor(const QColor &color);
    qint64 scene() const { return m_scene; }
    qint64 level() const { return m_level; }

    // The circle's diameter in a preview of that height, as the scenes size
    // theirs against the display's height.
    static qreal diameter(qreal height, qint64 level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_scene = 1;
    qint64 m_level = 50;
    qint64 m_gray = 75;
    QColor m_laser = Qt::red;
};

} // namespace Presenter
