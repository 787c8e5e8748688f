#include "ui/controls/CursorButton.h"

namespace Presenter {

CursorButton::CursorButton(QWidget *parent)
    : QPushButton(parent)
{
    // QWidget::setCursor and unsetCursor do the rest: the cursor covers the
    // whole button and unsetting it restores the standard one.
    setCursor(Qt::PointingHandCursor);
}

} // namespace Presenter
