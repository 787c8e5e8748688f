#pragma once

#include <QLineEdit>

namespace Presenter {

class BRNumberFormatter;

// A text field for whole numbers from 1 to max. It keeps the formatter it
// was made with for its whole life.
class BRNumberField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(quint64 max READ max WRITE setMax)

public:
    explicit BRNumberField(QWidget *parent = nullptr);

    quint64 max() const;
    void setMax(quint64 max);

    BRNumberFormatter *formatter() const { return m_formatter; }
    // Refuses: another formatter would let other text in.
    void setFormatter(const QValidator *formatter);
    void setValidator(const QValidator *validator) { setFormatter(validator); }

private:
    BRNumberFormatter *m_formatter;
};

} // namespace Presenter
