#pragma once

#include <QGradientStops>
#include <QPushButton>

namespace Presenter {

// The application's rounded push button: a left-to-right blue gradient
// bezel with a white title, flat grey when disabled.
class GradientButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString content READ content WRITE setContent)

public:
    explicit GradientButton(QWidget *parent = nullptr);
    explicit GradientButton(const QString &text, QWidget *parent = nullptr);

    static constexpr qreal cornerRadius = 12.0;

    // All captions go through here so font and colour stay the same.
    QString content() const { return text(); }
    void setContent(const QString &content);

    QGradientStops gradientEnable() const { return m_gradientEnable; }
    QGradientStops gradientDisable() const { return m_gradientDisable; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setup();

    QGradientStops m_gradientEnable;
    QGradientStops m_gradientDisable;
};

} // namespace Presenter
