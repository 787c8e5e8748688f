/*
 * Checks how QtAppShell builds the tray menu and how it picks the way a notice reaches the user.
 * The menu test builds a shell from a services configuration, has addStatusItem() create the menu,
 * then reads it back through statusMenu(), so those two calls must stay in that order. The notice
 * tests call static functions with plain values and need no shell or tray. Menu and routing rows
 * come from the _data slots, which QTest runs before the slot of the same name.
 */
#include "core/QtAppShell.h"
#include "tests/support/TestMain.h"
#include "ui/settings/SettingWindowController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace Presenter;

// The tray menu: its items in order, the store pages from the services
// configuration, and nothing offered that has no address.
class TestStatusItem : public QObject
{
    Q_OBJECT

private slots:
    void menu_data()
    {
        QTest::addColumn<QString>("taobao");
        QTest::addColumn<QString>("jd");
        QTest::addColumn<bool>("storesEnabled");
        QTest::newRow("both stores") << "https://t.example/s"
                                     << "https://j.example/s" << true;
        // With one address empty the submenu stays enabled and just that store's item is disabled;
        // the submenu itself is disabled once both addresses are empty.
        QTest::newRow("one store") << ""
                                   << "https://j.example/s" << true;
        QTest::newRow("no store") << ""
                                  << "" << false;
    }
    void menu()
    {
        QFETCH(QString, taobao);
        QFETCH(QString, jd);
        QFETCH(bool, storesEnabled);
        ServicesConfig services;
        services.taobao = QUrl(taobao);
        services.jd = QUrl(jd);
        // The factory returns a null controller, which suffices because the test reads the menu
        // and triggers none of its actions.
        QtAppShell shell(services, [] { return std::unique_ptr<SettingWindowController>(); });
        shell.addStatusItem();
        QMenu *menu = shell.statusMenu();
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("DezIzade"));
        const QList<QAction *> items = menu->actions();
        // The count is checked before any indexing, since a failed QCOMPARE leaves the function
        // and items[3] would be out of range on a shorter menu.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0]->text(), QStringLiteral("翻页笔配置"));
        // No key letters: tray menus take no shortcuts on Linux.
        QVERIFY(items[0]->shortcut().isEmpty());
        QVERIFY(items[1]->menu());
        QCOMPARE(items[1]->menu()->isEnabled(), storesEnabled);
        const QList<QAction *> stores = items[1]->menu()->actions();
        QCOMPARE(stores.size(), 2);
        QCOMPARE(stores[0]->isEnabled(), !taobao.isEmpty());
        QVERIFY(stores[0]->shortcut().isEmpty());
        QCOMPARE(stores[1]->isEnabled(), !jd.isEmpty());
        QVERIFY(stores[1]->shortcut().isEmpty());
        QCOMPARE(items[2]->text(), QStringLiteral("重新开始倒计时"));
        QVERIFY(items[2]->shortcut().isEmpty());
        QCOMPARE(items[3]->text(), QStringLiteral("退出"));
        QVERIFY(items[3]->shortcut().isEmpty());
    }

    // A tray message only where a tray shows it and someone owns the
    // notification service; else the window, for the notices that need one.
    void noticeWay_data()
    {
        QTest::addColumn<bool>("trayIcon");
        QTest::addColumn<bool>("trayMessages");
        QTest::addColumn<bool>("notificationService");
        QTest::addColumn<bool>("windowWithoutTray");
        // A tray message needs all three of icon, message support and service. When one is false,
        // windowWithoutTray decides between Window and LogOnly. The way is stored as int, so the
        // enum needs no metatype of its own.
        QTest::addColumn<int>("way");
        using Way = QtAppShell::NoticeWay;
        QTest::newRow("tray and service") << true << true << true << true << int(Way::TrayMessage);
        QTest::newRow("tray, nobody owns the service") << true << true << false << true << int(Way::Window);
        QTest::newRow("tray, nobody owns the service, log only")
            << true << true << false << false << int(Way::LogOnly);
        QTest::newRow("tray without messages") << true << false << true << true << int(Way::Window);
        QTest::newRow("no tray, a service") << false << true << true << true << int(Way::Window);
        QTest::newRow("no tray, log only") << false << true << true << false << int(Way::LogOnly);
    }

    void noticeWay()
    {
        QFETCH(bool, trayIcon);
        QFETCH(bool, trayMessages);
        QFETCH(bool, notificationService);
        QFETCH(bool, windowWithoutTray);
        QFETCH(int, way);
        QCOMPARE(
            int(QtAppShell::noticeWay(trayIcon, trayMessages, notificationService, windowWithoutTray)), way);
    }

    // Without a tray the window also tells the two ways to the settings.
    void noticeWindowText()
    {
        // With a tray the text must come back unchanged; without one it must still come first,
        // with the hints after it.
        const QString text = QStringLiteral("这是Wayland会话");
        QCOMPARE(QtAppShell::noticeWindowText(text, true), text);
        const QString alone = QtAppShell::noticeWindowText(text, false);
        QVERIFY(alone.startsWith(text));
        QVERIFY(alone.contains(QLatin1String("presenter --command settings")));
        QVERIFY(alone.contains(QStringLiteral("应用程序菜单")));
    }
};

PRESENTER_TEST_MAIN(TestStatusItem)
#include "tst_statusitem.moc"
