#pragma once

#include "device/HotKey.h"
#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsPage.h"

#include <QHash>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class KeyTabViewController;
}

namespace Presenter {

class CustomWindowController;
class GradientPopUpButton;

// The Key page: what the long presses of Up and Down do, the laser key's
// mode and its double click. Each change is stored and the clicker is told
// its bindings changed.
class KeyTabViewController : public SettingsPage
{
    Q_OBJECT

public:
    explicit KeyTabViewController(const SettingsContext &context, QWidget *parent = nullptr);
    ~KeyTabViewController() override;

    void loadResource();
    void loadLaserResource();
    void updateDevice() override;
    void reconfigureCustomKey() override;

    void shortcutConfiguration(GradientPopUpButton *button, int slot);
    void syncMarkup(GradientPopUpButton *button, int slot, const QString &markup);
    void resetMarkup(GradientPopUpButton *button, int slot);
    // 1 OK, 0 Cancel.
    int runModalCustomWindow(int slot);

    void buttonPressUpAction();
    void buttonPressDownAction();
    void buttonLaserModeAction();
    void buttonLaserDclickAction();

    // Shows the red-light notice; tests replace it.
    using RedLightAlert = std::function<void()>;
    void setRedLightAlert(RedLightAlert alert) { m_redLightAlert = std::move(alert); }

    CustomWindowController *customWindow() const { return m_customWindow; }
    Ui::KeyTabViewController &ui() const { return *m_ui; }
    // The entry the pop-up's selected item stands for, if any.
    const HotKey *selectedEntry(int slot) const;

private:
    void slotChoice(int slot);
    GradientPopUpButton *slotButton(int slot) const;
    void showMarkupLabel(const char *key, const QString &defaultText);
    void showRedLightAlert();

    SettingsContext m_context;
    std::unique_ptr<Ui::KeyTabViewController> m_ui;
    std::array<QHash<QString, HotKey>, 2> m_buttonItems;
    CustomWindowController *m_customWindow = nullptr;
    RedLightAlert m_redLightAlert;
};

} // namespace Presenter
