#pragma once

#include "device/HidManager.h"
#include "platform/FileDescriptor.h"
#include "platform/SocketNotifier.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace Presenter {

// A receiver driven by a script instead of hardware, speaking the real wire
// format. The input (a FIFO, or a regular file followed as it grows) is read
// line by line as lines arrive, never blocking the event loop:
//
//   attach [MAXIN [MAXOUT]]   a matching receiver arrives (sizes default to 20 and 8)
//   detach                    it goes away
//   in HEX...                 one input report, bytes as on the wire
//   wait MS                   read nothing further for MS milliseconds
//   # ... and blank lines     ignored
//
// Anything else is reported on standard error and skipped. A second attach
// before a detach adds another receiver; "in" and "detach" address the one
// attached last. An unfinished last line counts once nothing more arrived for
// half a second. The receivers attached by the script's first lines are
// present at start: open() announces them before it returns.
//
// Every output report sent is written to the output file, when one is given,
// as one line: the bytes sent as upper-case two-digit hex separated by single
// blanks, without hidraw's report-number byte, written through at once.
class SimulatedReceiver : public QObject, public HidManager
{
    Q_OBJECT

public:
    explicit SimulatedReceiver(const QString &inputPath, const QString &outputPath = {});
    ~SimulatedReceiver() override;

    OpenResult open(const HidMatch &match, HidManagerListener *listener) override;
    bool close() override;
    std::optional<qint64> deviceProperty(HidDeviceId device, const QString &name) const override;
    bool setReport(HidDeviceId device, const quint8 *data, std::size_t length) override;
    bool closeDevice(HidDeviceId device) override;

    static constexpr quint32 DefaultMaxInputReportSize = 20;
    static constexpr quint32 DefaultMaxOutputReportSize = 8;

private:
    // Hands lines to the script reader directly, for the fuzz target.
    friend struct SimulatedReceiverProbe;

    struct Device
    {
        HidDeviceId id = 0;
        quint32 maxInputReportSize = DefaultMaxInputReportSize;
        quint32 maxOutputReportSize = DefaultMaxOutputReportSize;
        bool closed = false;
    };

    bool openInput();
    bool openOutput();
    void readInput();
    // Takes in the lines that have arrived, as many as are read ahead.
    void readAvailable();
    void takeLines(QByteArrayView bytes);
    void finishPartialLine();
    void processLines();
    void handleLine(const QByteArray &line);
    void complain(const QString &problem, const QByteArray &line) const;
    Device *findDevice(HidDeviceId id);
    const Device *findDevice(HidDeviceId id) const;
    void writeOutput(const QByteArray &line);
    void flushOutput();

    const QString m_inputPath;
    const QString m_outputPath;
    HidMatch m_match;
    HidManagerListener *m_listener = nullptr;
    bool m_open = false;

    FileDescriptor m_input;
    bool m_inputIsFile = false;
    qint64 m_inputOffset = 0;
    SocketNotifierPtr m_inputNotifier;
    QTimer m_pollTimer; // follows a regular file as it grows
    QTimer m_partialTimer; // ends an unfinished last line
    QTimer m_waitTimer; // "wait MS"
    QTimer m_turnTimer; // the next turn of a long script
    bool m_inputPending = false; // reading stopped with lines enough ahead
    QByteArray m_partial;
    QList<QByteArray> m_lines;
    qint64 m_lineNumber = 0;

    FileDescriptor m_output;
    SocketNotifierPtr m_outputNotifier;
    QByteArray m_outputPending;

    std::vector<Device> m_devices; // in order of attachment
    HidDeviceId m_lastId = 0;
};

} // namespace Presenter
