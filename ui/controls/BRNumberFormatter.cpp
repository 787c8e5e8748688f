#include "ui/controls/BRNumberFormatter.h"

namespace Presenter {

BRNumberFormatter::BRNumberFormatter(QObject *parent)
    : QValidator(parent)
{ }

bool BRNumberFormatter::isPartialStringValid(const QString &partial, const QString &original, quint64 max)
{
    // The characters the edit brought in: what lies between the part both
    // texts start with and the part both end with.
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(partial.size(), original.size());
    while (prefix < shorter && partial[prefix] == original[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
        && partial[partial.size() - 1 - suffix] == original[original.size() - 1 - suffix])
        ++suffix;
    const QStringView inserted = QStringView(partial).mid(prefix, partial.size() - prefix - suffix);
    for (const QChar c : inserted) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Deleting is always possible, down to an empty field; replacing a
    // selection by something shorter is no way around the digit rule.
    if (partial.size() < original.size())
        return true;

    // Only plain digits make a number here: no sign, blank, grouping or
    // exponent. Anything too long for 64 bits is above every maximum.
    if (partial.isEmpty())
        return false;
    quint64 number = 0;
    for (const QChar c : partial) {
        if (c < u'0' || c > u'9')
            return false;
        const quint64 digit = c.unicode() - u'0';
        if (number > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    return number > 0 && number <= max;
}

QValidator::State BRNumberFormatter::validate(QString &input, int &) const
{
    // The line edit asks again about text it already holds (before Return,
    // on focus loss); only a change is an edit to decide.
    if (input == m_original)
        return Acceptable;
    return isPartialStringValid(input, m_original, m_max) ? Acceptable : Invalid;
}

} // namespace Presenter
