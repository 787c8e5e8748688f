/*
 * Draws a picture over a plain fill straight into a widget's native window with X Render requests.
 * The factory's create() first checks byte order, extension and picture formats, and notes which
 * visuals carry alpha; each sprite then works from that table and the shared connection. A draw
 * makes sure of a picture for the current native window, uploads the image if it differs from the
 * last one, then sends fills and composites for each rectangle of the region. Window picture and
 * upload are cached apart, so a remade native window does not cost a new upload.
 */
#include "platform/x11/X11ServerSprites.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Presenter {

namespace {

struct Rectangles
{
    xcb_rectangle_t at[4];
    quint32 count = 0;
    void add(const QRect &r)
    {
        // Empty strips are dropped here, so outside() need not check whether the hole touches an
        // edge of r.
        if (!r.isEmpty())
            at[count++] = {qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())};
    }
};

// What of r lies outside hole: at most four rectangles.
Rectangles outside(const QRect &r, const QRect &hole)
{
    Rectangles out;
    const QRect overlap = r & hole;
    if (overlap.isEmpty()) {
        out.add(r);
        return out;
    }
    // Full-width strips above and below the overlap, then the pieces left and right of it, so none
    // overlap. For r 100x100 at 0,0 and a hole 40x50 at 20,30 these are 100x30, 100x20, 20x50 and
    // 40x50: 8000 pixels, and the hole's 2000 make up the rest.
    out.add(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), overlap.top() - 1)));
    out.add(QRect(QPoint(r.left(), overlap.bottom() + 1), QPoint(r.right(), r.bottom())));
    out.add(QRect(QPoint(r.left(), overlap.top()), QPoint(overlap.left() - 1, overlap.bottom())));
    out.add(QRect(QPoint(overlap.right() + 1, overlap.top()), QPoint(r.right(), overlap.bottom())));
    return out;
}

} // namespace

// Holds a reference to its owner, which must outlive it. Server resources are made on the first
// draw, not on construction.
class X11ServerSprites::Sprite : public ServerSprite
{
public:
    Sprite(X11ServerSprites &owner, QWidget &window)
        : m_owner(owner)
        , m_window(&window)
    { }

    ~Sprite() override
    {
        xcb_connection_t *c = m_owner.m_connection;
        // The pixmap and its picture do not depend on the window, so they are freed even when it
        // is gone.
        forgetPicture();
        // The server frees a window's pictures with the window.
        if (m_target && m_window && m_window->internalWinId() == m_targetWindow)
            xcb_render_free_picture(c, m_target);
        xcb_flush(c);
    }

    bool draw(const QRegion &region, QRgb fill, const QImage &sprite, QPoint at) override
    {
        // target() comes first, as upload() makes its pixmap with the window it records. The
        // format is checked because the pixel bytes are sent unconverted.
        if (!target() || sprite.format() != QImage::Format_ARGB32_Premultiplied || sprite.isNull())
            return false;
        xcb_connection_t *c = m_owner.m_connection;
        // The cache key changes when the image's pixels are modified, so an unchanged image is
        // uploaded once and later draws only composite it.
        if (sprite.cacheKey() != m_spriteKey && !upload(sprite))
            return false;
        const QRect place(at, sprite.size());
        // Render's colours are premultiplied, sixteen bits a channel.
        const xcb_render_color_t colour{quint16(qRed(fill) * 257), quint16(qGreen(fill) * 257),
            quint16(qBlue(fill) * 257), quint16(qAlpha(fill) * 257)};
        // The server tells the compositor each request's bounding box as
        // changed: a request per rectangle of the region, so that it
        // blends again only the region.
        for (const QRect &r : region) {
            // Filling only around the sprite spares its pixels a passing fill colour: each pixel
            // of the region is written once, by the fill or by the composite.
            const Rectangles around = outside(r, place);
            if (around.count)
                xcb_render_fill_rectangles(
                    c, XCB_RENDER_PICT_OP_SRC, m_target, colour, around.count, around.at);
            const QRect inside = r & place;
            // The source offset is relative to the sprite: with the sprite at 20,30 and a part
            // starting at 25,30, copying starts at 5,0 in the picture. The SRC operator replaces
            // alpha too instead of blending with the old content.
            if (!inside.isEmpty())
                xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, m_picture, XCB_NONE, m_target,
                    qint16(inside.x() - at.x()), qint16(inside.y() - at.y()), 0, 0, qint16(inside.x()),
                    qint16(inside.y()), quint16(inside.width()), quint16(inside.height()));
        }
        xcb_flush(c);
        return true;
    }

private:
    // The window's picture, made anew with its native window; false when
    // its visual has no alpha.
    bool target()
    {
        const auto window = m_window ? quint32(m_window->internalWinId()) : 0;
        if (!window)
            return false;
        // A window found to lack alpha is remembered with a zero target, so later draws fail here
        // without another round trip to the server.
        if (window == m_targetWindow)
            return m_target != 0;
        xcb_connection_t *c = m_owner.m_connection;
        // The old window took its picture along.
        m_target = 0;
        m_targetWindow = window;
        xcb_get_window_attributes_reply_t *attributes
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        // A visual missing from the table gives 0, the same as a failed reply.
        const quint32 format = attributes ? m_owner.m_visualFormats.value(attributes->visual) : 0;
        std::free(attributes);
        if (!format)
            return false;
        m_target = xcb_generate_id(c);
        xcb_render_create_picture(c, m_target, window, format, 0, nullptr);
        return true;
    }

    bool upload(const QImage &sprite)
    {
        xcb_connection_t *c = m_owner.m_connection;
        forgetPicture();
        const int width = sprite.width();
        const int height = sprite.height();
        // The limit keeps sizes and row offsets within the signed 16-bit coordinates of the
        // requests below. The key stays 0 on this path, so the image is never taken for uploaded.
        if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
            return false;
        m_pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, 32, m_pixmap, m_targetWindow, quint16(width), quint16(height));
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, m_pixmap, 0, nullptr);
        // As many rows a request as the server takes, less the header.
        const size_t most = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        const int stride = width * 4;
        // With 262076 bytes to a request and a picture 400 wide, a row is 1600 bytes and 163 rows
        // go at a time. At least one row is sent, so the loop always advances.
        const int rowsEach = std::max(1, int(most / size_t(stride)));
        for (int y = 0; y < height; y += rowsEach) {
            const int rows = std::min(rowsEach, height - y);
            std::vector<uint8_t> data(size_t(stride) * size_t(rows));
            for (int i = 0; i < rows; ++i)
                std::copy_n(sprite.constScanLine(y + i), stride, data.data() + size_t(i) * size_t(stride));
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, gc, quint16(width), quint16(rows), 0,
                qint16(y), 0, 32, quint32(data.size()), data.data());
        }
        xcb_free_gc(c, gc);
        m_picture = xcb_generate_id(c);
        xcb_render_create_picture(c, m_picture, m_pixmap, m_owner.m_argb32, 0, nullptr);
        // Recorded only once the pixmap and picture are requested, since a matching key makes
        // draw() skip the upload.
        m_spriteKey = sprite.cacheKey();
        return true;
    }

    void forgetPicture()
    {
        xcb_connection_t *c = m_owner.m_connection;
        if (m_picture)
            xcb_render_free_picture(c, m_picture);
        if (m_pixmap)
            xcb_free_pixmap(c, m_pixmap);
        m_picture = 0;
        m_pixmap = 0;
        // A null image has key 0 and draw() turns those away, so 0 safely stands for nothing
        // uploaded.
        m_spriteKey = 0;
    }

    X11ServerSprites &m_owner;
    // Becomes null when the widget is destroyed, which target() and the destructor check before
    // using the window.
    QPointer<QWidget> m_window;
    quint32 m_targetWindow = 0;
    xcb_render_picture_t m_target = 0;
    xcb_pixmap_t m_pixmap = 0;
    xcb_render_picture_t m_picture = 0;
    qint64 m_spriteKey = 0;
};

std::unique_ptr<X11ServerSprites> X11ServerSprites::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    // The sprite's rows go over as they lie in memory.
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if ((xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return nullptr;
    // This reply belongs to the connection and must not be freed, unlike the version and formats
    // replies below.
    const xcb_query_extension_reply_t *render = xcb_get_extension_data(c, &xcb_render_id);
    if (!render || !render->present)
        return nullptr;
    xcb_render_query_version_reply_t *version
        = xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr);
    if (!version)
        return nullptr;
    std::free(version);
    xcb_render_query_pict_formats_reply_t *formats
        = xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    if (!formats)
        return nullptr;
    // Formats with alpha in 32 bits, as a QImage of premultiplied ARGB32
    // lies in memory: alpha, red, green, blue from the high byte down.
    QHash<quint32, bool> argb;
    quint32 argb32 = 0;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t &f = *it.data;
        const xcb_render_directformat_t &d = f.direct;
        const bool match = f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && d.alpha_shift == 24
            && d.alpha_mask == 0xff && d.red_shift == 16 && d.red_mask == 0xff && d.green_shift == 8
            && d.green_mask == 0xff && d.blue_shift == 0 && d.blue_mask == 0xff;
        // Non-matching formats are stored as false; the visual loop below looks each visual's
        // format up here.
        argb.insert(f.id, match);
        if (match && !argb32)
            argb32 = f.id;
    }
    QHash<quint32, quint32> visualFormats;
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual)) {
                if (argb.value(visual.data->format))
                    visualFormats.insert(visual.data->visual, visual.data->format);
            }
        }
    }
    std::free(formats);
    // Both are needed: a format for the sprite's pixmap, and at least one visual whose windows can
    // be drawn into.
    if (!argb32 || visualFormats.isEmpty())
        return nullptr;
    return std::unique_ptr<X11ServerSprites>(new X11ServerSprites(c, argb32, std::move(visualFormats)));
}

// The connection is borrowed from the toolkit and is not closed here.
X11ServerSprites::X11ServerSprites(
    xcb_connection_t *connection, quint32 argb32, QHash<quint32, quint32> visualFormats)
    : m_connection(connection)
    , m_argb32(argb32)
    , m_visualFormats(std::move(visualFormats))
{ }

X11ServerSprites::~X11ServerSprites() = default;

std::unique_ptr<ServerSprite> X11ServerSprites::serverSprite(QWidget &window)
{
    return std::make_unique<Sprite>(*this, window);
}

} // namespace Presenter
