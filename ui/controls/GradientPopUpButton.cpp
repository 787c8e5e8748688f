/*
 * Paints a combo box as bare text and a chevron, both filled from one gradient image kept in
 * m_textColor. A new current item or a new size leads to setup(), which measures the title as it
 * is shown, updates the tooltip and rebuilds the image for paintEvent() to use. Measuring, size
 * hint and painting share the same offsets, so they must change together.
 */
#include "ui/controls/GradientPopUpButton.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace Presenter {

GradientPopUpButton::GradientPopUpButton(QWidget *parent)
    : QComboBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    view()->setStyleSheet(
        QStringLiteral("QAbstractItemView { background: #3A4156; color: white;"
                       " selection-background-color: #3A94F6; border: 1px solid #606987; }"));
    // A new current item means a new title to measure.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { setup(); });
    setup();
}

QImage GradientPopUpButton::gradientImage(const QSize &size)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), 0);
    gradient.setColorAt(0.0, QColor(0x4E, 0xF5, 0xF3));
    gradient.setColorAt(1.0, QColor(0x3A, 0x94, 0xF6));
    painter.fillRect(image.rect(), gradient);
    return image;
}

QString GradientPopUpButton::titleText() const
{
    // Mirrors sizeHint(): a width of 120 leaves 120 - 10 - 10 - 12 - 4 = 84 pixels, and at the
    // hinted width the whole title just fits.
    const int room = width() - titleOffsetX - (chevronGap - titleOffsetX) - chevronWidth - 4;
    if (fontMetrics().horizontalAdvance(currentText()) <= room)
        return currentText();
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, qMax(0, room));
}

int GradientPopUpButton::titleWidth() const
{
    return fontMetrics().horizontalAdvance(titleText());
}

void GradientPopUpButton::setup()
{
    // Where the room is fixed and the title longer, the tooltip tells it
    // whole; a tooltip set by others is left alone.
    const bool cut = titleText() != currentText();
    if (cut && (toolTip().isEmpty() || m_tipIsTitle)) {
        setToolTip(currentText());
        m_tipIsTitle = true;
    } else if (!cut && m_tipIsTitle) {
        setToolTip(QString());
        m_tipIsTitle = false;
    }
    const QSize title(titleWidth(), fontMetrics().height());
    m_textColor = gradientImage(QSize(title.width() + 32, title.height()));
    update();
}

void GradientPopUpButton::sizeToFit()
{
    resize(sizeHint().boundedTo(maximumSize()));
    // A resize to the size already held sends no resize event, so the pattern is rebuilt here too.
    setup();
}

void GradientPopUpButton::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    setup();
}

QSize GradientPopUpButton::sizeHint() const
{
    // Measures the full text, not titleText(): the elided title depends on the present width and
    // would keep a narrow button narrow.
    const int width = chevronGap + fontMetrics().horizontalAdvance(currentText()) + chevronWidth + 4;
    const int height = qMax(fontMetrics().height() + 2 * titleOffsetY, chevronTop + 8 + 4);
    return {width, height};
}

QSize GradientPopUpButton::minimumSizeHint() const
{
    return sizeHint();
}

void GradientPopUpButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The pattern starts at the title's left edge, so it runs cyan to blue
    // across the title and ends in the chevron.
    QBrush pattern(m_textColor);
    // The brush repeats its image, and the colours vary only across, so a chevron reaching below
    // the title's height still matches.
    pattern.setTransform(QTransform::fromTranslate(titleOffsetX, titleOffsetY));

    const QRect titleArea = rect().translated(titleOffsetX, titleOffsetY);
    QPainterPath title;
    title.addText(titleArea.left(), titleArea.top() + fontMetrics().ascent(), font(), titleText());
    painter.fillPath(title, pattern);

    // A 60 pixel title runs from 10 to 70, and the chevron from 80 to 92.
    const QPointF at(titleWidth() + chevronGap, chevronTop);
    const QPointF corners[] = {at + QPointF(0, 0), at + QPointF(0, 2), at + QPointF(6, 8),
        at + QPointF(12, 2), at + QPointF(12, 0), at + QPointF(6, 6)};
    QPainterPath chevron;
    chevron.addPolygon(QPolygonF(std::begin(corners), std::end(corners)));
    chevron.closeSubpath();
    painter.fillPath(chevron, pattern);
}

} // namespace Presenter
