/*
 * Builds the settings window once for each language and page variant and fails when a visible text
 * does not fit its widget. The data function crosses the languages with the page rows; the test
 * loads the language, puts the fixture in the row's state, builds the window, clicks the page's
 * tab and hands each visible widget to cutText. That returns an empty string or a line of
 * complaint, and the lines are gathered so that a single run names all the cuts of a page.
 */
#include "base/Localized.h"
#include "net/HttpClient.h"
#include "share/ShareTabViewController.h"
#include "ui/controls/GradientButton.h"
#include "ui/controls/GradientPopUpButton.h"
#include "ui/controls/TabButton.h"
#include "ui/settings/SettingViewController.h"
#include "ui/settings/SettingWindowController.h"
#include "ui/settings/SupportTabViewController.h"

#include "SettingsFixture.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Presenter;

namespace {

// The widest combination a user can capture, as the Key tab names it.
const QString longCombination = QStringLiteral("Ctrl+Alt+Shift+F12");

// Room a gradient button keeps between its title and each rounded end.
constexpr int gradientEndRoom = 10;

QString describe(const QWidget *widget, const QString &text)
{
    return QStringLiteral("%1 \"%2\"").arg(widget->objectName(), text);
}

// What of the widget's text is cut, or nothing when it all shows.
QString cutText(QWidget *widget)
{
    // A pop-up is handled apart from other buttons because each of its choices has to fit, not
    // just the one now selected.
    if (auto *popUp = qobject_cast<GradientPopUpButton *>(widget)) {
        // Each choice, as the page sizes the button for it. A captured
        // combination may be longer than any room: its tooltip tells it.
        const int current = popUp->currentIndex();
        // Trying the choices changes the index, and a listener would take that for the user's own
        // choice. The blocker lives until the return, so putting the old index back is silent too.
        const QSignalBlocker blocker(popUp);
        QStringList cut;
        for (int i = 0; i < popUp->count(); ++i) {
            popUp->setCurrentIndex(i);
            popUp->sizeToFit();
            const bool whole = popUp->titleText() == popUp->currentText();
            // The exemption needs both halves: a cut combination without the full tooltip is still
            // reported, and so is any other cut choice that has one.
            if (!whole && !(popUp->currentText() == longCombination && popUp->toolTip() == longCombination))
                cut << describe(popUp, popUp->currentText()) + " shows as \"" + popUp->titleText() + '"';
        }
        popUp->setCurrentIndex(current);
        popUp->sizeToFit();
        return cut.join(QStringLiteral("\n"));
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->text().trimmed().isEmpty())
            return {};
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            // The height is asked for at the present width, so a label that wraps to three lines
            // in a box two lines high is caught here.
            if (label->heightForWidth(label->width()) > label->height())
                return describe(label, label->text()) + " needs more lines than its height";
            return {};
        }
        const QSize wanted = label->sizeHint();
        // The hint includes the label's margins, so it is held against the full width. For the
        // height one line of the font must fit inside the margins; a hint merely taller than the
        // label is no failure.
        if (wanted.width() > label->width() || QFontMetrics(label->font()).height() > room.height())
            return describe(label, label->text())
                + QStringLiteral(" wants %1 x %2 in %3 x %4")
                      .arg(wanted.width())
                      .arg(wanted.height())
                      .arg(label->width())
                      .arg(label->height());
        return {};
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        const QString text = button->text();
        if (text.trimmed().isEmpty() || qobject_cast<TabButton *>(button))
            return {};
        const QFontMetrics metrics(button->font());
        int wanted = metrics.horizontalAdvance(text);
        // A title 70 points wide needs 90 in a gradient button (70 + 2 x 10), and also 90 in a
        // plain button with a 16 point icon (70 + 16 + 4). An exact fit passes.
        if (qobject_cast<GradientButton *>(button))
            wanted += 2 * gradientEndRoom;
        else if (!button->icon().isNull())
            wanted += button->iconSize().width() + 4;
        if (wanted > button->width())
            return describe(button, text)
                + QStringLiteral(" wants %1 of %2 points").arg(wanted).arg(button->width());
        return {};
    }
    return {};
}

} // namespace

// Every text of the four pages shows whole, in both languages: nothing
// is elided, wrapped beyond its box or run into a button's rounded ends.
class TextFitTest : public QObject
{
    Q_OBJECT

private slots:
    void allTextsFit_data();
    void allTextsFit();
    // The rows end with zh_CN, and the installed table outlasts the test function, so English is
    // put back once after the last row.
    void cleanupTestCase() { installLocalizableTable(QStringLiteral(":/i18n/presenter_en.qm")); }
};

void TextFitTest::allTextsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("variant");
    for (const char *language : {"en", "zh_CN"}) {
        const QString name = QString::fromLatin1(language);
        // The variant names a state in which the page shows other texts; the test compares these
        // strings literally, so a new one needs its branch there. Six rows in two languages make
        // twelve runs.
        const struct
        {
            const char *tag;
            SettingViewController::Page page;
            const char *variant;
        } rows[] = {{"general", SettingViewController::General, ""}, {"key", SettingViewController::Key, ""},
            {"key, red light", SettingViewController::Key, "red light"},
            {"share", SettingViewController::Share, ""}, {"support", SettingViewController::Support, ""},
            {"support, demo run", SettingViewController::Support, "demo run"}};
        for (const auto &row : rows)
            QTest::newRow(qPrintable(name + ", " + row.tag))
                << name << int(row.page) << QString::fromLatin1(row.variant);
    }
}

void TextFitTest::allTextsFit()
{
    QFETCH(QString, language);
    QFETCH(int, page);
    QFETCH(QString, variant);
    // The language has to be in place before localized() is called below and before the window
    // creates its texts.
    QVERIFY(installLocalizableTable(QStringLiteral(":/i18n/presenter_%1.qm").arg(language)));
    SettingsFixture fixture;
    fixture.config->setDigiLaserKeyFunc(variant == u"red light");
    if (variant == u"demo run")
        fixture.delegate.launchAgentsOff
            = localized("PromptAutoStartUnavailable", QStringLiteral("演示模式或从构建目录运行时不可用"));
    // A captured combination of the longest kind the slot offers.
    fixture.config->setCustomKey(0, QStringLiteral("⌃⌥⇧F12"));
    SettingWindowController window(fixture.context());
    window.setHidesOnDeactivate(false);
    SettingViewController *view = window.contentViewController();
    HttpClient http;
    view->installPage(SettingViewController::Share,
        new ShareTabViewController(fixture.context(), http,
            ShareServiceAddress{QUrl(QStringLiteral("https://share.example/uld/")), "k"}));
    view->installPage(SettingViewController::Support,
        new SupportTabViewController(fixture.context(),
            {QUrl(QStringLiteral("https://update.example/presenter.tar.gz")),
                QStringLiteral("help@example.invalid")}));
    view->setFirmwareVersion(170);
    view->updateDevice(false);
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(view->tabButton(SettingViewController::Page(page)), Qt::LeftButton);
    QCOMPARE(view->currentPage(), page);

    QWidget *shown = view->page(SettingViewController::Page(page));
    QVERIFY(shown);
    QStringList cut;
    const auto widgets = shown->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Controls that the row's state hides are passed over, since their text is not on show.
        if (!widget->isVisibleTo(&window))
            continue;
        const QString what = cutText(widget);
        if (!what.isEmpty())
            cut << what;
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
}

PRESENTER_TEST_MAIN(TextFitTest)
#include "tst_textfit.moc"
