/*
 * Builds a one-button message box, unshown, parented to the nearest window up the parent chain
 * whose own style sheet is empty.
 */
#include "ui/controls/Alert.h"

#include "base/Localized.h"

namespace Presenter {

QWidget *unstyledHost(QWidget *over)
{
    QWidget *host = over ? over->window() : nullptr;
    while (host && !host->styleSheet().isEmpty())
        host = host->parentWidget() ? host->parentWidget()->window() : nullptr;
    return host;
}

QMessageBox *newAlert(
    QMessageBox::Icon icon, const QString &text, const QString &informativeText, QWidget *over)
{
    // Without such a window the box has no parent, so the caller must delete it.
    auto *box = new QMessageBox(unstyledHost(over));
    box->setIcon(icon);
    box->setText(text);
    box->setInformativeText(informativeText);
    box->addButton(localized("PromptOk", QStringLiteral("好")), QMessageBox::AcceptRole);
    return box;
}

} // namespace Presenter
