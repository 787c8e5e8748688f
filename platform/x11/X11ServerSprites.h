#pragma once

#include "overlays/OverlayPlatform.h"

#include <QHash>

#include <memory>

struct xcb_connection_t;

namespace Presenter {

// Server sprites through the X Render extension, on the toolkit's own
// connection so that they keep their order with its paints: the picture
// goes into a 32-bit pixmap once, and each frame is a fill and a composite
// into the window, both replacing what was there. Only windows of a visual
// with alpha, which a compositing manager blends, take them.
class X11ServerSprites : public ServerSprites
{
public:
    // Null when the application does not run on X11, the server lacks
    // Render or keeps its images in the other byte order.
    static std::unique_ptr<X11ServerSprites> create();
    ~X11ServerSprites() override;

    std::unique_ptr<ServerSprite> serverSprite(QWidget &window) override;

private:
    class Sprite;
    X11ServerSprites(xcb_connection_t *connection, quint32 argb32, QHash<quint32, quint32> visualFormats);

    xcb_connection_t *m_connection;
    quint32 m_argb32; // the picture format of the sprites' pixmaps
    QHash<quint32, quint32> m_visualFormats; // picture format by visual, for visuals with alpha
};

} // namespace Presenter
