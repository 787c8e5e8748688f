#pragma once

#include <QtGlobal>
#include <qnamespace.h>

#include <functional>

namespace Presenter {

// One key press as the input monitors see it: a Qt::Key value (Key_unknown
// when the key has no Qt name) and the modifiers held with it.
struct KeyStroke
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};

// Key and button presses anywhere on the desktop, including while another
// program has the focus or holds a grab. Delivered on the main thread.
class InputMonitor
{
public:
    using KeyHandler = std::function<void(const KeyStroke &)>;
    // X button numbers: 1 left, 2 middle, 3 right, 4..7 the wheel.
    using ButtonHandler = std::function<void(int button)>;

    virtual ~InputMonitor() = default;

    virtual void setHandlers(KeyHandler keys, ButtonHandler buttons) = 0;
    // Starts or stops listening; false when this desktop offers no global
    // input, in which case only the application's own events are seen.
    virtual bool setListening(bool on) = 0;
    virtual bool isListening() const = 0;
    // The X server time of the button press being reported right now, 0
    // when unknown. A press that also reached one of the application's
    // windows carries the same time there.
    virtual quint64 buttonTime() const { return 0; }
};

} // namespace Presenter
