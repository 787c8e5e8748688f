// A process that starts the log collection as the application does and then
// fails in the way its argument names. Started with the hidden helper option
// it is the crash report helper, as the application's own executable is.
//
// Environment: COLLECT_URL (empty: no collector), COLLECT_KEY,
// COLLECT_TIMEOUT_MS (the request time-out, when not the service's).
// Prints "helper <pid>" once the helper runs.

#include "diagnostics/CrashHelper.h"
#include "diagnostics/LogCollect.h"
#include "diagnostics/Logger.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Presenter;

namespace {
volatile int g_sink = 0;
} // namespace

// Outside the anonymous namespace, so the report's frames can name them.
[[gnu::noinline]] void writeThroughBadPointer()
{
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int *>(address) = 1;
}

[[gnu::noinline]] void throwUncaught()
{
    throw std::runtime_error("crash test: 未处理的异常");
}

[[gnu::noinline]] void throwLongReason()
{
    throw std::length_error(std::string(100000, 'x'));
}

[[gnu::noinline]] void writeToClosedSocket()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        std::exit(3);
    ::close(pair[1]);
    const char byte = 'x';
    // Plain write: the closed peer raises SIGPIPE.
    g_sink = int(::write(pair[0], &byte, 1));
}

// Deep enough to pass any stack limit; the frame's buffer keeps it from
// becoming a loop.
[[gnu::noinline]] int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    if (depth >= 0)
        return recurse(depth + 1) + frame[0];
    return frame[0];
}

// Faults inside the log writer, while it holds its lock.
[[gnu::noinline]] void faultInsideTheLogger()
{
    volatile std::uintptr_t address = 16;
    Logger::sharedManager().logWriteUtf8(QByteArrayView(reinterpret_cast<const char *>(address), 64));
}

// Several threads fault at the same moment.
void faultOnThreads()
{
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&ready] {
            ++ready;
            while (ready.load() < 4) { }
            writeThroughBadPointer();
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

// The helper dies; the next tick of the collector starts a new one.
void replaceHelper(LogCollect &collect)
{
    const pid_t first = collect.helperPid();
    ::kill(first, SIGKILL);
    siginfo_t info = {};
    ::waitid(P_PID, id_t(first), &info, WEXITED | WNOWAIT);
    collect.logPost();
    std::printf("helper %d\n", int(collect.helperPid()));
    std::fflush(stdout);
}

[[gnu::noinline]] void doubleFree()
{
    void *volatile block = std::malloc(64);
    std::free(block);
    std::free(block);
}

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], CrashHelperOption) == 0)
        return runCrashHelper(argc, argv);
    if (argc != 2)
        return 2;

    QCoreApplication app(argc, argv);
    LogCollect &collect = LogCollect::sharedManager();
    collect.setSystem(QStringLiteral("TestOS"), QStringLiteral("7"));
    collect.setEndpoint(QUrl(qEnvironmentVariable("COLLECT_URL")), qgetenv("COLLECT_KEY"));
    if (qEnvironmentVariableIsSet("COLLECT_TIMEOUT_MS"))
        collect.setRequestTimeoutMs(qEnvironmentVariableIntValue("COLLECT_TIMEOUT_MS"));
    collect.start();
    std::printf("helper %d\n", int(collect.helperPid()));
    std::fflush(stdout);

    const QByteArray kind = argv[1];
    if (kind == "segv")
        writeThroughBadPointer();
    else if (kind == "exception")
        throwUncaught();
    else if (kind == "long")
        throwLongReason();
    else if (kind == "pipe")
        writeToClosedSocket();
    else if (kind == "stack")
        g_sink = recurse(int(g_sink));
    else if (kind == "thread")
        std::thread(writeThroughBadPointer).join();
    else if (kind == "threads")
        faultOnThreads();
    else if (kind == "restart") {
        replaceHelper(collect);
        writeThroughBadPointer();
    } else if (kind == "logger")
        faultInsideTheLogger();
    else if (kind == "heap")
        doubleFree();
    else if (kind == "exit")
        return 0;
    return 1;
}
