#pragma once

#include "ui/controls/BackgroundView.h"

#include <QColor>

namespace Presenter {

// The settings window's painted background: gradient title strip, the
// navigation column and the work area.
class SettingBackgroundView : public BackgroundView
{
    Q_OBJECT

public:
    explicit SettingBackgroundView(QWidget *parent = nullptr);

    static constexpr int titleHeight = 40;
    static constexpr int navigateWidth = 134;

    QColor titleGradient0() const { return m_titleGradient0; }
    QColor titleGradient1() const { return m_titleGradient1; }
    QColor navigate() const { return m_navigate; }
    QColor workarea() const { return m_workarea; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setup();

    QColor m_titleGradient0;
    QColor m_titleGradient1;
    QColor m_navigate;
    QColor m_workarea;
};

} // namespace Presenter
