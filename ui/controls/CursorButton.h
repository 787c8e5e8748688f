#pragma once

#include <QPushButton>

namespace Presenter {

// A standard button that shows its own pointer, the pointing hand unless
// told otherwise.
class CursorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CursorButton(QWidget *parent = nullptr);
};

} // namespace Presenter
