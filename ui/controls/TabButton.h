#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>

namespace Presenter {

// One entry of the settings window's navigation column: icon and title on a
// flat background, blue when selected, grey when disabled.
class TabButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ selected WRITE setSelected)

public:
    explicit TabButton(QWidget *parent = nullptr);

    static inline const QRect iconRect{20, 12, 16, 16};
    static constexpr int titleX = 44;
    static constexpr int titleY = 10;

    bool selected() const { return m_selected; }
    // Repainting is left to the caller, which switches several buttons at once.
    void setSelected(bool selected) { m_selected = selected; }

    QImage selImage() const { return m_selImage; }
    void setSelImage(const QImage &image) { m_selImage = image; }
    QImage unselImage() const { return m_unselImage; }
    void setUnselImage(const QImage &image);
    QImage imageDisable() const { return m_imageDisable; }

    QColor unselBackgroundColor() const { return m_unselBackgroundColor; }
    QColor selBackgroundColor() const { return m_selBackgroundColor; }
    QColor unselTextColor() const { return m_unselTextColor; }
    QColor selTextColor() const { return m_selTextColor; }

    // The icon's shape in flat grey.
    static QImage convertToGray(const QImage &image);
    static QColor systemGray();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor m_unselBackgroundColor;
    QColor m_selBackgroundColor;
    QColor m_unselTextColor;
    QColor m_selTextColor;
    QImage m_imageDisable;
    bool m_selected = false;
    QImage m_selImage;
    QImage m_unselImage;
};

} // namespace Presenter
