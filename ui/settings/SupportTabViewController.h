#pragma once

#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsPage.h"

#include <QUrl>

#include <memory>

class QLabel;

namespace Ui {
class SupportTabViewController;
}

namespace Presenter {

// The Support page: start at login, the running version with the update
// button, the download link and the vendor's name, address and mail link.
class SupportTabViewController : public SettingsPage
{
    Q_OBJECT

public:
    struct Links
    {
        QUrl download; // the release archive of the update site
        QString mail; // the support mail address
    };

    SupportTabViewController(const SettingsContext &context, const Links &links, QWidget *parent = nullptr);
    ~SupportTabViewController() override;

    void loadResource();
    // The link text as styled rich text, in the system font at 14 pixels.
    static QString stringFromHTML(const QString &html);
    static void setHyperLink(QLabel *label, const QString &html);

    void buttonUpdateAction();
    void buttonAutoStartAction();

    void updateDevice() override;
    void setFirmwareVersion(quint32) override { }

    Ui::SupportTabViewController &ui() const { return *m_ui; }
    // The switch picture shown: "SwitchOn" or "SwitchOff".
    QString autoStartPicture() const { return m_autoStartPicture; }

private:
    void showAutoStart(bool on);

    SettingsContext m_context;
    Links m_links;
    std::unique_ptr<Ui::SupportTabViewController> m_ui;
    QString m_autoStartPicture;
};

} // namespace Presenter
