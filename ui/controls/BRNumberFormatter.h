#pragma once

#include <QValidator>

#include <limits>

namespace Presenter {

// Decides each edit of a BRNumberField: the field may only ever hold a
// whole number from 1 to max, but deleting is always allowed.
class BRNumberFormatter : public QValidator
{
    Q_OBJECT

public:
    explicit BRNumberFormatter(QObject *parent = nullptr);

    static constexpr quint64 defaultMax = quint64(std::numeric_limits<qint64>::max());

    quint64 max() const { return m_max; }
    void setMax(quint64 max) { m_max = max; }

    // The edit rule: original is the text before the edit, partial after it.
    static bool isPartialStringValid(const QString &partial, const QString &original, quint64 max);

    // The text the next edit starts from; the field reports every change.
    void setOriginal(const QString &text) { m_original = text; }

    State validate(QString &input, int &pos) const override;

private:
    quint64 m_max = defaultMax;
    QString m_original;
};

} // namespace Presenter
