#pragma once

#include "platform/desktop/KeyGrab.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace Presenter {

// Passive grabs on the root window of the X display Qt uses; the grabbed
// presses arrive through Qt's own connection and go no further.
class X11KeyGrab : public KeyGrab, public QAbstractNativeEventFilter
{
public:
    X11KeyGrab();
    ~X11KeyGrab() override;

    bool grab(const QList<KeyStroke> &keys, Handler handler) override;
    void release() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The X keysym of a Qt key this grab can take, 0 for none.
    static quint32 keysymOf(int key);
    // The X modifier mask of Qt modifiers (Shift, Control, Alt, Meta).
    static quint16 maskOf(Qt::KeyboardModifiers modifiers);

private:
    struct Grabbed
    {
        quint8 keycode;
        quint16 mask;
        KeyStroke key;
    };
    QList<Grabbed> m_grabbed;
    Handler m_handler;
    void *m_connection = nullptr; // xcb_connection_t
    quint32 m_root = 0;
};

} // namespace Presenter
