/*
 * Drives the page on which a user picks a local file or an online address, sets a password and
 * asks for the code to be shown. Button handlers store the choice in the config or hand the file
 * to the share client, whose signals come back to handlers that update the share button, the cloud
 * picture and the delegate. The delegate gets filled code data only when the service has answered
 * with a share; after other changes it gets std::nullopt. Its second argument is true only when
 * the user asks for immediate display. loadResource rebuilds the widgets from the config and can
 * run again at any time after construction.
 */
#include "share/ShareTabViewController.h"

#include "base/Localized.h"
#include "diagnostics/Log.h"
#include "settings/LocalConfig.h"
#include "share/ShareFile.h"
#include "share/ShareTabBackgroundView.h"
#include "ui/controls/GradientButton.h"
#include "ui/controls/UiImages.h"
#include "ui/settings/SettingsDelegate.h"
#include "ui/settings/SettingsDeviceLink.h"

#include "ui_ShareTabViewController.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSignalBlocker>

namespace Presenter {

namespace {

// Subtracted along with the origins below, because Qt measures y downwards from the parent's top
// edge to the top of the box.
constexpr int boxHeight = 84;
// Origins of the shown and the hidden source box, measured from the bottom.
constexpr int shownBoxY = 246;
constexpr int hiddenBoxY = 156;

QString unreadableText()
{
    return localized("ShareFileUnreadable", QStringLiteral("无法读取该文件，请检查文件的读取权限"));
}

QString notRegularText()
{
    return localized("ShareFileNotRegular", QStringLiteral("只能分享普通文件，不能分享文件夹、管道或设备"));
}

QString checkImage(bool on)
{
    return on ? QStringLiteral("CheckButtonOn") : QStringLiteral("CheckButtonOff");
}

QString sharedLocalTitle()
{
    return localized("ShareFileDone", QStringLiteral("已分享/重新分享"));
}

QString unsharedLocalTitle()
{
    return localized("ButtonLocalFileShare", QStringLiteral("分享"));
}

QrCodeData qrCodeData(const UploadResponse &response, const QUrl &service)
{
    // The logo address the service names may not point at this machine
    // unless the service is here too: the same rule as for a redirect.
    QString reason;
    // A refused logo leaves only the logo field empty: the link, security code and expiry are
    // still passed on, so the code can be shown without it.
    const QString logo = UploadResponse::allowedLogoUrl(response.logoUrl, service, &reason);
    // Logged only when the answer did name a logo; an answer without one is normal and leaves no
    // line.
    if (logo.isEmpty() && !response.logoUrl.isEmpty())
        logWrite("分享标志地址不可用: %@", reason);
    return {response.downloadUrl, response.securityCode, logo, qint64(response.expired)};
}

} // namespace

ShareTabViewController::ShareTabViewController(
    const SettingsContext &context, HttpClient &http, const ShareServiceAddress &service, QWidget *parent)
    : SettingsPage(parent)
    , m_context(context)
    , m_ui(std::make_unique<Ui::ShareTabViewController>())
    , m_serviceUrl(service.url)
{
    m_ui->setupUi(this);
    // The closure below captures this pointer and not the page. The device ID is asked for on each
    // call, so a change of device needs no new client, but the device link must outlive the
    // client.
    SettingsDeviceLink *device = &m_context.device;
    // Created before loadResource runs, which asks it isOn() and isSharing(). The environment
    // holds the HTTP client and the clock by reference, so both must outlive this object.
    m_client = std::make_unique<ShareClient>(
        ShareClient::Environment{http, m_context.clock, [device] { return device->getDeviceId(); },
            [] { return QLocale::system().uiLanguages(); }},
        service);

    connect(m_client.get(), &ShareClient::statusShared, this, &ShareTabViewController::statusShared);
    // Without a live share only the picture is redrawn; the stored link, the button title and the
    // delegate's code stay as they are.
    connect(m_client.get(), &ShareClient::statusWithoutShare, this,
        [this] { showImageCloud(m_context.config.qrLocalSource()); });
    connect(m_client.get(), &ShareClient::uploadPercent, this, [this](int percent) {
        QString text = localized("ShareFileUpload", QStringLiteral("正在上传文件...(%d)"));
        // The text carries a printf-style mark, which QString::arg would not fill, so it is
        // replaced by hand: 42 turns "(%d)" into "(42)".
        text.replace(QLatin1String("%d"), QString::number(percent));
        m_ui->buttonShareLocal->setContent(text);
    });
    // The signal also says whether the answer came from the cache. The slot takes only the
    // response and Qt drops the rest, so a cached and a fresh share are handled alike.
    connect(m_client.get(), &ShareClient::shared, this, &ShareTabViewController::shareSucceeded);
    connect(m_client.get(), &ShareClient::shareFailed, this, &ShareTabViewController::shareFailed);

    connect(m_ui->buttonSource, &QPushButton::clicked, this, &ShareTabViewController::buttonSourceAction);
    // activated is emitted only when the user picks a row, so setCurrentIndex in loadResource does
    // not write the mode back to the config.
    connect(m_ui->buttonQrMode, &QComboBox::activated, this, &ShareTabViewController::buttonModeAction);
    connect(
        m_ui->buttonLocalFile, &QPushButton::clicked, this, &ShareTabViewController::buttonLocalFileAction);
    connect(m_ui->buttonLocalPassword, &QPushButton::clicked, this,
        &ShareTabViewController::buttonLocalPasswordAction);
    connect(
        m_ui->buttonShareLocal, &QPushButton::clicked, this, &ShareTabViewController::buttonLocalShareAction);
    connect(
        m_ui->buttonDispLocal, &QPushButton::clicked, this, &ShareTabViewController::buttonLocalDispAction);
    connect(m_ui->buttonOnlinePassword, &QPushButton::clicked, this,
        &ShareTabViewController::buttonOnlinePasswordAction);
    connect(m_ui->buttonShareOnline, &QPushButton::clicked, this,
        &ShareTabViewController::buttonOnlineShareAction);
    connect(
        m_ui->buttonDispOnline, &QPushButton::clicked, this, &ShareTabViewController::buttonOnlineDispAction);

    m_ui->buttonLocalFile->setContent(QStringLiteral("…"));
    loadResource();
}

// Defined here, where the generated Ui class is complete, since unique_ptr needs the full type to
// delete it.
ShareTabViewController::~ShareTabViewController() = default;

// Runs from the constructor and again from updateDevice. The fields are overwritten with the
// stored values, so online text that was typed but not yet stored by buttonOnlineShareAction is
// replaced.
void ShareTabViewController::loadResource()
{
    LocalConfig &config = m_context.config;
    m_ui->labelQrMode->setText(localized("LabelQRShow", QStringLiteral("黑屏显示分享码")));
    m_ui->labelQrMode->adjustSize();

    {
        // Clearing and refilling moves the current index through -1 and 0; the blocker hides these
        // steps from listeners until the stored row is set.
        const QSignalBlocker blocker(m_ui->buttonQrMode);
        m_ui->buttonQrMode->clear();
        m_ui->buttonQrMode->addItem(localized("QrShowDark", QStringLiteral("是")));
        m_ui->buttonQrMode->addItem(localized("QrShowCancel", QStringLiteral("否")));
        // Mode 0 selects the first row, every other value the second. buttonModeAction writes the
        // second row back as 2.
        m_ui->buttonQrMode->setCurrentIndex(config.qrMode() != 0 ? 1 : 0);
    }
    m_ui->buttonQrMode->sizeToFit();

    m_ui->buttonLocalFile->setToolTip(localized("PromptOpenFile", QStringLiteral("选择一个分享文件")));
    m_ui->buttonDispLocal->setContent(localized("QrShowImmediately", QStringLiteral("立刻显示")));
    m_ui->buttonDispOnline->setContent(localized("QrShowImmediately", QStringLiteral("立刻显示")));

    m_ui->labelSourceLocal->setText(localized("LabelQRLocal", QStringLiteral("本地资料")));
    m_ui->labelSourceOnline->setText(localized("LabelQROnline", QStringLiteral("在线资料")));
    m_ui->labelLocalTitle->setText(localized("LabelLocalFile", QStringLiteral("本地资料")));
    m_ui->labelOnlineTitle->setText(localized("LabelOnlineFile", QStringLiteral("在线资料")));
    // The local source's name stays right-aligned against the switch.
    const int localRight = m_ui->buttonSource->x() - 6;
    for (QLabel *label :
        {m_ui->labelSourceLocal, m_ui->labelSourceOnline, m_ui->labelLocalTitle, m_ui->labelOnlineTitle})
        label->adjustSize();
    // Needs the width that adjustSize has just set. With the switch at x = 200 the right edge is
    // 194, so a label 60 wide moves to x = 134.
    m_ui->labelSourceLocal->move(localRight - m_ui->labelSourceLocal->width(), m_ui->labelSourceLocal->y());

    m_ui->textOnlinePath->setText(config.getQrUrl(false));
    m_ui->textLocalPath->setText(config.qrLocalPath());

    m_ui->buttonLocalPassword->setText(localized("CheckBoxLocalPassword", QStringLiteral("提取密码")));
    setButtonTitleColor(m_ui->buttonLocalPassword);
    // The local password has no on/off setting of its own: a stored password means on. The online
    // one has a separate flag, so its text can be kept while it is off.
    m_ui->buttonLocalPassword->setChecked(!config.getQrPassword(true).isEmpty());
    m_ui->buttonLocalPassword->setIcon(uiPixmap(checkImage(m_ui->buttonLocalPassword->isChecked())));
    m_ui->buttonLocalPassword->setToolTip(localized(
        "ToolTipCheckBoxLocalPassword", QStringLiteral("本选项改变后，需要再次点击\"分享\"按钮才可生效。")));

    m_ui->textOnlinPassword->setText(config.getQrPassword(false));

    m_ui->buttonOnlinePassword->setText(localized("CheckBoxOnlinePassword", QStringLiteral("提取密码")));
    setButtonTitleColor(m_ui->buttonOnlinePassword);
    m_ui->buttonOnlinePassword->setChecked(config.qrOnlinePasswordEnabled());
    m_ui->buttonOnlinePassword->setIcon(uiPixmap(checkImage(config.qrOnlinePasswordEnabled())));

    // A share in progress keeps its button until it ends.
    if (!m_client->isSharing()) {
        m_ui->buttonShareLocal->setContent(!config.getQrUrl(true).isEmpty()
                ? localized("ShareFileDone", QStringLiteral("分享"))
                : localized("ButtonLocalFileShare", QStringLiteral("分享")));
    }
    m_ui->buttonShareOnline->setContent(!config.getQrUrl(false).isEmpty()
            ? localized("ShareFileDone", QStringLiteral("分享"))
            : localized("ButtonOnlineFileShare", QStringLiteral("分享")));
    // Without a share service nothing can be shared: the buttons say so by
    // being off, the description says why.
    if (!m_client->isOn()) {
        m_ui->buttonShareLocal->setEnabled(false);
        m_ui->buttonShareOnline->setEnabled(false);
    }

    // Comes last because it ends in showImageCloud, which reads the two path fields filled above.
    showSource(config.qrLocalSource());
}

void ShareTabViewController::updateDevice()
{
    loadResource();
}

void ShareTabViewController::setFirmwareVersion(quint32)
{
    // The settings window enables or disables the whole tab.
}

// Only starts the query; a result arrives later through statusShared or the statusWithoutShare
// handler.
void ShareTabViewController::qrSync()
{
    m_client->qrSync();
}

// Changes the display only. The caller stores the choice: buttonSourceAction does so first, and
// loadResource passes the stored value.
void ShareTabViewController::showSource(bool local)
{
    m_ui->buttonSource->setIcon(
        uiPixmap(local ? QStringLiteral("SwitchOn") : QStringLiteral("SwitchOnline")));
    const int h = m_ui->backgroudView->height();
    QWidget *shown = local ? m_ui->boxLocal : m_ui->boxOnline;
    QWidget *hidden = local ? m_ui->boxOnline : m_ui->boxLocal;
    // With a background 400 high the shown box lands at 400 - 246 - 84 = 70 and the hidden one at
    // 400 - 156 - 84 = 160.
    shown->move(0, h - shownBoxY - boxHeight);
    shown->show();
    hidden->move(0, h - hiddenBoxY - boxHeight);
    hidden->hide();

    const QString selected = QStringLiteral("QLabel { color: #4EF5F3; }");
    const QString other = QStringLiteral("QLabel { color: #ACACAC; }");
    m_ui->labelSourceLocal->setStyleSheet(local ? selected : other);
    m_ui->labelSourceOnline->setStyleSheet(local ? other : selected);

    // The missing service is tested first, so its explanation replaces the help text of either
    // source.
    m_ui->labelDescription->setText(
        m_client->isOn() ? (local
                ? localized("ShareLocalHelp", QStringLiteral("本地资料分享使用说明\n1.待补充 \n2.待补充"))
                : localized("ShareOnlineHelp", QStringLiteral("在线资料分享使用说明\n1.待补充 \n2.待补充")))
                         : localized("ShareNoService",
                             QStringLiteral("未配置分享服务，无法分享资料。\n分享服务的地址和密钥写在 "
                                            "services.conf 的 [share] 一节中。")));
    m_ui->labelDescription->show();
    m_ui->labelLocalTitle->adjustSize();

    m_ui->backgroudView->setShowLocal(local);
    m_ui->backgroudView->setShowOnline(!local);
    showImageCloud(local);
}

// Goes by the text in the source's path field, not by whether the file exists or a share is live.
// The field must therefore be set before this is called.
void ShareTabViewController::showImageCloud(bool local)
{
    const QString text = (local ? m_ui->textLocalPath : m_ui->textOnlinePath)->text();
    m_imageCloud = text.isEmpty() ? QStringLiteral("ImgCloudNoFile") : QStringLiteral("ImgCloudHaveFile");
    m_ui->imgCloudFile->setPixmap(uiPixmap(m_imageCloud));
    // The + binds tighter than the ?:, so the path is appended only to the second text.
    m_ui->imgCloudFile->setToolTip(text.isEmpty()
            ? localized("ToolTipImageNoCloudFile", QStringLiteral("无分享文件"))
            : localized("ToolTipImageCloudFile", QStringLiteral("当前分享文件:  ")) + text);
}

void ShareTabViewController::setButtonTitleColor(QAbstractButton *button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
}

// Returns only after the message is dismissed, unless m_alert is set, which then takes the place
// of the box. exec() runs its own event loop, so client signals can still arrive while the box is
// open.
void ShareTabViewController::alert(const QString &message, const QString &informativeText)
{
    if (m_alert) {
        m_alert(message, informativeText);
        return;
    }
    // Without a parent: the page's style sheet is for the dark page only.
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    box.setInformativeText(informativeText);
    box.addButton(localized("PromptOk", QStringLiteral("好")), QMessageBox::AcceptRole);
    box.exec();
}

// Undoes what buttonLocalShareAction did to the button and drops the stored link. The path field
// is kept, so the user can try the same file again. The link is cleared before the delegate is
// told, so a delegate that reads the config then does not find the old one.
void ShareTabViewController::resetLocalShare()
{
    // Only the local link failed; an online address stays as it is.
    m_context.config.setQrUrl(true, QString());
    m_ui->buttonShareLocal->setContent(unsharedLocalTitle());
    m_ui->buttonShareLocal->setEnabled(m_client->isOn());
    showImageCloud(m_context.config.qrLocalSource());
    if (m_context.delegate)
        m_context.delegate->setQrCode(std::nullopt, false);
}

// The reset waits until the message is closed; until then a button disabled by
// buttonLocalShareAction stays off, and no second share can be started from it.
void ShareTabViewController::alertAndReset(const QString &informativeText)
{
    alert(localized("Warning", QStringLiteral("警告")), informativeText);
    resetLocalShare();
}

void ShareTabViewController::alertShareError()
{
    logWrite("上传文件失败");
    alertAndReset(localized("ShareFileError", QStringLiteral("文件分享错误")));
}

void ShareTabViewController::publish(const UploadResponse &response)
{
    if (m_context.delegate)
        m_context.delegate->setQrCode(qrCodeData(response, m_serviceUrl), false);
}

// Ends the share begun in buttonLocalShareAction and turns its button on again. The link goes to
// the delegate; nothing is written to the config here.
void ShareTabViewController::shareSucceeded(const UploadResponse &response)
{
    publish(response);
    m_ui->buttonShareLocal->setContent(sharedLocalTitle());
    m_ui->buttonShareLocal->setEnabled(m_client->isOn());
    showImageCloud(m_context.config.qrLocalSource());
}

void ShareTabViewController::shareFailed(ShareClient::Failure failure)
{
    // Each case ends in alertAndReset, directly or through alertShareError, so no failure leaves
    // the button disabled. There is no default, which lets a compiler warn when Failure gains a
    // value.
    switch (failure) {
    case ShareClient::Failure::FileNotExist:
        alertAndReset(localized("ShareFileNotExist", QStringLiteral("共享文件不存在")));
        return;
    case ShareClient::Failure::FileUnreadable:
        alertAndReset(unreadableText());
        return;
    case ShareClient::Failure::FileNotRegular:
        alertAndReset(notRegularText());
        return;
    case ShareClient::Failure::FileEmpty:
        alertAndReset(localized("ShareFileEmpty", QStringLiteral("文件内容不能为空")));
        return;
    case ShareClient::Failure::FileTooLarge:
        alertAndReset(localized("ShareFileTooLarge", QStringLiteral("文件太大")));
        return;
    case ShareClient::Failure::MimeUnknown:
        alertAndReset(localized("ShareFileMimeUnknow", QStringLiteral("不支持的文件类型")));
        return;
    case ShareClient::Failure::RequestFailed:
    case ShareClient::Failure::UploadFailed:
        alertShareError();
        return;
    }
}

void ShareTabViewController::statusShared(const UploadResponse &response)
{
    publish(response);
    LocalConfig &config = m_context.config;
    if (!response.fileName.isEmpty()) {
        const QString stored = config.qrLocalPath();
        // The answer holds a bare name, the config usually a full path, so only the last component
        // is compared. With /home/u/a.pdf stored, the answer a.pdf keeps the full path, while
        // b.pdf replaces it.
        if (stored.isEmpty() || QFileInfo(stored).fileName() != response.fileName) {
            m_ui->textLocalPath->setText(response.fileName);
            config.setQrLocalPath(response.fileName);
        }
    }
    // During an upload the button shows the percentage, which must not be overwritten by this
    // answer.
    if (!m_client->isSharing())
        m_ui->buttonShareLocal->setContent(sharedLocalTitle());
    showImageCloud(config.qrLocalSource());
}

void ShareTabViewController::buttonSourceAction()
{
    LocalConfig &config = m_context.config;
    // Toggles the stored value, not a widget state, so the config alone decides which source is
    // selected.
    const bool local = !config.qrLocalSource();
    config.setQrLocalSource(local);
    showSource(local);
    logWrite("分享: %@", local ? QStringLiteral("本地文件") : QStringLiteral("在线资料"));
    if (m_context.delegate)
        m_context.delegate->setQrCode(std::nullopt, false);
}

void ShareTabViewController::buttonModeAction()
{
    logWrite("二维码显示方式: %@", m_ui->buttonQrMode->currentText());
    m_ui->buttonQrMode->sizeToFit();
    // The reverse of the mapping in loadResource: the first row gives 0, the second 2, and both
    // come back to the same row.
    m_context.config.setQrMode(m_ui->buttonQrMode->currentIndex() == 1 ? 2 : 0);
    if (m_context.delegate)
        m_context.delegate->setQrCode(std::nullopt, false);
}

// The field and the config change only after the file has passed the check, so cancelling or a
// refused file leaves the earlier choice in place. Choosing a file does not share it and does not
// touch a stored link.
void ShareTabViewController::buttonLocalFileAction()
{
    const QString message = localized("PromptOpenFile", QStringLiteral("选择一个分享文件"));
    const QString confirm = localized("PromptOk", QStringLiteral("好"));
    QString path;
    // A chooser that has been set replaces the dialog; an empty path from either one counts as
    // cancelled.
    if (m_fileChooser) {
        path = m_fileChooser(message, confirm);
    } else {
        QFileDialog dialog(nullptr, message);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly); // no new folders
        dialog.setLabelText(QFileDialog::Accept, confirm);
        if (dialog.exec() == QDialog::Accepted)
            path = dialog.selectedFiles().value(0);
    }
    if (path.isEmpty()) {
        logWrite("放弃分享文件");
        return;
    }
    logWrite("选择分享文件：%@", path);
    const QString warning = localized("Warning", QStringLiteral("警告"));
    // With read false the file is opened and its type and size are checked, but no content is
    // loaded. It may change before it is shared, so shareFailed handles the same conditions again.
    switch (ShareFile::inspect(path, maxFileBytes, false).status) {
    case ShareFile::Status::Ok:
        break;
    case ShareFile::Status::Missing:
        alert(warning, localized("ShareFileNotExist", QStringLiteral("共享文件不存在")));
        return;
    case ShareFile::Status::Unreadable:
        alert(warning, unreadableText());
        logWrite("文件无法读取: %@", path);
        return;
    case ShareFile::Status::NotRegular:
        alert(warning, notRegularText());
        logWrite("不是普通文件: %@", path);
        return;
    case ShareFile::Status::Empty:
        alert(warning, localized("ShareFileEmpty", QStringLiteral("文件内容不能为空")));
        logWrite("文件内容为空: %@", path);
        return;
    case ShareFile::Status::TooLarge:
        alert(warning, localized("ShareFileTooLarge", QStringLiteral("文件太大")));
        logWrite("文件超过允许大小: %@", path);
        return;
    }
    m_ui->textLocalPath->setText(path);
    m_context.config.setQrLocalPath(path);
    showImageCloud(true);
}

// Only the picture follows the click. The state is not stored here; it is read when the share
// button is pressed.
void ShareTabViewController::buttonLocalPasswordAction()
{
    m_ui->buttonLocalPassword->setIcon(uiPixmap(checkImage(m_ui->buttonLocalPassword->isChecked())));
}

void ShareTabViewController::buttonLocalShareAction()
{
    if (m_client->isSharing())
        return;
    // Disabled before the call: should the client report a result before shareLocal returns, the
    // handler's enabling must come last, or the button would stay off. shareSucceeded or
    // resetLocalShare turns it on again.
    m_ui->buttonShareLocal->setEnabled(false);
    m_client->shareLocal(m_ui->textLocalPath->text(), m_ui->buttonLocalPassword->isChecked());
}

void ShareTabViewController::buttonLocalDispAction()
{
    // Without a stored link there is nothing to display, so the user is told to share first and
    // the delegate is not asked.
    if (m_context.config.qrUrl().isEmpty()) {
        alert(localized("ShareWarning", QStringLiteral("警告")),
            localized("ShareFileFirst", QStringLiteral("请先分享文件")));
        return;
    }
    // No new data, only the request to show now what is already there.
    if (m_context.delegate)
        m_context.delegate->setQrCode(std::nullopt, true);
}

void ShareTabViewController::buttonOnlinePasswordAction()
{
    // clicked arrives after the button has toggled, so this is the new state. Unlike the local
    // password, it is stored and passed on at once, since no upload depends on it.
    const bool on = m_ui->buttonOnlinePassword->isChecked();
    m_ui->buttonOnlinePassword->setIcon(uiPixmap(checkImage(on)));
    m_context.config.setQrOnlinePasswordEnabled(on);
    if (on)
        logWrite("在线资料分享开启密码");
    else
        logWrite("在线资料分享关闭密码");
    if (m_context.delegate)
        m_context.delegate->setQrCode(std::nullopt, false);
}

// Sends nothing to the service: sharing an address means storing it with its password and telling
// the delegate. An empty field is stored too, which removes the online link. Both values are
// written before the delegate is called.
void ShareTabViewController::buttonOnlineShareAction()
{
    LocalConfig &config = m_context.config;
    config.setQrUrl(false, m_ui->textOnlinePath->text());
    config.setQrPassword(false, m_ui->textOnlinPassword->text());
    m_ui->buttonShareOnline->setContent(!config.getQrUrl(false).isEmpty()
            ? localized("ShareFileDone", QStringLiteral("分享"))
            : localized("ButtonOnlineFileShare", QStringLiteral("分享")));
    showImageCloud(false);
    if (m_context.delegate)
        m_context.delegate->setQrCode(std::nullopt, false);
}

void ShareTabViewController::buttonOnlineDispAction()
{
    // Like the local one: the black screen opens with the selected source's
    // code, which is the online one while this box shows.
    buttonLocalDispAction();
}

} // namespace Presenter
