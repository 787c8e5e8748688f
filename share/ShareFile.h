#pragma once

#include <QByteArray>
#include <QString>

namespace Presenter {

// The local file to share, looked at without ever blocking: a FIFO, a
// device or a folder put in its place after it was chosen is refused, not
// waited on. The path is opened non-blocking and judged on the opened
// descriptor, so what is read is what was checked.
struct ShareFile
{
    enum class Status { Ok, Missing, Unreadable, NotRegular, Empty, TooLarge };

    Status status = Status::Missing;
    qint64 size = 0; // of the regular file
    QByteArray content; // when read

    // TooLarge at maxBytes or more; the content only with read.
    static ShareFile inspect(const QString &path, qint64 maxBytes, bool read);
};

} // namespace Presenter
