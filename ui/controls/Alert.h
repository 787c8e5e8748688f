#pragma once

#include <QMessageBox>

namespace Presenter {

// An alert of the application, in the desktop's own look. Over a page it
// would take on the page's style sheet (white text for a dark panel) and
// become unreadable, so it belongs to the first window above `over` that
// carries no style sheet: that window keeps it above itself and centres it.
QMessageBox *newAlert(
    QMessageBox::Icon icon, const QString &text, const QString &informativeText, QWidget *over = nullptr);

// The window an alert or dialog over `over` may belong to (or none).
QWidget *unstyledHost(QWidget *over);

} // namespace Presenter
