#pragma once

#include <QWidget>

namespace Presenter {

// A borderless, transparent window over one whole display, above every other
// window including a full-screen presentation, that never takes keyboard focus.
class SceneWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SceneWindow(const QRect &frame);

    // Mouse events pass through to the windows below while set; switches
    // without hiding the window.
    void setIgnoresMouseEvents(bool ignore);
    bool ignoresMouseEvents() const { return m_ignoresMouseEvents; }

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content = nullptr;
    bool m_ignoresMouseEvents = false;
};

} // namespace Presenter
