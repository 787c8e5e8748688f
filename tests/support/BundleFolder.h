#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

namespace Presenter::Testing {

// A release bundle as the archive unpacks it: bin/presenter holding program
// and the marker that tells a bundle from any install prefix.
inline void makeBundle(const QString &folder, const QByteArray &program)
{
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/bin")));
    QFile exe(folder + QStringLiteral("/bin/presenter"));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.write(program);
    exe.close();
    QVERIFY(exe.setPermissions(exe.permissions() | QFile::ExeOwner));
    QFile marker(folder + QStringLiteral("/presenter.bundle"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
}

} // namespace Presenter::Testing
