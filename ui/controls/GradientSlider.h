#pragma once

#include <QGradientStops>
#include <QRectF>
#include <QSlider>

namespace Presenter {

// Track geometry of GradientSlider, in the slider's own coordinates.
namespace GradientSliderGeometry {
// The spectrum track of a colour slider.
QRectF colorBar(qreal width, qreal height);
// The gradient track of a gradient slider.
QRectF gradientBar(qreal width, qreal height);
// The dark cover over the gradient track right of the knob's centre; knob
// is the knob's width. Empty when the value range is empty.
QRectF gradientCover(qreal width, qreal height, qreal knob, int value, int minimum, int maximum);
// Where the knob sits for a value: the track's travel is the width minus
// one knob, so the knob's centre runs from knob/2 to width - knob/2.
QRectF knob(qreal width, qreal height, qreal knob, int value, int minimum, int maximum);
// The value under x, the inverse of knob(), clamped to the range.
int valueAt(qreal x, qreal width, qreal knob, int minimum, int maximum);
} // namespace GradientSliderGeometry

// A horizontal slider whose track is either a colour spectrum or a blue
// gradient that only shows left of the knob. With neither mode set only the
// knob is drawn.
class GradientSlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(bool colorSlider READ colorSlider WRITE setColorSlider)
    Q_PROPERTY(bool gradientSlider READ gradientSlider WRITE setGradientSlider)

public:
    explicit GradientSlider(QWidget *parent = nullptr);

    static constexpr qreal knobSize = 16.0;
    static inline const QColor coverColor{58, 63, 82};

    bool colorSlider() const { return m_colorSlider; }
    void setColorSlider(bool on);
    bool gradientSlider() const { return m_gradientSlider; }
    void setGradientSlider(bool on);

    QGradientStops gradient() const { return m_gradient; }
    // The knob's rectangle at its last drawing.
    QRectF currentKnobRect() const { return m_currentKnobRect; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void drawBarColor(QPainter &painter);
    void drawBarGradient(QPainter &painter);
    void drawKnob(QPainter &painter, const QRectF &knob);
    int valueAt(qreal x) const;

    bool m_colorSlider = false;
    bool m_gradientSlider = false;
    QGradientStops m_gradient;
    QRectF m_currentKnobRect;
};

} // namespace Presenter
