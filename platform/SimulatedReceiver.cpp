/*
 * Turns a text script into the calls a HID manager makes to its listener, and output reports into
 * lines of hex. Input bytes gather in m_partial until a newline ends them, finished lines queue in
 * m_lines, and processLines() hands them one at a time to handleLine(), which changes m_devices
 * and calls the listener. A FIFO's notifier, a regular file's poll timer and the turn timer all
 * enter through readInput(); the wait timer resumes processLines() directly. Output takes the
 * other way, from setReport() through m_outputPending to the descriptor. The listener may call
 * back into this object, even close() it, so the loops look at m_open again after each line.
 */
#include "platform/SimulatedReceiver.h"

#include "platform/HidDeviceProperties.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

namespace Presenter {

namespace {

constexpr int PollIntervalMs = 20;
constexpr int PartialLineMs = 500;
// One turn of the event loop handles at most this many lines, or lines for
// at most this long, so a long script without waits still lets timers,
// painting and signals run between its reports.
constexpr int LinesPerTurn = 256;
constexpr qint64 TurnBudgetMs = 20;
// Lines read ahead: the input is read no further while this many wait, so a
// huge backlog is never held in memory at once.
constexpr qsizetype LinesAhead = 4 * LinesPerTurn;
// Bytes without a newline beyond which the input is not a script.
constexpr qsizetype LongestLine = 1 << 20;

// Digits only: toUInt() alone would also take a sign or surrounding blanks. An empty token and a
// value past 32 bits, such as 4294967296, pass the loop but leave ok false.
std::optional<quint32> parseNumber(const QByteArray &token)
{
    for (char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const uint value = token.toUInt(&ok, 10);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

// Takes one or two hex digits of either case: "7" gives 7 and "fF" gives 255. A "0x" prefix fails,
// since x is not a hex digit.
std::optional<quint8> parseHexByte(const QByteArray &token)
{
    if (token.isEmpty() || token.size() > 2)
        return std::nullopt;
    for (char c : token) {
        // The cast matters: isxdigit() is undefined for a negative char, which a byte above 127 is
        // where char is signed.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return quint8(token.toUInt(nullptr, 16));
}

// Attach lines, and the comments and blank lines among them.
bool isPresentAtStart(const QByteArray &line)
{
    const QByteArray text = line.simplified();
    // The blank in "attach " keeps a word like "attached" out, while simplified() has already
    // turned a tab after the command into a blank. A malformed attach line matches too and is then
    // reported from within open().
    return text.isEmpty() || text.startsWith('#') || text == "attach" || text.startsWith("attach ");
}

// Reads errno, so it has to run before another library call can change it.
QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SimulatedReceiver::SimulatedReceiver(const QString &inputPath, const QString &outputPath)
    : m_inputPath(inputPath)
    , m_outputPath(outputPath)
{
    m_pollTimer.setInterval(PollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &SimulatedReceiver::readInput);
    m_partialTimer.setSingleShot(true);
    m_partialTimer.setInterval(PartialLineMs);
    connect(&m_partialTimer, &QTimer::timeout, this, &SimulatedReceiver::finishPartialLine);
    m_waitTimer.setSingleShot(true);
    // A coarse timer may be off by some percent of its interval, which would distort the script's
    // timing.
    m_waitTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_waitTimer, &QTimer::timeout, this, &SimulatedReceiver::processLines);
    // The next turn of a long script: a timer, which the event loop serves
    // along with the other timers and descriptors, after them.
    m_turnTimer.setSingleShot(true);
    m_turnTimer.setInterval(0);
    connect(&m_turnTimer, &QTimer::timeout, this, &SimulatedReceiver::readInput);
}

SimulatedReceiver::~SimulatedReceiver()
{
    close();
}

// Starts from a closed state, so opening again drops the former session first, and a failure
// halfway leaves nothing open. Device ids go on counting from m_lastId, so an id from an earlier
// session does not come back for another receiver. The listener must be set before the first line
// is handled, because attach lines call it from inside this method.
HidManager::OpenResult SimulatedReceiver::open(const HidMatch &match, HidManagerListener *listener)
{
    close();
    if (!openInput() || !openOutput()) {
        close();
        return OpenResult::OpenFailed;
    }
    m_match = match;
    m_listener = listener;
    m_open = true;
    if (m_inputIsFile)
        m_pollTimer.start();
    // The receivers attached at the head of the script are present at start:
    // announced now, so that the caller finds them attached when open()
    // returns. Everything after them comes from the event loop.
    readAvailable();
    // Stops at the first line that is not part of the opening run of attach lines. For "attach",
    // "# two", "attach 32", "wait 100" the first three are handled here and the fourth waits for
    // the event loop.
    while (m_open && !m_lines.isEmpty() && isPresentAtStart(m_lines.first())) {
        ++m_lineNumber;
        // takeFirst() moves the line out of the queue before it is handled, so it stays valid even
        // if the listener calls close(), which clears m_lines.
        handleLine(m_lines.takeFirst());
    }
    if (m_open)
        m_turnTimer.start();
    return OpenResult::Ok;
}

bool SimulatedReceiver::openInput()
{
    struct stat info;
    const QByteArray path = QFile::encodeName(m_inputPath);
    // The type is checked before opening, so a folder or device node is refused without being
    // opened.
    if (::stat(path.constData(), &info) != 0) {
        qWarning().noquote()
            << QStringLiteral("Simulated receiver: cannot read %1: %2").arg(m_inputPath, errorText());
        return false;
    }
    m_inputIsFile = S_ISREG(info.st_mode);
    if (!m_inputIsFile && !S_ISFIFO(info.st_mode)) {
        qWarning().noquote()
            << QStringLiteral("Simulated receiver: %1 is neither a FIFO nor a regular file").arg(m_inputPath);
        return false;
    }
    // A FIFO is held open for writing as well, so it never reads as ended
    // between writers and never blocks the open.
    const int flags = (m_inputIsFile ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC;
    m_input.reset(::open(path.constData(), flags));
    if (!m_input) {
        qWarning().noquote()
            << QStringLiteral("Simulated receiver: cannot open %1: %2").arg(m_inputPath, errorText());
        return false;
    }
    m_inputOffset = 0;
    // A regular file counts as readable even at its end, so a notifier on it could not tell when
    // it grows; the poll timer started in open() does that.
    if (!m_inputIsFile) {
        m_inputNotifier = makeSocketNotifier(m_input.get(), QSocketNotifier::Read);
        connect(m_inputNotifier.get(), &QSocketNotifier::activated, this, &SimulatedReceiver::readInput);
    }
    return true;
}

bool SimulatedReceiver::openOutput()
{
    // Without an output path m_output stays empty, and setReport() accepts reports without writing
    // them.
    if (m_outputPath.isEmpty())
        return true;
    struct stat info;
    const QByteArray path = QFile::encodeName(m_outputPath);
    // A path that does not exist yet also lands in the regular file case and is created; an
    // existing regular file is emptied at each open.
    const bool fifo = ::stat(path.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    // Read-write keeps a FIFO from blocking while no reader is there yet;
    // what it cannot take now is queued until it is writable.
    const int flags = fifo ? (O_RDWR | O_NONBLOCK | O_CLOEXEC) : (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    m_output.reset(::open(path.constData(), flags, 0644));
    if (!m_output) {
        qWarning().noquote()
            << QStringLiteral("Simulated receiver: cannot write %1: %2").arg(m_outputPath, errorText());
        return false;
    }
    if (fifo) {
        m_outputNotifier = makeSocketNotifier(m_output.get(), QSocketNotifier::Write);
        // A FIFO is writable nearly all the time, so an enabled notifier with nothing to send
        // would fire without pause. flushOutput() enables it only while bytes are left over.
        m_outputNotifier->setEnabled(false);
        connect(m_outputNotifier.get(), &QSocketNotifier::activated, this, &SimulatedReceiver::flushOutput);
    }
    return true;
}

// May be called at any time, also when nothing is open or from within a listener's callback. It
// tells the listener nothing about the receivers it drops.
bool SimulatedReceiver::close()
{
    m_open = false;
    m_pollTimer.stop();
    m_partialTimer.stop();
    m_waitTimer.stop();
    m_turnTimer.stop();
    // The notifier goes before the descriptor it watches, so that it is never enabled on a closed
    // or reused descriptor number.
    m_inputNotifier.reset();
    m_input.reset();
    m_partial.clear();
    m_lines.clear();
    m_lineNumber = 0;
    // One last attempt to write what is queued, made while descriptor and notifier still exist.
    // What a full FIFO does not take now is dropped below.
    if (m_output && !m_outputPending.isEmpty())
        flushOutput();
    m_outputNotifier.reset();
    m_output.reset();
    m_outputPending.clear();
    m_devices.clear();
    m_listener = nullptr;
    return true;
}

std::optional<qint64> SimulatedReceiver::deviceProperty(HidDeviceId device, const QString &name) const
{
    // Only attachment counts here: a device closed with closeDevice() still answers until the
    // script detaches it.
    const Device *d = findDevice(device);
    if (!d)
        return std::nullopt;
    // A simulated receiver is always the one asked for.
    HidDeviceProperties properties;
    properties.vendorId = m_match.vendorId;
    properties.productId = m_match.productId;
    properties.usagePage = m_match.usagePage;
    properties.usage = m_match.usage;
    properties.maxInputReportSize = d->maxInputReportSize;
    properties.maxOutputReportSize = d->maxOutputReportSize;
    return properties.value(name);
}

// True means the report was accepted, not that it reached the output: a failing write is only
// warned about. An empty report is allowed and gives an empty line; null data is refused only
// together with a length above zero.
bool SimulatedReceiver::setReport(HidDeviceId device, const quint8 *data, std::size_t length)
{
    const Device *d = findDevice(device);
    if (!d || d->closed || (!data && length))
        return false;
    if (length > d->maxOutputReportSize) {
        qWarning().noquote() << QStringLiteral(
            "Simulated receiver: output report of %1 bytes refused, the maximum is %2")
                                    .arg(length)
                                    .arg(d->maxOutputReportSize);
        return false;
    }
    if (m_output) {
        // The bytes 0x11 and 0xff become "11 FF".
        QByteArray line
            = QByteArray(reinterpret_cast<const char *>(data), qsizetype(length)).toHex(' ').toUpper();
        line.append('\n');
        writeOutput(line);
    }
    return true;
}

// The entry stays in m_devices, so the script's "in" and "detach" still address this receiver, but
// its reports and its removal no longer reach the listener. Closing it a second time returns
// false.
bool SimulatedReceiver::closeDevice(HidDeviceId device)
{
    Device *d = findDevice(device);
    if (!d || d->closed)
        return false;
    d->closed = true;
    return true;
}

void SimulatedReceiver::readInput()
{
    if (!m_input || !m_open)
        return;
    readAvailable();
    processLines();
}

void SimulatedReceiver::readAvailable()
{
    // A FIFO has no size to compare. With 300 bytes of a file already read, a size of 120 means it
    // was cut, and reading restarts at 0.
    if (m_inputIsFile) {
        // Rewritten from the start: follow the new contents.
        struct stat info;
        if (::fstat(m_input.get(), &info) == 0 && info.st_size < m_inputOffset) {
            ::lseek(m_input.get(), 0, SEEK_SET);
            m_inputOffset = 0;
            m_partial.clear();
        }
    }
    char chunk[65536];
    bool gotBytes = false;
    // The room is checked between chunks, not within one, so the queue can pass LinesAhead by what
    // one chunk holds: with 1023 lines waiting, a chunk of 65536 bare newlines brings it to 66559.
    while (m_lines.size() < LinesAhead) {
        const ssize_t length = ::read(m_input.get(), chunk, sizeof chunk);
        if (length > 0) {
            m_inputOffset += length;
            gotBytes = true;
            takeLines(QByteArrayView(chunk, length));
            continue;
        }
        if (length < 0 && errno == EINTR)
            continue;
        // A length of 0 is just the end of a file for now, and EAGAIN an empty FIFO; both end the
        // loop quietly. On any other error the input is no longer watched, but lines already
        // queued are still handled.
        if (length < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            qWarning().noquote()
                << QStringLiteral("Simulated receiver: reading %1 failed: %2").arg(m_inputPath, errorText());
            m_inputNotifier.reset();
            m_pollTimer.stop();
        }
        break;
    }
    // Stopped for want of room rather than of input.
    m_inputPending = m_lines.size() >= LinesAhead;
    // The half second is counted from the last bytes that arrived. Without this condition each
    // empty poll, 20 ms apart, would restart the timer and an unfinished last line would never be
    // taken.
    if (gotBytes) {
        if (m_partial.isEmpty())
            m_partialTimer.stop();
        else
            m_partialTimer.start();
    }
}

// Joins pieces across reads: with "in 0" in m_partial, the bytes "1\nwait 5\nde" queue "in 01" and
// "wait 5" and leave "de" as the new partial line.
void SimulatedReceiver::takeLines(QByteArrayView bytes)
{
    qsizetype start = 0;
    for (qsizetype newline = bytes.indexOf('\n'); newline >= 0; newline = bytes.indexOf('\n', start)) {
        m_partial.append(bytes.sliced(start, newline - start));
        m_lines.append(m_partial);
        m_partial.clear();
        start = newline + 1;
    }
    m_partial.append(bytes.sliced(start));
    // Keeps m_partial from growing without bound on input that never sends a newline.
    if (m_partial.size() > LongestLine) {
        qWarning().noquote() << QStringLiteral(
            "Simulated receiver: a line of more than %1 bytes in %2 skipped")
                                    .arg(LongestLine)
                                    .arg(m_inputPath);
        m_partial.clear();
    }
}

void SimulatedReceiver::finishPartialLine()
{
    // The timer may still be running after readAvailable() dropped the partial line of a file that
    // was cut.
    if (m_partial.isEmpty())
        return;
    m_lines.append(m_partial);
    m_partial.clear();
    processLines();
}

void SimulatedReceiver::processLines()
{
    QElapsedTimer turn;
    turn.start();
    // Each condition can change inside handleLine(): a "wait" line starts the wait timer, and the
    // listener may close this object. The poll timer and the notifier also lead here during a
    // wait; the loop then does nothing and the lines stay queued.
    for (int handled = 0; m_open && !m_waitTimer.isActive() && !m_lines.isEmpty(); ++handled) {
        if (handled == LinesPerTurn || turn.hasExpired(TurnBudgetMs)) {
            // The rest, and what is still to be read, in the next turn.
            m_turnTimer.start();
            break;
        }
        ++m_lineNumber;
        handleLine(m_lines.takeFirst());
    }
    // close() has already stopped the timers; starting one below would revive a closed session.
    if (!m_open)
        return;
    // A FIFO is read on only once the lines read ahead are worked off; a
    // regular file is looked at again by the poll timer or the next turn.
    const bool room = m_lines.size() < LinesAhead;
    if (m_inputNotifier)
        m_inputNotifier->setEnabled(room);
    // Asks for another turn when lines remain or reading stopped for want of room. Without room
    // none is needed: the loop then ended on the budget or on a wait, and the timer of either is
    // already running. At the end of a wait its own timer calls this method.
    if (room && (!m_lines.isEmpty() || m_inputPending) && !m_turnTimer.isActive() && !m_waitTimer.isActive())
        m_turnTimer.start();
}

// A line is checked completely before it takes effect, so a refused one changes no device, uses up
// no id and does not reach the listener.
void SimulatedReceiver::handleLine(const QByteArray &line)
{
    // Runs of blanks shrink to one and the ends are trimmed, so the split yields no empty tokens
    // and the first one is the command.
    const QByteArray text = line.simplified();
    if (text.isEmpty() || text.startsWith('#'))
        return;
    const QList<QByteArray> tokens = text.split(' ');
    const QByteArray &command = tokens.first();

    if (command == "attach") {
        Device device;
        if (tokens.size() > 3) {
            complain(QStringLiteral("attach takes at most two sizes"), line);
            return;
        }
        if (tokens.size() > 1) {
            const auto maxIn = parseNumber(tokens[1]);
            // "attach 32" gives 32 bytes in and the default 8 out.
            const auto maxOut
                = tokens.size() > 2 ? parseNumber(tokens[2]) : std::optional(DefaultMaxOutputReportSize);
            if (!maxIn || !maxOut) {
                complain(QStringLiteral("report sizes must be decimal numbers"), line);
                return;
            }
            device.maxInputReportSize = *maxIn;
            device.maxOutputReportSize = *maxOut;
        }
        device.id = ++m_lastId;
        // Stored before the listener is told, so that the listener can already ask for the new
        // id's properties or send it a report.
        m_devices.push_back(device);
        if (m_listener)
            m_listener->hidDeviceMatched(device.id);
    } else if (command == "detach") {
        if (tokens.size() != 1) {
            complain(QStringLiteral("detach takes no arguments"), line);
            return;
        }
        if (m_devices.empty()) {
            complain(QStringLiteral("no receiver attached"), line);
            return;
        }
        // Copied and removed before the call, so the listener no longer finds the id, and a
        // close() from the callback cannot pull the entry away underneath.
        const Device device = m_devices.back();
        m_devices.pop_back();
        if (!device.closed && m_listener)
            m_listener->hidDeviceRemoved(device.id);
    } else if (command == "in") {
        QByteArray report;
        for (qsizetype i = 1; i < tokens.size(); ++i) {
            const auto byte = parseHexByte(tokens[i]);
            if (!byte) {
                complain(QStringLiteral("'%1' is not a hex byte").arg(QString::fromUtf8(tokens[i])), line);
                return;
            }
            report.append(char(*byte));
        }
        if (report.isEmpty()) {
            complain(QStringLiteral("an input report needs at least one byte"), line);
            return;
        }
        if (m_devices.empty()) {
            complain(QStringLiteral("no receiver attached"), line);
            return;
        }
        const Device &device = m_devices.back();
        // The maximum itself is allowed: with the default of 20, a report of 20 bytes passes and
        // one of 21 is refused.
        if (quint32(report.size()) > device.maxInputReportSize) {
            complain(QStringLiteral("%1 bytes exceed the receiver's maximum input report size %2")
                         .arg(report.size())
                         .arg(device.maxInputReportSize),
                line);
            return;
        }
        // The data pointer refers to the local report and is valid only during the call.
        if (!device.closed && m_listener)
            m_listener->hidInputReport(
                device.id, reinterpret_cast<const quint8 *>(report.constData()), std::size_t(report.size()));
    } else if (command == "wait") {
        const auto ms = tokens.size() == 2 ? parseNumber(tokens[1]) : std::nullopt;
        // The timer takes an int, so anything above 2147483647 would turn negative in the cast
        // below.
        if (!ms || *ms > quint32(std::numeric_limits<int>::max())) {
            complain(QStringLiteral("wait takes one number of milliseconds"), line);
            return;
        }
        // An active wait timer is what stops processLines(). Even "wait 0" does so, until the
        // event loop has served the timer.
        m_waitTimer.start(int(*ms));
    } else {
        complain(QStringLiteral("unknown command"), line);
    }
}

void SimulatedReceiver::complain(const QString &problem, const QByteArray &line) const
{
    // The problem and the script's line go in with one arg() call, so a "%1" in the script is not
    // taken for a placeholder.
    qWarning().noquote() << QStringLiteral("Simulated receiver: %1:%2: %3, skipped: %4")
                                .arg(m_inputPath)
                                .arg(m_lineNumber)
                                .arg(problem, QString::fromUtf8(line.trimmed()));
}

// The pointer leads into m_devices and is good only until the next attach, detach or close().
// Unknown ids give nullptr.
SimulatedReceiver::Device *SimulatedReceiver::findDevice(HidDeviceId id)
{
    for (Device &device : m_devices) {
        if (device.id == id)
            return &device;
    }
    return nullptr;
}

const SimulatedReceiver::Device *SimulatedReceiver::findDevice(HidDeviceId id) const
{
    // Casting const away is harmless here, as the other overload changes nothing.
    return const_cast<SimulatedReceiver *>(this)->findDevice(id);
}

void SimulatedReceiver::writeOutput(const QByteArray &line)
{
    // Appended behind whatever is still queued, so reports keep their order when a FIFO was full.
    m_outputPending.append(line);
    flushOutput();
}

void SimulatedReceiver::flushOutput()
{
    while (!m_outputPending.isEmpty()) {
        const ssize_t written
            = ::write(m_output.get(), m_outputPending.constData(), size_t(m_outputPending.size()));
        // A write may take only part: of 24 queued bytes 10 may go out, and the next round
        // continues with the other 14.
        if (written > 0) {
            m_outputPending.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // Only a FIFO has a notifier. The rest stays queued and this method runs again when the
        // FIFO becomes writable.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && m_outputNotifier) {
            m_outputNotifier->setEnabled(true);
            return;
        }
        // Any other failure drops all that is queued, so that one broken output does not collect
        // reports without limit.
        qWarning().noquote()
            << QStringLiteral("Simulated receiver: writing %1 failed: %2").arg(m_outputPath, errorText());
        m_outputPending.clear();
        break;
    }
    if (m_outputNotifier)
        m_outputNotifier->setEnabled(false);
}

} // namespace Presenter
