#pragma once

#include <QTimer>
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

    // How long a hidden window keeps its screen-sized buffers, so that scenes
    // in quick succession do not pay for them again.
    static constexpr int ReleaseAfterMs = 3000;
    void setReleaseDelay(int ms) { m_release.setInterval(ms); }
    // False once a hidden window has given its buffers back.
    bool holdsBuffers() const { return m_holdsBuffers; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void releaseBuffers();

    QWidget *m_content = nullptr;
    bool m_ignoresMouseEvents = false;
    bool m_holdsBuffers = false;
    QTimer m_release;
};

} // namespace Presenter
