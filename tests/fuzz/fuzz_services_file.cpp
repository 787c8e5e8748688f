// Any bytes as the services file.
#include "core/ServicesConfig.h"

#include "FuzzSupport.h"

#include <QFile>

#include <cstdlib>

namespace {

QString writeServices(const QByteArray &text)
{
    const QString path = Presenter::Fuzz::environment().filePath(QStringLiteral("services.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(text);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using Presenter::ServicesConfig;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const ServicesConfig config = ServicesConfig::load(writeServices(text));
    // Whatever the file holds, an address in use passed the one address rule.
    for (const Presenter::ServiceEndpoint *service : {&config.share, &config.update, &config.collect}) {
        if (service->isOn() && !ServicesConfig::isAcceptableAddress(service->url))
            std::abort();
    }
    // No note gives away a key. A note may hold the key's text for other
    // reasons (a refused address containing it, a section name equal to it):
    // what counts is whether the text goes when only the key changes.
    for (const Presenter::ServiceEndpoint *service : {&config.share, &config.update, &config.collect}) {
        const QByteArray &key = service->key;
        if (key.size() < 8 || text.count(key) != 1)
            continue;
        QByteArray other = key;
        for (char &c : other)
            c = c == 'Z' ? 'Y' : 'Z';
        QByteArray changed = text;
        changed.replace(key, other);
        const ServicesConfig again = ServicesConfig::load(writeServices(changed));
        if (config.notes.join(u'\n').toUtf8().count(key) > again.notes.join(u'\n').toUtf8().count(key))
            std::abort();
    }
    return 0;
}
