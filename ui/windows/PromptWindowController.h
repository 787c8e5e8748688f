#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class PromptViewController;
class PromptWindowController;
} // namespace Ui

namespace Presenter {

// The prompt window's painted background: a light title band over the
// dark content area, rounded.
class PromptBackgroundView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    static constexpr int titleBandHeight = 140;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_titleColor{0xcc, 0xcc, 0xcc};
    QColor m_contentColor{0x4A, 0x51, 0x69};
    int m_radius = 6;
};

// Shown instead of the settings window while no clicker is on: asks to plug
// in the receiver and switch the clicker on, with a link to the help page.
class PromptViewController : public PromptBackgroundView
{
    Q_OBJECT

public:
    explicit PromptViewController(const QUrl &helpUrl, QWidget *parent = nullptr);
    ~PromptViewController() override;
    void viewDidLoad();
    void helpClick();
    // The help link's text in the system font at its size.
    static QString stringFromHTML(const QString &html);
    static void setHyperLink(QLabel *label, const QString &html);

    static constexpr int helpFontSize = 30;

    QLabel *labelTitle = nullptr;
    QLabel *labelContent = nullptr;
    QLabel *lableHelp = nullptr;

private:
    std::unique_ptr<Ui::PromptViewController> m_ui;
    QUrl m_helpUrl;
};

class PromptWindowController : public QWidget
{
    Q_OBJECT

public:
    explicit PromptWindowController(const QUrl &helpUrl, QWidget *parent = nullptr);
    ~PromptWindowController() override;
    PromptViewController *contentViewController() const { return m_content; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::unique_ptr<Ui::PromptWindowController> m_ui;
    PromptViewController *m_content = nullptr;
    bool m_systemMove = false; // the window manager moves the window
};

} // namespace Presenter
