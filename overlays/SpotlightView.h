#pragma once

#include "overlays/DiscSprite.h"
#include "overlays/OverlayView.h"

#include <QFutureWatcher>

namespace Presenter {

class OverlaySource;

// Scene 1: the display darkened except a clear disc around the pointer.
class SpotlightView : public OverlayView
{
    Q_OBJECT
public:
    explicit SpotlightView(OverlaySource &source, QWidget *parent = nullptr);

    void viewDidLoad() override;
    void updateScreen(const SceneDisplay &display) override;
    void sceneOpen(qint64 scene) override;
    void sceneRefresh() override;
    void updateScale(qint64 level) override;
    void updateGray(qint64 level) override;
    void paint(QPainter &painter, const QRegion &dirty) override;
    void releaseCaches() override
    {
        m_sprite.clear();
        releaseServerSprite();
    }
    void setBackdrop(const QImage &picture) override;

    qint64 scale() const { return m_scale; }
    qint64 gray() const { return m_gray; }
    bool cursorShow() const { return m_cursorShow; }
    QRectF circle() const { return m_circle; }
    // Whether the still picture darkened at the current level is at hand;
    // until it is, each paint darkens the picture itself.
    bool shadedReady() const;
    // The picture darkened by level, as the painter darkens it.
    static QImage shaded(const QImage &picture, qint64 level);

private:
    void placeCircle();
    // The darkness over everything but the disc.
    QColor shade() const;
    // Starts darkening the still picture on a worker thread.
    void prepareShaded();

    OverlaySource &m_config;
    qint64 m_scale = 0;
    qint64 m_gray = 0;
    bool m_cursorShow = false;
    QCursor m_cursorBank;
    QRectF m_circle; // where the disc is painted now
    DiscSprite m_sprite{DiscSprite::Kind::Hole};
    QImage m_shaded;
    qint64 m_shadedGray = -1;
    quint64 m_backdropGeneration = 0;
    struct Shading
    {
        quint64 generation = 0;
        qint64 gray = -1;
    } m_shading;
    QFutureWatcher<QImage> m_shadingWatcher;
};

} // namespace Presenter
