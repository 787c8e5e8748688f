#pragma once

#include "overlays/OverlayPlatform.h"

#include <QColor>
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <memory>

class QWindow;

namespace Presenter {

class DiscSprite;
class OverlaySource;

// One of the five views stacked in a scene window. Every view takes every
// command; each overrides the ones that mean something to it.
class OverlayView : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayView(QWidget *parent = nullptr);

    virtual void viewDidLoad() { }
    // Fills the window of display; remembers where the display lies so that
    // the pointer can be placed in it.
    virtual void updateScreen(const SceneDisplay &display);
    virtual void sceneOpen(qint64 /*scene*/) { }
    virtual void sceneClose() { }
    virtual void sceneRefresh() { }
    virtual void updateScale(qint64 /*level*/) { }
    virtual void updateGray(qint64 /*level*/) { }
    virtual void updateMagnification(qint64 /*factor*/) { }
    virtual void updateCursor(bool /*show*/) { }
    virtual void updateColor(const QColor & /*color*/) { }
    virtual void blackScreen(bool /*on*/, bool /*screenTimer*/, bool /*immediately*/) { }
    virtual void updateQrCode(bool /*force*/) { }
    virtual void open(quint32 /*mode*/, quint32 /*lParam*/) { }
    // Named apart from QWidget::close(), which would hide the view.
    virtual void closeMarkup() { }
    // Drops what was kept for a quick next scene; called a while after the
    // window was hidden.
    virtual void releaseCaches() { }

    // Paints the part dirty of the view; paintEvent() and the benchmarks use it.
    virtual void paint(QPainter &painter, const QRegion &dirty) = 0;

    const SceneDisplay &display() const { return m_display; }

    // How the window reaches the screen. Composited (the default), translucent
    // pixels blend with the live screen. Opaque, the window shows its own
    // pixels only: a view either paints the still picture of the display
    // under itself or limits the window to what it draws, through platform.
    void setWindowSystem(OverlayPlatform *platform);
    virtual void setComposited(bool composited) { m_composited = composited; }
    bool composited() const { return m_composited; }
    // The still picture of the display painted under an opaque view, in
    // device pixels; null while composited.
    virtual void setBackdrop(const QImage &picture);
    const QImage &backdrop() const { return m_backdrop; }
    // The window was raised over others.
    virtual void windowRaised() { }

    // The blank cursor shown over the scene views.
    static QCursor blankCursor();

    // Whether the last frame of motion was drawn by the window server.
    bool movedOnServer() const { return m_movedOnServer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The tracked pointer in this view; (0, 0) before a display is known.
    QPointF pointerInView(OverlaySource &source) const;
    // Frame of the primary display at origin (0, 0), the size a view has before
    // its own display is known.
    void fillPrimaryDisplay();
    // Shows a disc that sprite draws in colour, alike wherever it lies, moved
    // from before to after: only the bands along the two edges change,
    // nothing when neither disc touches this view. Composited, the window
    // server draws the frame where it can; else the toolkit repaints them.
    void moveDisc(DiscSprite &sprite, const QRectF &before, const QRectF &after, const QColor &colour);
    // Gives back what the window server keeps for moveDisc().
    void releaseServerSprite()
    {
        m_serverSprite.reset();
        m_serverSpriteAsked = false;
    }
    // Asks for a repaint of the whole view, as update() does, for a change
    // of more than the disc's place.
    void repaintAll();

    // Paints the still picture over dirty, hiding what was there.
    void paintBackdrop(QPainter &painter, const QRegion &dirty) const;
    static void paintPicture(QPainter &painter, const QRegion &dirty, const QImage &picture);
    // Limits the window to shape, or adds more to it (opaque windows only).
    void setWindowShape(const std::optional<QRegion> &shape);
    void addWindowShape(const QRegion &more);
    // Takes the mouse over the whole window, shown or not; null when the
    // window system cannot.
    std::unique_ptr<MouseCatcher> catchMouse(const QCursor &cursor, MouseHandler handler);

private:
    // Draws region of the frame through the window server; false when it
    // cannot, and nothing was drawn.
    bool drawDiscOnServer(
        DiscSprite &sprite, const QRegion &region, const QRectF &after, const QColor &colour);
    // Whether a view painted later than this one covers any of area.
    bool coveredAbove(const QRect &area) const;

    OverlayPlatform *m_windowSystem = nullptr;
    // Frames the window server draws go past the toolkit's copy of the
    // window, which stays as last painted: the server takes over only from
    // a whole paint on, and an exposure, which shows that copy, paints it
    // all again first.
    std::unique_ptr<ServerSprite> m_serverSprite;
    bool m_serverSpriteAsked = false;
    bool m_paintedWhole = false; // since shown or asked to repaint it all
    bool m_serverAhead = false; // the server drew since the last whole paint
    bool m_movedOnServer = false;
    QPointer<QWindow> m_exposures;
    bool m_composited = true;
    QImage m_backdrop;
    SceneDisplay m_display;
    bool m_hasDisplay = false;
};

} // namespace Presenter
