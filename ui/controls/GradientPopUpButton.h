#pragma once

#include <QComboBox>
#include <QImage>

namespace Presenter {

// A pop-up menu button whose title and chevron are painted with the
// application's cyan-to-blue gradient instead of the standard bezel.
class GradientPopUpButton : public QComboBox
{
    Q_OBJECT

public:
    explicit GradientPopUpButton(QWidget *parent = nullptr);

    // The title is drawn this far right and down from the top-left corner,
    // the chevron this far right of the title's end.
    static constexpr int titleOffsetX = 10;
    static constexpr int titleOffsetY = 3;
    static constexpr int chevronGap = 20;
    static constexpr int chevronWidth = 12;
    static constexpr int chevronTop = 9;

    // A left-to-right "#4EF5F3" to "#3A94F6" gradient of that size.
    static QImage gradientImage(const QSize &size);

    // The pattern the title and chevron are filled with.
    QImage textColor() const { return m_textColor; }

    // Resizes to the current title, within the maximum width, and rebuilds
    // the gradient pattern. A title too long for the width is elided, and
    // then shown whole as the tooltip.
    void sizeToFit();
    QString titleText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setup();
    int titleWidth() const;

    QImage m_textColor;
    bool m_tipIsTitle = false; // the tooltip shows the cut title
};

} // namespace Presenter
