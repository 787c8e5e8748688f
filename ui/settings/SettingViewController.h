#pragma once

#include "ui/settings/SettingsContext.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class SettingViewController;
}

namespace Presenter {

class GeneralTabViewController;
class KeyTabViewController;
class SettingsPage;
class TabButton;

// What the battery picture shows for one battery report.
struct BatteryPicture
{
    enum Kind { Picture, Blink, Unchanged };
    Kind kind = Unchanged;
    QString name; // for Picture

    static BatteryPicture forStatus(int level, int state, bool low);
};

// The settings window's content: navigation, clicker status and the four
// pages, to which it routes the dispatcher's device notices.
class SettingViewController : public QWidget
{
    Q_OBJECT

public:
    enum Page { General = 0, Key = 1, Share = 2, Support = 3 };

    explicit SettingViewController(const SettingsContext &context, QWidget *parent = nullptr);
    ~SettingViewController() override;

    static constexpr int refreshIntervalMs = 500;

    // Puts the Share or Support page in place of its empty placeholder.
    void installPage(Page index, SettingsPage *page);

    void updateScale(bool increase, qint64 scene);
    void updateDevice(bool timerOnly);
    void qrSync();
    void showIdInfo();
    void showHelp();
    void setFirmwareVersion(quint32 version);
    void reconfigureCustomKey();

    void deviceStatusRefresh();
    void deviceIdUpdate();
    void deviceStatusUpdate();
    void lowBatteryShow();
    void tabButtonClick(TabButton *button);
    // Ends any text editing in the pages.
    void bgClick();

    int currentPage() const;
    SettingsPage *page(Page index) const;
    GeneralTabViewController *generalViewController() const { return m_generalViewController; }
    KeyTabViewController *keyViewController() const { return m_keyViewController; }
    TabButton *tabButton(Page index) const;
    bool lowbatFlash() const { return m_lowbatFlash; }
    QString labelIdText() const;
    bool isLabelIdShown() const;
    // The picture's name, empty while the warning blinks off.
    QString batteryPictureName() const { return m_batteryPicture; }

signals:
    void closeRequested();
    void minimizeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initView();
    void loadResource();
    void setBatteryPicture(const QString &name);

    SettingsContext m_context;
    std::unique_ptr<Ui::SettingViewController> m_ui;
    QTimer m_refreshTimer;
    bool m_lowbatFlash = false;
    QString m_batteryPicture;
    GeneralTabViewController *m_generalViewController = nullptr;
    KeyTabViewController *m_keyViewController = nullptr;
    QPointer<SettingsPage> m_shareViewController;
    QPointer<SettingsPage> m_supportViewController;
};

} // namespace Presenter
