/*
 * Draws a horizontal slider and handles its mouse input. The geometry functions keep no state:
 * they place track, cover and knob from the widget's size and range, and valueAt turns a pointer
 * position back into a value. The mouse handlers pass that value to setSliderPosition between
 * press and release. Painting reads sliderPosition rather than value, so the knob follows a drag
 * even with tracking off.
 */
#include "ui/controls/GradientSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Presenter {

namespace GradientSliderGeometry {

static constexpr qreal barHeight = 3.0;
static constexpr qreal barRadius = 1.0;

QRectF colorBar(qreal width, qreal height)
{
    return {3.0, (height - barHeight) / 2, width - 6.0, barHeight};
}

QRectF gradientBar(qreal width, qreal height)
{
    // Ends at width - 4, one pixel short of the cover's right edge at width - 3.
    return {3.0, (height - barHeight) / 2, width - 7.0, barHeight};
}

static float fraction(int value, int minimum, int maximum)
{
    // An empty range would divide by zero; the knob then rests at the left end.
    if (maximum <= minimum)
        return 0.0f;
    return float(value - minimum) / float(maximum - minimum);
}

QRectF gradientCover(qreal width, qreal height, qreal knob, int value, int minimum, int maximum)
{
    if (maximum <= minimum)
        return {};
    const float f = fraction(value, minimum, maximum);
    // The cover starts at the knob's centre. With width 160, a 16-pixel knob and value 25 of 0 to
    // 100, x is 8 + 0.25 * 144 = 44 and the cover is 160 - 44 - 3 = 113 wide.
    const float x = float(knob) / 2 + f * float(width - knob);
    return {qreal(x), (height - barHeight) / 2, width - qreal(x) - 3.0, barHeight};
}

QRectF knob(qreal width, qreal height, qreal knob, int value, int minimum, int maximum)
{
    const qreal f = fraction(value, minimum, maximum);
    return {f * (width - knob), (height - knob) / 2, knob, knob};
}

int valueAt(qreal x, qreal width, qreal knob, int minimum, int maximum)
{
    const qreal travel = width - knob;
    // A widget no wider than the knob leaves no travel to divide by.
    if (travel <= 0 || maximum <= minimum)
        return minimum;
    // Reverses knob(), taking the pointer as the knob's centre: x 44 in a width of 160 with a
    // 16-pixel knob gives 36 / 144 = 0.25. The bounds hold the value in range when a drag leaves
    // the widget.
    const qreal f = qBound(0.0, (x - knob / 2) / travel, 1.0);
    return minimum + qRound(f * (maximum - minimum));
}

} // namespace GradientSliderGeometry

GradientSlider::GradientSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_gradient{{0.0, QColor(0x3A, 0x94, 0xF6)}, {1.0, QColor(0x4E, 0xF5, 0xF3)}}
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void GradientSlider::setColorSlider(bool on)
{
    // Both mode setters write the same m_gradient, so the one switched on last decides the stops;
    // switching a mode off leaves them alone.
    if (on) {
        m_gradient = {{0.0, QColor(0xff, 0x00, 0x00)}, {1.0 / 3, QColor(0x00, 0xff, 0x00)},
            {2.0 / 3, QColor(0x00, 0x00, 0xff)}, {1.0, QColor(0x80, 0x00, 0x80)}};
    }
    m_colorSlider = on;
    update();
}

void GradientSlider::setGradientSlider(bool on)
{
    if (on)
        m_gradient = {{0.0, QColor(0x3A, 0x94, 0xF6)}, {1.0, QColor(0x4E, 0xF5, 0xF3)}};
    m_gradientSlider = on;
    update();
}

QSize GradientSlider::sizeHint() const
{
    return {160, 20};
}

void GradientSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The knob rectangle comes first: the gradient track's cover follows it.
    m_currentKnobRect
        = GradientSliderGeometry::knob(width(), height(), knobSize, sliderPosition(), minimum(), maximum());
    // The colour track takes precedence if both modes are on; with neither, just the knob is
    // drawn.
    if (m_colorSlider)
        drawBarColor(painter);
    else if (m_gradientSlider)
        drawBarGradient(painter);
    drawKnob(painter, m_currentKnobRect);
}

// A rounded track filled with the slider's gradient running from one end to the other.
static void fillTrack(
    QPainter &painter, const QRectF &bar, QPointF from, QPointF to, const QGradientStops &stops)
{
    QLinearGradient fill(from, to);
    fill.setStops(stops);
    QPainterPath path;
    path.addRoundedRect(bar, 1.0, 1.0);
    painter.fillPath(path, fill);
}

void GradientSlider::drawBarColor(QPainter &painter)
{
    const QRectF bar = GradientSliderGeometry::colorBar(width(), height());
    fillTrack(painter, bar, bar.topLeft(), bar.topRight(), m_gradient);
}

void GradientSlider::drawBarGradient(QPainter &painter)
{
    const QRectF bar = GradientSliderGeometry::gradientBar(width(), height());
    // Angle 180: the first colour sits at the right end.
    fillTrack(painter, bar, bar.topRight(), bar.topLeft(), m_gradient);

    // The gradient spans the whole track and the cover is painted over the part right of the
    // knob's centre, so a higher value uncovers more of it.
    const QRectF cover = GradientSliderGeometry::gradientCover(
        width(), height(), m_currentKnobRect.width(), sliderPosition(), minimum(), maximum());
    if (cover.width() > 0) {
        QPainterPath covered;
        covered.addRoundedRect(cover, 1.0, 1.0);
        painter.fillPath(covered, coverColor);
    }
}

void GradientSlider::drawKnob(QPainter &painter, const QRectF &knob)
{
    // Shrinking by a pixel on each side keeps the shadow, shifted down by one, inside the knob
    // rectangle.
    const QRectF face = knob.adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawEllipse(face.translated(0, 1));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(0xA0, 0xA0, 0xA0));
    painter.setPen(QPen(QColor(0xD0, 0xD8, 0xE8), 0.5));
    painter.drawEllipse(face);
}

int GradientSlider::valueAt(qreal x) const
{
    return GradientSliderGeometry::valueAt(x, width(), knobSize, minimum(), maximum());
}

// The knob follows the pointer from the first press, wherever on the track
// it lands, like the standard slider does with absolute positioning.
void GradientSlider::mousePressEvent(QMouseEvent *event)
{
    // An ignored press leaves the slider up, so the moves and release that follow are ignored too.
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        event->ignore();
        return;
    }
    event->accept();
    // Must come before the new position, because Qt emits sliderMoved just while the slider is
    // down.
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().x()));
}

void GradientSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(valueAt(event->position().x()));
}

void GradientSlider::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button during a drag does not end it.
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The last position is set before letting go: with tracking off, setSliderDown(false) is what
    // turns the position into the value.
    setSliderPosition(valueAt(event->position().x()));
    setSliderDown(false);
}

} // namespace Presenter
