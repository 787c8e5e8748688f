#include "share/ShareFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Presenter {

namespace {

ShareFile::Status failureOf(int error)
{
    return error == ENOENT || error == ENOTDIR ? ShareFile::Status::Missing : ShareFile::Status::Unreadable;
}

} // namespace

ShareFile ShareFile::inspect(const QString &path, qint64 maxBytes, bool read)
{
    ShareFile file;
    if (path.isEmpty())
        return file;
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    // A quick look first, so that devices are not even opened.
    if (::stat(name.constData(), &info) != 0) {
        file.status = failureOf(errno);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.status = Status::NotRegular;
        return file;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.status = failureOf(errno);
        return file;
    }
    auto finish = [&](Status status) {
        ::close(fd);
        file.status = status;
        if (status != Status::Ok)
            file.content.clear();
        return file;
    };
    // The path may have been swapped between the look and the open.
    if (::fstat(fd, &info) != 0)
        return finish(Status::Unreadable);
    if (!S_ISREG(info.st_mode))
        return finish(Status::NotRegular);
    file.size = info.st_size;
    if (file.size == 0)
        return finish(Status::Empty);
    if (file.size >= maxBytes)
        return finish(Status::TooLarge);
    if (!read)
        return finish(Status::Ok);
    // Room for the size seen and one byte more, to notice growth.
    file.content.resize(qsizetype(std::min(maxBytes, file.size + 1)));
    qint64 got = 0;
    while (got < maxBytes) {
        if (got == file.content.size())
            file.content.resize(qsizetype(maxBytes));
        const ssize_t n = ::read(fd, file.content.data() + got, size_t(file.content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return finish(Status::Unreadable);
        if (n == 0)
            break;
        got += n;
    }
    file.content.truncate(qsizetype(got));
    // It may have grown or shrunk since fstat: the bytes read decide.
    if (got == 0)
        return finish(Status::Empty);
    if (got >= maxBytes)
        return finish(Status::TooLarge);
    return finish(Status::Ok);
}

} // namespace Presenter
