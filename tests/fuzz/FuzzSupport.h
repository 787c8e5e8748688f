#pragma once

// What every fuzz target shares: a Qt application object for the timers and
// objects the code under test makes, and folders of its own for everything it
// writes, so a run never touches the user's configuration, caches or log.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Presenter::Fuzz {

// Sets up once per process; call first thing in every LLVMFuzzerTestOneInput.
inline const QTemporaryDir &environment()
{
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        for (const char *name :
            {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qputenv(name, dir->filePath(QString::fromLatin1(name)).toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "presenter-fuzz";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        // Complaints about bad input are expected by the thousand; a finding
        // is a crash or a sanitizer report, not a warning.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(message));
                std::abort();
            }
        });
        return dir;
    }();
    return *home;
}

// Reads the fuzzer's bytes in order; past the end it answers zeros.
class Bytes
{
public:
    Bytes(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }
    bool empty() const { return m_pos >= m_size; }
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // At most n bytes, fewer at the end.
    QByteArray take(std::size_t n)
    {
        const std::size_t count = std::min(n, m_size - std::min(m_pos, m_size));
        QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(count));
        m_pos += count;
        return bytes;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace Presenter::Fuzz
