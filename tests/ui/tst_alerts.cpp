#include "base/Localized.h"
#include "net/HttpClient.h"
#include "share/ShareTabViewController.h"
#include "ui/controls/Alert.h"
#include "ui/controls/GradientButton.h"
#include "ui/controls/GradientPopUpButton.h"
#include "ui/controls/TabButton.h"
#include "ui/settings/CustomWindowController.h"
#include "ui/settings/KeyTabViewController.h"
#include "ui/settings/SettingViewController.h"
#include "ui/settings/SettingWindowController.h"
#include "ui/windows/UpgradeWindowController.h"

#include "SettingsFixture.h"
#include "tests/support/TestMain.h"

#include "ui_KeyTabViewController.h"
#include "ui_ShareTabViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

using namespace Presenter;

namespace {

double luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well a text stands out in a picture of it: the strongest contrast
// any pixel makes with the commonest colour, the background. Smoothed
// edges only lower it; the strokes' cores carry the text's own colour.
double textContrast(const QImage &picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(background, it.key()));
    return best;
}

// Every text of a window as drawn: labels and buttons (inside their
// frames), each at least 4.5 : 1 against its background.
void checkReadable(QWidget *window)
{
    QVERIFY(window);
    const QImage picture = window->grab().toImage();
    if (qEnvironmentVariableIsSet("PRESENTER_ALERT_DIR"))
        picture.save(qEnvironmentVariable("PRESENTER_ALERT_DIR") + "/" + QTest::currentDataTag() + ".png");
    const qreal ratio = picture.devicePixelRatio();
    int texts = 0;
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // A control that is off may be dim: it asks nothing of the reader.
        if (!widget->isVisibleTo(window) || !widget->isEnabled() || widget->width() < 12
            || widget->height() < 12)
            continue;
        QString text;
        QRect area = widget->rect();
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
        } else if (qobject_cast<GradientButton *>(widget)) {
            // The styled buttons' white title on their blue gradient is the
            // look of every page, not a page's style taken on by mistake.
            continue;
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
            area = area.adjusted(5, 5, -5, -5);
        }
        if (text.trimmed().isEmpty())
            continue;
        const QRect inWindow(widget->mapTo(window, area.topLeft()), area.size());
        const QImage part = picture.copy(QRect(
            (QPointF(inWindow.topLeft()) * ratio).toPoint(), (QSizeF(inWindow.size()) * ratio).toSize()));
        const double value = textContrast(part);
        QVERIFY2(value >= 4.5,
            qPrintable(QStringLiteral("\"%1\" (%2) stands out only %3 : 1")
                           .arg(text.left(40), widget->metaObject()->className())
                           .arg(value, 0, 'f', 2)));
        ++texts;
    }
    QVERIFY2(texts > 0, "no text found to look at");
}

// Runs what opens a modal window and looks at that window once it is up,
// then closes it, so that the run returns.
void checkModal(const std::function<void()> &open)
{
    QWidget *const before = QApplication::activeModalWidget();
    bool looked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible())
            return;
        poll.stop();
        checkReadable(modal);
        looked = true;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    open();
    poll.stop();
    QVERIFY2(looked, "no modal window came up");
}

} // namespace

// Every alert and dialog the settings window can bring up, in both
// languages, read off its rendered picture: none may take on the dark
// pages' white-on-dark styling over a light dialog.
class AlertsTest : public QObject
{
    Q_OBJECT

private slots:
    void readable_data();
    void readable();
    void cleanupTestCase() { installLocalizableTable(QStringLiteral(":/i18n/presenter_en.qm")); }
};

void AlertsTest::readable_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("which");
    for (const char *language : {"en", "zh_CN"}) {
        for (const char *which : {"red light on the Key tab", "share code first", "file chooser",
                 "key capture", "update window", "alert over a page"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(language, which)))
                << QString::fromLatin1(language) << QString::fromLatin1(which);
    }
}

void AlertsTest::readable()
{
    QFETCH(QString, language);
    QFETCH(QString, which);
    QVERIFY(installLocalizableTable(QStringLiteral(":/i18n/presenter_%1.qm").arg(language)));
    SettingsFixture fixture;
    SettingWindowController window(fixture.context());
    window.setHidesOnDeactivate(false);
    SettingViewController *view = window.contentViewController();
    HttpClient http;
    auto *share = new ShareTabViewController(
        fixture.context(), http, ShareServiceAddress{QUrl(QStringLiteral("http://127.0.0.1:9/")), "k"});
    view->installPage(SettingViewController::Share, share);
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *key = view->findChild<KeyTabViewController *>();
    QVERIFY(key);

    if (which == "red light on the Key tab") {
        QTest::mouseClick(view->tabButton(SettingViewController::Key), Qt::LeftButton);
        checkModal([&] {
            key->ui().buttonLaserMode->setCurrentIndex(1);
            emit key->ui().buttonLaserMode->activated(1);
        });
    } else if (which == "share code first") {
        QTest::mouseClick(view->tabButton(SettingViewController::Share), Qt::LeftButton);
        checkModal([&] { share->buttonLocalDispAction(); });
    } else if (which == "file chooser") {
        QTest::mouseClick(view->tabButton(SettingViewController::Share), Qt::LeftButton);
        checkModal([&] { share->buttonLocalFileAction(); });
    } else if (which == "key capture") {
        CustomWindowController capture(*fixture.config, &window);
        capture.start(0);
        capture.show();
        QVERIFY(QTest::qWaitForWindowExposed(&capture));
        checkReadable(&capture);
        capture.monitorStop();
    } else if (which == "update window") {
        UpgradeWindowController upgrade;
        upgrade.showWindow();
        upgrade.updatePrompt(
            localized("PromptUpgradeInfo", QStringLiteral("正在获取最新程序信息，请稍候！")));
        QVERIFY(QTest::qWaitForWindowExposed(&upgrade));
        checkReadable(&upgrade);
    } else if (which == "alert over a page") {
        // Any other alert of ours, made over a page with a style sheet.
        checkModal([&] {
            const std::unique_ptr<QMessageBox> box(
                newAlert(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("Read me"), key));
            box->exec();
        });
    }
}

PRESENTER_TEST_MAIN(AlertsTest)
#include "tst_alerts.moc"
