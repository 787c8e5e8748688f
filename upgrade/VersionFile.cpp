/*
 * Turns the XML body of a version file into a ReleaseInfo and an ordered list of events. The
 * parser remembers which known element was opened last, and each run of text is converted and
 * stored under that field while an event records it as received. Conversion never fails outright:
 * bad numbers become 0 or a range limit, and a bad time becomes empty.
 */
#include "upgrade/VersionFile.h"

#include <QXmlStreamReader>

#include <limits>

namespace Presenter {

namespace {

// Matches the whole name, case included, so "Version" gives None and its text is not stored under
// a field of its own.
VersionField fieldOf(QStringView name)
{
    static const struct
    {
        const char16_t *name;
        VersionField field;
    } fields[] = {{u"version", VersionField::Version}, {u"code", VersionField::Code},
        {u"name", VersionField::Name}, {u"url", VersionField::Url}, {u"time", VersionField::Time},
        {u"size", VersionField::Size}, {u"md5", VersionField::Md5}};
    for (const auto &each : fields) {
        if (name == QStringView(each.name))
            return each.field;
    }
    return VersionField::None;
}

} // namespace

qint64 leadingInt32(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()
        && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\v'
            || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr qint64 high = std::numeric_limits<qint32>::max();
    constexpr qint64 low = std::numeric_limits<qint32>::min();
    // Held as a magnitude capped at 2147483648, one past the positive limit, so that "-2147483648"
    // stays exact and long digit runs cannot overflow 64 bits.
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Past the range every further digit changes nothing.
        if (value > high + 1)
            value = high + 1;
    }
    if (negative)
        return qMax(-value, low);
    return qMin(value, high);
}

std::optional<QDateTime> parseReleaseTime(const QString &text)
{
    // A text must fit a pattern completely: "2024-05-01 09:30" fails the first for lack of seconds
    // and matches the second.
    for (const QLatin1String pattern :
        {QLatin1String("yyyy-MM-dd HH:mm:ss"), QLatin1String("yyyy-MM-dd HH:mm")}) {
        const QDateTime time = QDateTime::fromString(text, pattern);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

void storeVersionField(ReleaseInfo &info, VersionField field, const QString &text)
{
    switch (field) {
    case VersionField::None:
        break;
    case VersionField::Version:
        info.appVersion = text;
        break;
    case VersionField::Code:
        info.appCode = leadingInt32(text);
        break;
    case VersionField::Name:
        info.appName = text;
        break;
    case VersionField::Url:
        info.appUrl = text;
        break;
    case VersionField::Time:
        // An unreadable time also clears one stored earlier.
        info.appTime = parseReleaseTime(text);
        break;
    case VersionField::Size:
        info.appSize = leadingInt32(text);
        break;
    case VersionField::Md5:
        info.appMD5 = text;
        break;
    }
}

QList<VersionFileEvent> parseVersionFile(const QByteArray &body, ReleaseInfo &info)
{
    QList<VersionFileEvent> events;
    QXmlStreamReader reader(body);
    VersionField phase = VersionField::None;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // An element of another name leaves the one being read.
            if (const VersionField field = fieldOf(reader.name()); field != VersionField::None)
                phase = field;
            break;
        case QXmlStreamReader::Characters:
            if (phase != VersionField::None) {
                const QString text = reader.text().toString();
                // Each run of text replaces the last, so if a comment splits an element's text,
                // the final piece remains.
                storeVersionField(info, phase, text);
                events.append({VersionFileEvent::Value, phase, text});
            }
            break;
        case QXmlStreamReader::EndElement:
            // Any other closing tag ends the current field, even a nested one: in
            // <url>a<b/>c</url> the "c" is dropped. This also keeps indentation between elements
            // out of the values.
            if (reader.name() == u"xml")
                events.append({VersionFileEvent::Complete, VersionField::None, {}});
            else
                phase = VersionField::None;
            break;
        default:
            break;
        }
    }
    // Complete may already be in the list, since content after the root element is an error too.
    if (reader.hasError())
        events.append({VersionFileEvent::Error, VersionField::None, reader.errorString()});
    return events;
}

} // namespace Presenter
