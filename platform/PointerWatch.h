#pragma once

#include <QObject>
#include <QSet>

class QWindow;

namespace Presenter {

// Where the toolkit's idea of the pointer goes stale (XWayland), every
// pointer event one of our windows gets tells where the pointer really is:
// a motion, a press, a crossing. The crossing an X server makes up as a
// window maps under a pointer it has not seen moving carries its old place
// and is left out. What is heard becomes the known pointer (ScreenGeometry).
class PointerWatch : public QObject
{
    Q_OBJECT
public:
    // Watches every window of the application.
    explicit PointerWatch(QObject *parent = nullptr);
    ~PointerWatch() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<const QObject *> m_justShown;
};

} // namespace Presenter
