#pragma once

#include "overlays/DiscSprite.h"
#include "overlays/OverlayView.h"

namespace Presenter {

class OverlaySource;

// Scene 3: a translucent coloured dot at the pointer.
class LaserView : public OverlayView
{
    Q_OBJECT
public:
    explicit LaserView(OverlaySource &source, QWidget *parent = nullptr);

    void viewDidLoad() override;
    void updateScreen(const SceneDisplay &display) override;
    void sceneOpen(qint64 scene) override;
    void sceneRefresh() override;
    void updateScale(qint64 level) override;
    void updateGray(qint64 level) override;
    void updateColor(const QColor &color) override;
    void paint(QPainter &painter, const QRegion &dirty) override;
    void releaseCaches() override
    {
        m_sprite.clear();
        releaseServerSprite();
    }

    qint64 scale() const { return m_scale; }
    qint64 gray() const { return m_gray; }
    QColor color() const { return m_color; }
    QRectF dot() const { return m_dot; }

    // The pixels of the dot in an opaque window, which shows nothing else.
    QRegion dotShape() const;

private:
    void placeDot();
    // The dot's colour, translucent.
    QColor fill() const;

    // Held by reference, so the source must outlive the view.
    OverlaySource &m_config;
    qint64 m_scale = 0;
    qint64 m_gray = 0;
    QColor m_color;
    bool m_cursorShow = false;
    QCursor m_cursorBank;
    // In view coordinates and with fractions, which the sprite keeps and dotShape() rounds away.
    QRectF m_dot;
    DiscSprite m_sprite{DiscSprite::Kind::Dot};
};

} // namespace Presenter
