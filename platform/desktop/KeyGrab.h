#pragma once

#include "platform/desktop/InputMonitor.h"

#include <QList>

#include <functional>

namespace Presenter {

// A few keys taken from every other program for a while (the markup pens),
// while all other keys still reach the program in front.
class KeyGrab
{
public:
    using Handler = std::function<void(const KeyStroke &)>;
    virtual ~KeyGrab() = default;
    // Takes exactly these presses until release(); false when the desktop
    // gives none of them (the rest may still have been taken).
    virtual bool grab(const QList<KeyStroke> &keys, Handler handler) = 0;
    virtual void release() = 0;
};

} // namespace Presenter
