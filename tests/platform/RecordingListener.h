/*
 * Turns each callback of a HID manager into a line of text, so that a test can compare a whole
 * sequence of events as a list of strings.
 */
#pragma once

#include "device/HidManager.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Writes down what a HID manager reports, one line per event:
// "matched 1", "removed 1", "report 1: A1 02".
class RecordingListener : public Presenter::HidManagerListener
{
public:
    void hidDeviceMatched(Presenter::HidDeviceId device) override
    {
        events << QStringLiteral("matched %1").arg(device);
        lastMatched = device;
        // Called last, so the callback already finds the event and lastMatched up to date.
        if (onMatched)
            onMatched(device);
    }
    void hidDeviceRemoved(Presenter::HidDeviceId device) override
    {
        events << QStringLiteral("removed %1").arg(device);
    }
    void hidInputReport(Presenter::HidDeviceId device, const quint8 *data, std::size_t length) override
    {
        // Copies the bytes, so nothing refers to the caller's buffer afterwards.
        const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(length));
        events << QStringLiteral("report %1: %2")
                      .arg(device)
                      .arg(QString::fromLatin1(bytes.toHex(' ').toUpper()));
    }

    QStringList events;
    // Stays at 0 until the first match, and a removal doesn't reset it.
    Presenter::HidDeviceId lastMatched = 0;
    std::function<void(Presenter::HidDeviceId)> onMatched;
};
