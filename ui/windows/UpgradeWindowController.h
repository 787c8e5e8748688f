#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class UpdateWindowController;
}

namespace Presenter {

// The small window that shows each step of an upgrade as one line. Every
// time it becomes the active window it asks for a check; OK and losing the
// focus hide it while the upgrade goes on.
class UpgradeWindowController : public QWidget
{
    Q_OBJECT

public:
    explicit UpgradeWindowController(QWidget *parent = nullptr);
    ~UpgradeWindowController() override;

    // Called each time the window becomes active.
    void setRequest(std::function<void()> request) { m_request = std::move(request); }

    // Centres the window and brings it to the front.
    void showWindow();
    void updatePrompt(const QString &text);
    void onOkClick();

    QString promptText() const;
    QPushButton *okButton = nullptr;
    QLabel *textPrompt = nullptr;

protected:
    bool event(QEvent *event) override;

private:
    void windowDidLoad();
    // Each showing asks once, however the activation arrives.
    void becameKey();

    std::unique_ptr<Ui::UpdateWindowController> m_ui;
    std::function<void()> m_request;
    bool m_asked = false;
};

} // namespace Presenter
