// Any bytes as the simulated receiver's script, line by line through its
// grammar, with a listener that checks what reaches it.
#include "platform/SimulatedReceiver.h"

#include "FuzzSupport.h"

#include <QFile>

#include <cstdlib>
#include <set>

namespace Presenter {

// Runs a script through the receiver's own line splitting and line handling directly, without
// waiting for its file or its timer.
struct SimulatedReceiverProbe
{
    static void feed(SimulatedReceiver &receiver, QByteArrayView bytes)
    {
        receiver.takeLines(bytes);
        // A last line without a line break stays in m_partial. It is queued as a line of its own,
        // or it would run into the start of the next input.
        if (!receiver.m_partial.isEmpty()) {
            receiver.m_lines.append(receiver.m_partial);
            receiver.m_partial.clear();
        }
        // The line is taken off the queue before it is handled, and the loop goes on until the
        // queue is empty, whatever wait a line may have asked for.
        while (!receiver.m_lines.isEmpty()) {
            ++receiver.m_lineNumber;
            receiver.handleLine(receiver.m_lines.takeFirst());
        }
        // A wait started by the script must not outlive it, since the receiver is used again.
        receiver.m_waitTimer.stop();
    }
    static void detachAll(SimulatedReceiver &receiver)
    {
        // Ends only because each detach line takes at least one device off the list.
        while (!receiver.m_devices.empty())
            receiver.handleLine("detach");
    }
};

} // namespace Presenter

namespace {

using namespace Presenter;

class CheckingListener : public HidManagerListener
{
public:
    void hidDeviceMatched(HidDeviceId device) override
    {
        // A second match for a device that is still attached is an error.
        if (!attached.insert(device).second)
            std::abort();
    }
    void hidDeviceRemoved(HidDeviceId device) override
    {
        if (attached.erase(device) != 1)
            std::abort();
    }
    void hidInputReport(HidDeviceId device, const quint8 *data, std::size_t length) override
    {
        if (!attached.count(device) || !data || length == 0)
            std::abort();
        // The report is read whole, as a listener would.
        volatile quint8 sum = 0;
        // The volatile sum keeps the compiler from dropping the reads, so a wrong length reaches
        // memory checks.
        for (std::size_t i = 0; i < length; ++i)
            sum = quint8(sum + data[i]);
    }
    std::set<HidDeviceId> attached;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Receiver and listener are made once and serve all inputs; the receiver is never deleted.
    static SimulatedReceiver *receiver = nullptr;
    static CheckingListener listener;
    if (!receiver) {
        const QString input = Fuzz::environment().filePath(QStringLiteral("script.txt"));
        // Creates an empty script and closes it at the end of the statement, so that open() finds
        // a file.
        QFile(input).open(QIODevice::WriteOnly);
        receiver = new SimulatedReceiver(input);
        if (receiver->open(HidMatch{0x0C45, 0x8206, 0xFF00, 1}, &listener) != HidManager::OpenResult::Ok)
            std::abort();
    }
    SimulatedReceiverProbe::feed(
        *receiver, QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Each input starts without receivers.
    SimulatedReceiverProbe::detachAll(*receiver);
    // Each device reported as matched must have been reported as removed by now.
    if (!listener.attached.empty())
        std::abort();
    return 0;
}
