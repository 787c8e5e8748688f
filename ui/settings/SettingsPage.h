#pragma once

#include <QWidget>

namespace Presenter {

// One page of the settings window. The window passes each device notice
// to every page; a page reacts to those that concern it.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // A clicker identified itself: the settings store holds its values now.
    virtual void updateDevice() { }
    virtual void setFirmwareVersion(quint32) { }
    // The clicker reported its stored key bindings.
    virtual void reconfigureCustomKey() { }
    virtual void qrSync() { }
};

} // namespace Presenter
