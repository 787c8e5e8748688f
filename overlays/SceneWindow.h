#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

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
    // Whether the pointer's motion over the window is heard, through
    // select, which runs again whenever the toolkit may have reset it.
    // Learning the pointer hears it whatever this says.
    void setHearsMotion(bool hears);
    bool hearsMotion() const { return m_hearsMotion || m_learned; }
    void setMotionSelection(std::function<void(QWidget &, bool)> select);

    // Takes the mouse, whatever the policy above, until the pointer first
    // moves over the window; then learned gets its place in Qt global
    // coordinates and the policy applies again.
    void learnPointer(std::function<void(QPoint)> learned);
    void stopLearningPointer();
    bool learnsPointer() const { return bool(m_learned); }

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // How long a hidden window keeps its screen-sized buffers, so that scenes
    // in quick succession do not pay for them again.
    static constexpr int ReleaseAfterMs = 3000;
    void setReleaseDelay(int ms) { m_release.setInterval(ms); }
    // False once a hidden window has given its buffers back.
    bool holdsBuffers() const { return m_holdsBuffers; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void releaseBuffers();
    void applyInputFlag();
    void watchHandle();

    QWidget *m_content = nullptr;
    bool m_ignoresMouseEvents = false;
    bool m_hearsMotion = true;
    std::function<void(QWidget &, bool)> m_selectMotion;
    std::function<void(QPoint)> m_learned;
    bool m_holdsBuffers = false;
    QTimer m_release;
};

// A window of one pixel that shows nothing and takes the keyboard: where the
// compositor gives keys only to the window it manages and activates (X
// windows under XWayland), it brings the keys typed during a scene to the
// application.
class FocusWindow : public QWidget
{
    Q_OBJECT
public:
    FocusWindow();
    // Shows it and asks for the keyboard.
    void takeFocus();
    // Hides it once the window manager has mapped it: a window withdrawn
    // before that can stay mapped with the keyboard (mutter under XWayland).
    void release();
    bool releasing() const { return m_releasing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void finishRelease();

    bool m_releasing = false;
    QTimer m_releaseLimit;
};

} // namespace Presenter
