#include "ui/windows/PromptWindowController.h"

#include "core/Localized.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

namespace Presenter {

void PromptBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), m_radius, m_radius);
    painter.setClipPath(clip);
    painter.fillRect(QRect(0, 0, width(), titleBandHeight), m_titleColor);
    painter.fillRect(QRect(0, titleBandHeight, width(), height() - titleBandHeight), m_contentColor);
}

PromptViewController::PromptViewController(const QUrl &helpUrl, QWidget *parent)
    : PromptBackgroundView(parent)
    , m_helpUrl(helpUrl)
{
    setObjectName(QStringLiteral("PromptViewController"));
    labelTitle = new QLabel(this);
    labelContent = new QLabel(this);
    lableHelp = new QLabel(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/app/images/PromptReceiver.png")));
    picture->setAlignment(Qt::AlignCenter);

    labelTitle->setAlignment(Qt::AlignCenter);
    labelTitle->setStyleSheet(QStringLiteral("color: #3A4156; font-size: 26px; font-weight: bold;"));
    labelContent->setAlignment(Qt::AlignCenter);
    labelContent->setWordWrap(true);
    labelContent->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    lableHelp->setAlignment(Qt::AlignCenter);
    lableHelp->setTextFormat(Qt::RichText);
    lableHelp->setTextInteractionFlags(Qt::LinksAccessibleByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 20, 30, 24);
    layout->addWidget(picture);
    layout->addSpacing(24);
    layout->addWidget(labelTitle);
    layout->addStretch();
    layout->addWidget(labelContent);
    layout->addStretch();
    layout->addWidget(lableHelp);
    viewDidLoad();
}

void PromptViewController::viewDidLoad()
{
    labelTitle->setText(localized("AppName", QStringLiteral("数码翻页笔")));
    labelTitle->adjustSize();
    labelContent->setText(
        localized("PromptWaitReceiver", QStringLiteral("请把接收器插入电脑的USB口，并打开翻页笔电源开关")));
    QString html = QStringLiteral("<a href=\"%1\" style=\"color:#3A94F6;\">使用说明</a>")
                       .arg(m_helpUrl.toString().toHtmlEscaped());
    html.replace(
        QStringLiteral("使用说明"), localized("PromptLabeHelp", QStringLiteral("使用说明")).toHtmlEscaped());
    lableHelp->setText(html);
    lableHelp->setVisible(!m_helpUrl.isEmpty());
    connect(
        lableHelp, &QLabel::linkActivated, this, [this] { helpClick(); }, Qt::UniqueConnection);
}

void PromptViewController::helpClick()
{
    if (!m_helpUrl.isEmpty())
        QDesktopServices::openUrl(m_helpUrl);
}

PromptWindowController::PromptWindowController(const QUrl &helpUrl, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PromptWindowController"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(localized("AppName", QStringLiteral("数码翻页笔")));
    m_content = new PromptViewController(helpUrl, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    resize(420, 360);
}

void PromptWindowController::mousePressEvent(QMouseEvent *event)
{
    // Movable by its background.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
}

} // namespace Presenter
