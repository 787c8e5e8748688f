/*
 * Makes a line edit hold whole numbers by handing each edit to a formatter installed as its
 * validator. The textChanged connection keeps that formatter's baseline current, so an edit is
 * compared with the text that stood before it.
 */
#include "ui/controls/BRNumberField.h"

#include "diagnostics/Log.h"
#include "ui/controls/BRNumberFormatter.h"

namespace Presenter {

BRNumberField::BRNumberField(QWidget *parent)
    : QLineEdit(parent)
    , m_formatter(new BRNumberFormatter(this))
{
    // Names the base class because this class's own setValidator refuses and just logs.
    QLineEdit::setValidator(m_formatter);
    m_formatter->setOriginal(text());
    connect(this, &QLineEdit::textChanged, m_formatter, &BRNumberFormatter::setOriginal);
    // Digits only: no input method composing other scripts.
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

quint64 BRNumberField::max() const
{
    return m_formatter->max();
}

void BRNumberField::setMax(quint64 max)
{
    m_formatter->setMax(max);
}

void BRNumberField::setFormatter(const QValidator *)
{
    logWrite("Can't change formatter");
}

} // namespace Presenter
