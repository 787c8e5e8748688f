/*
 * Builds the frameless prompt window and the page inside it. PromptViewController fills in the
 * texts and the help link on a background painted by its base class, and opens the help address
 * when the link is clicked. PromptWindowController holds that page and decides when the window
 * hides: on Escape, or when the application becomes inactive. m_systemMove suspends the second
 * rule while the window manager drags the window.
 */
#include "ui/windows/PromptWindowController.h"

#include "base/Localized.h"

#include "ui_PromptViewController.h"
#include "ui_PromptWindowController.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace Presenter {

void PromptBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), m_radius, m_radius);
    // The clip rounds the corners of both plain rectangles below. In a window 400 high, rows 0 to
    // 139 get the title colour and the other 260 the content colour.
    painter.setClipPath(clip);
    painter.fillRect(QRect(0, 0, width(), titleBandHeight), m_titleColor);
    painter.fillRect(QRect(0, titleBandHeight, width(), height() - titleBandHeight), m_contentColor);
}

PromptViewController::PromptViewController(const QUrl &helpUrl, QWidget *parent)
    : PromptBackgroundView(parent)
    , m_ui(std::make_unique<Ui::PromptViewController>())
    , m_helpUrl(helpUrl)
{
    m_ui->setupUi(this);
    labelTitle = m_ui->labelTitle;
    labelContent = m_ui->labelContent;
    lableHelp = m_ui->lableHelp;
    viewDidLoad();
}

PromptViewController::~PromptViewController() = default;

void PromptViewController::viewDidLoad()
{
    labelTitle->setText(localized("AppName", QStringLiteral("数码翻页笔")));
    labelTitle->adjustSize();
    labelContent->setText(
        localized("PromptWaitReceiver", QStringLiteral("请把接收器插入电脑的USB口，并打开翻页笔电源开关")));
    QString html = QStringLiteral("<a href=\"%1\" style=\"color:#3A94F6;\">使用说明</a>")
                       .arg(m_helpUrl.toString().toHtmlEscaped());
    // The localized text goes in after arg() has run, so a percent sign in it cannot be taken for
    // a placeholder. It is escaped because the label reads it as HTML.
    html.replace(
        QStringLiteral("使用说明"), localized("PromptLabeHelp", QStringLiteral("使用说明")).toHtmlEscaped());
    setHyperLink(lableHelp, html);
    lableHelp->setVisible(!m_helpUrl.isEmpty());
    // A member, not a lambda: Qt refuses unique connections to lambdas, which
    // left the help link dead.
    connect(lableHelp, &QLabel::linkActivated, this, &PromptViewController::helpClick, Qt::UniqueConnection);
}

QString PromptViewController::stringFromHTML(const QString &html)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // pixelSize() returns -1 for a font sized in points, so the size has to be set in pixels
    // before it is read below.
    font.setPixelSize(helpFontSize);
    // The markup is the last argument: a link address may hold sequences such as %20, which a
    // later arg() would treat as a placeholder.
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px;\">%3</span>")
        .arg(font.family().toHtmlEscaped())
        .arg(font.pixelSize())
        .arg(html);
}

void PromptViewController::setHyperLink(QLabel *label, const QString &html)
{
    label->setTextFormat(Qt::RichText);
    // Without this flag the label would not react to clicks on the link, and linkActivated would
    // not be emitted.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setText(stringFromHTML(html));
    label->adjustSize();
}

void PromptViewController::helpClick()
{
    if (!m_helpUrl.isEmpty())
        QDesktopServices::openUrl(m_helpUrl);
}

PromptWindowController::PromptWindowController(const QUrl &helpUrl, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Ui::PromptWindowController>())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(localized("AppName", QStringLiteral("数码翻页笔")));
    m_content = new PromptViewController(helpUrl, this);
    m_ui->contentLayout->addWidget(m_content);
    // Like the settings window, it goes away when the user turns elsewhere;
    // the window manager taking the keyboard to move it is no such turn.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A minimized window is left alone, so that it can still be restored from the task bar.
        if (state == Qt::ApplicationInactive && !m_systemMove && isVisible() && !isMinimized())
            hide();
    });
}

PromptWindowController::~PromptWindowController() = default;

// startSystemMove() returns false where the platform cannot do it; m_systemMove then stays false
// and losing the focus hides the window as usual.
void PromptWindowController::mousePressEvent(QMouseEvent *event)
{
    // Movable by its background.
    if (event->button() == Qt::LeftButton && windowHandle())
        m_systemMove = windowHandle()->startSystemMove();
}

bool PromptWindowController::event(QEvent *event)
{
    // The pointer or the focus back with us: the window manager's move is over.
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::Enter:
    case QEvent::MouseButtonRelease:
        m_systemMove = false;
        break;
    default:
        break;
    }
    // The events above are only observed, so the base class still handles them.
    return QWidget::event(event);
}

void PromptWindowController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Presenter
