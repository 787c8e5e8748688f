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
        QtAppShell shell(services, [] { return std::unique_ptr<SettingWindowController>(); });
        shell.addStatusItem();
        QMenu *menu = shell.statusMenu();
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("DezIzade"));
        const QList<QAction *> items = menu->actions();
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
};

PRESENTER_TEST_MAIN(TestStatusItem)
#include "tst_statusitem.moc"
