// Any bytes as the services file.
#include "core/ServicesConfig.h"

#include "FuzzSupport.h"

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = Presenter::Fuzz::environment().filePath(QStringLiteral("services.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    const Presenter::ServicesConfig config = Presenter::ServicesConfig::load(path);
    // Whatever the file holds, an address in use passed the one address rule,
    // and no note gives away a key (one the file holds nowhere else: a note
    // may quote a refused address that happens to contain it).
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Presenter::ServiceEndpoint *service : {&config.share, &config.update, &config.collect}) {
        if (service->isOn() && !Presenter::ServicesConfig::isAcceptableAddress(service->url))
            std::abort();
        if (service->key.size() >= 8 && text.count(service->key) == 1) {
            for (const QString &note : config.notes) {
                if (note.toUtf8().contains(service->key))
                    std::abort();
            }
        }
    }
    return 0;
}
