#pragma once

// The receiver 0c45:8206 made by the kernel's uhid driver: a real HID device
// with a real hidraw node, driven from this process through one open
// /dev/uhid. A device made this way sits below /devices/virtual/misc/uhid,
// with no USB device above it.

#include <QByteArray>
#include <QDeadlineTimer>

#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace Presenter::Testing {

// Vendor page 0xFF00, usage 1, no report numbers: 9 bytes in, 8 out, as the
// receiver's vendor interface.
inline const QByteArray receiverDescriptor
    = QByteArray::fromHex("06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 09 09 01 81 02 95 08 09 01 91 02 C0");
// The keyboard interface beside it: the same ids, another usage page.
inline const QByteArray keyboardDescriptor = QByteArray::fromHex("05 01 09 06 A1 01 75 08 95 08 81 02 C0");

class UhidReceiver
{
public:
    // fd: /dev/uhid, opened without blocking; it stays the caller's.
    explicit UhidReceiver(int fd)
        : m_fd(fd)
    { }
    ~UhidReceiver() { unplug(); }
    UhidReceiver(const UhidReceiver &) = delete;
    UhidReceiver &operator=(const UhidReceiver &) = delete;

    bool plug(quint32 product = 0x8206, const QByteArray &descriptor = receiverDescriptor)
    {
        uhid_event event{};
        event.type = UHID_CREATE2;
        uhid_create2_req &request = event.u.create2;
        std::strcpy(reinterpret_cast<char *>(request.name), "USB Receiver");
        std::strcpy(reinterpret_cast<char *>(request.phys), "usb-0000:00:00.0-1/input1");
        request.bus = 0x03; // BUS_USB, as the receiver's own HID_ID says
        request.vendor = 0x0C45;
        request.product = product;
        request.version = 0x0100;
        request.rd_size = quint16(descriptor.size());
        std::memcpy(request.rd_data, descriptor.constData(), std::size_t(descriptor.size()));
        m_plugged = send(event);
        return m_plugged;
    }

    bool unplug()
    {
        if (!m_plugged)
            return true;
        uhid_event event{};
        event.type = UHID_DESTROY;
        m_plugged = false;
        return send(event);
    }

    // One input report, as the receiver sends it.
    bool input(const QByteArray &report)
    {
        uhid_event event{};
        event.type = UHID_INPUT2;
        event.u.input2.size = quint16(report.size());
        std::memcpy(event.u.input2.data, report.constData(), std::size_t(report.size()));
        return send(event);
    }

    // The next output report the device got, bytes as the kernel handed
    // them over; nothing once the deadline passed.
    std::optional<QByteArray> output(int milliseconds, int *reportType = nullptr)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, int(deadline.remainingTime())) <= 0)
                continue;
            uhid_event event{};
            if (::read(m_fd, &event, sizeof event) <= 0 || event.type != UHID_OUTPUT)
                continue;
            if (reportType)
                *reportType = event.u.output.rtype;
            return QByteArray(reinterpret_cast<const char *>(event.u.output.data), event.u.output.size);
        }
        return std::nullopt;
    }

private:
    bool send(const uhid_event &event)
    {
        return ::write(m_fd, &event, sizeof event) == ssize_t(sizeof event);
    }

    int m_fd;
    bool m_plugged = false;
};

} // namespace Presenter::Testing
