#pragma once

#include "share/ShareClient.h"
#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsPage.h"

#include <functional>
#include <memory>

class QAbstractButton;

namespace Ui {
class ShareTabViewController;
}

namespace Presenter {

class GradientButton;

// The Share page: what the share code on the black screen points to (a
// local file shared through the share service, or an online address), and
// whether the black screen shows it.
class ShareTabViewController : public SettingsPage
{
    Q_OBJECT

public:
    ShareTabViewController(const SettingsContext &context, HttpClient &http,
        const ShareServiceAddress &service, QWidget *parent = nullptr);
    ~ShareTabViewController() override;

    // Both modal in the application; tests put recorders in their place.
    using Alert = std::function<void(const QString &message, const QString &informativeText)>;
    using FileChooser
        = std::function<QString(const QString &message, const QString &confirm)>; // empty: cancel
    void setAlert(Alert alert) { m_alert = std::move(alert); }
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    static constexpr qint64 maxFileBytes = ShareClient::maxFileBytes;

    void loadResource();
    void updateDevice() override;
    void setFirmwareVersion(quint32 version) override;
    void qrSync() override;
    void showSource(bool local);
    void showImageCloud(bool local);
    void setButtonTitleColor(QAbstractButton *button);
    void alertShareError();

    void buttonSourceAction();
    void buttonModeAction();
    void buttonLocalFileAction();
    void buttonLocalPasswordAction();
    void buttonLocalShareAction();
    void buttonLocalDispAction();
    void buttonOnlinePasswordAction();
    void buttonOnlineShareAction();
    void buttonOnlineDispAction();

    Ui::ShareTabViewController &ui() const { return *m_ui; }
    ShareClient &client() const { return *m_client; }
    // The name of the picture imgCloudFile shows.
    QString imageCloudName() const { return m_imageCloud; }

private:
    void alert(const QString &message, const QString &informativeText);
    // A failed local share: the alert, then the tab as before the share.
    void alertAndReset(const QString &informativeText);
    void shareSucceeded(const UploadResponse &response);
    void shareFailed(ShareClient::Failure failure);
    void statusShared(const UploadResponse &response);
    void publish(const UploadResponse &response);
    void resetLocalShare();

    SettingsContext m_context;
    std::unique_ptr<Ui::ShareTabViewController> m_ui;
    std::unique_ptr<ShareClient> m_client;
    QUrl m_serviceUrl;
    Alert m_alert;
    FileChooser m_fileChooser;
    QString m_imageCloud;
};

} // namespace Presenter
