#include "ui/settings/SupportTabViewController.h"

#include "base/Localized.h"
#include "base/Version.h"
#include "diagnostics/Log.h"
#include "settings/LocalConfig.h"
#include "ui/controls/UiImages.h"
#include "ui/settings/SettingsDelegate.h"

#include "ui_SupportTabViewController.h"

#include <QFontDatabase>
#include <QPushButton>

#include <algorithm>

namespace Presenter {

SupportTabViewController::SupportTabViewController(
    const SettingsContext &context, const Links &links, QWidget *parent)
    : SettingsPage(parent)
    , m_context(context)
    , m_links(links)
    , m_ui(std::make_unique<Ui::SupportTabViewController>())
{
    m_ui->setupUi(this);
    connect(m_ui->buttonUpdate, &QPushButton::clicked, this, &SupportTabViewController::buttonUpdateAction);
    connect(
        m_ui->buttonAutoStart, &QPushButton::clicked, this, &SupportTabViewController::buttonAutoStartAction);
    loadResource();
}

SupportTabViewController::~SupportTabViewController() = default;

// Changes only the picture; storing the value is left to the caller.
void SupportTabViewController::showAutoStart(bool on)
{
    m_autoStartPicture = on ? QStringLiteral("SwitchOn") : QStringLiteral("SwitchOff");
    m_ui->buttonAutoStart->setIcon(uiPixmap(m_autoStartPicture));
}

void SupportTabViewController::loadResource()
{
    Ui::SupportTabViewController &ui = *m_ui;
    // A run that cannot start at login shows the switch off, and why.
    const QString unavailable
        = m_context.delegate ? m_context.delegate->launchAgentsUnavailable() : QString();
    const QString autoStart = localized("PromptAutoStart", QStringLiteral("开机自动启动"));
    ui.labelAutoStartTitle->setText(unavailable.isEmpty()
            ? autoStart
            : localized("LabelAutoStartOff", QStringLiteral("%1（%2）")).arg(autoStart, unavailable));
    showAutoStart(unavailable.isEmpty() && m_context.config.autoStart());
    ui.buttonAutoStart->setEnabled(unavailable.isEmpty());
    ui.buttonAutoStart->setToolTip(unavailable);
    ui.labelVersionTitle->setText(localized("PromptVersion", QStringLiteral("软件版本")));
    ui.labelVersionTitle->adjustSize();
    ui.labelVersion->setText(runningVersion());
    ui.labelVersion->move(ui.labelVersionTitle->geometry().right() + 12, ui.labelVersion->y());
    ui.labelVersion->adjustSize();
    ui.buttonUpdate->setContent(localized("ButtonUpdate", QStringLiteral("检查更新")));
    {
        // Room for the title clear of the rounded ends; wider, the button
        // grows to the left, its right edge stays with the panel's.
        QPushButton *button = ui.buttonUpdate;
        const int right = button->geometry().right();
        const int width = std::max(button->minimumWidth(),
            button->fontMetrics().horizontalAdvance(button->text()) + button->height());
        button->setGeometry(right - width + 1, button->y(), width, button->height());
    }
    ui.labelDownloadTitle->setText(localized("PromptDownload", QStringLiteral("下载地址")));
    ui.labelVendeeTitle->setText(localized("PromptVendee", QStringLiteral("开发商")));
    ui.labelVendee->setText(localized("LabelVendee", QStringLiteral("Presenter 开发者")));
    ui.labelAddressTitle->setText(localized("PromptAddress", QStringLiteral("地址")));
    ui.labelAddress->setText(localized("LabelAddress", QStringLiteral("请访问软件网站")));
    ui.labelEmailTitle->setText(localized("PromptMail", QStringLiteral("软件网站")));

    const QString download = localized("HyperLinkDownload", QStringLiteral("点击下载")).toHtmlEscaped();
    // Without an update site there is nothing to link to.
    if (m_links.download.isEmpty()) {
        ui.labelDownload->setText(download);
    } else {
        setHyperLink(ui.labelDownload,
            QStringLiteral("<a style=\"color:#4EF5F3;\" href=\"%1\">%2</a>")
                .arg(m_links.download.toString(QUrl::FullyEncoded).toHtmlEscaped(), download));
    }
    const QString mail = localized("HyperLinkMail", QStringLiteral("发送邮件")).toHtmlEscaped();
    if (m_links.mail.isEmpty()) {
        ui.labelEmail->setText(mail);
    } else {
        const QUrl mailto(QStringLiteral("mailto:") + m_links.mail);
        setHyperLink(ui.labelEmail,
            QStringLiteral("<a style=\"color:#4EF5F3;\" href=\"%1\">%2</a>")
                .arg(mailto.toString(QUrl::FullyEncoded).toHtmlEscaped(), mail));
    }
}

QString SupportTabViewController::stringFromHTML(const QString &html)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The html goes in last, because it can hold percent codes from an address that a later arg
    // call would try to replace.
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px;\">%3</span>")
        .arg(font.family().toHtmlEscaped())
        .arg(14)
        .arg(html);
}

void SupportTabViewController::setHyperLink(QLabel *label, const QString &html)
{
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The label opens a clicked link itself, so no slot is connected for it.
    label->setOpenExternalLinks(true);
    label->setText(stringFromHTML(html));
    // Sized to the text, on the middle line of its row.
    const int middle = label->geometry().center().y();
    label->adjustSize();
    label->move(label->x(), middle - label->height() / 2);
}

void SupportTabViewController::buttonUpdateAction()
{
    logWrite("检查软件更新");
    if (m_context.delegate)
        m_context.delegate->upgradeApplication();
}

void SupportTabViewController::buttonAutoStartAction()
{
    // The new state is the opposite of the stored one, not of the picture on show.
    const bool on = !m_context.config.autoStart();
    showAutoStart(on);
    m_context.config.setAutoStart(on);
    logWrite("开机自动启动：%@", on ? QStringLiteral("开") : QStringLiteral("关"));
    if (m_context.delegate)
        m_context.delegate->setUserLaunchAgents(on);
}

void SupportTabViewController::updateDevice()
{
    // Reads the auto start value again, so the switch follows the store after a change of clicker.
    loadResource();
}

} // namespace Presenter
