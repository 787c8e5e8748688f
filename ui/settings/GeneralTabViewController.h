#pragma once

#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsPage.h"

#include <QColor>

#include <memory>

class QPushButton;
class QTimer;

namespace Ui {
class GeneralTabViewController;
}

namespace Presenter {

class BRNumberField;
class GradientButton;
class GradientSlider;
class MaskView;

// The General page: spotlight darkness with a preview, magnifier zoom,
// laser colour, pointer speed, the anti-loss switch and the presentation
// timer. Every change is stored at once and pushed to what it affects.
class GeneralTabViewController : public SettingsPage
{
    Q_OBJECT

public:
    explicit GeneralTabViewController(const SettingsContext &context, QWidget *parent = nullptr);
    ~GeneralTabViewController() override;

    static constexpr int previewScale = 62;
    static inline const QColor committedColor{Qt::yellow};
    static inline const QColor editedColor{Qt::white};

    void loadResource();
    void loadAlarm();
    void updateDevice(bool timerOnly);

    void sliderGrayAction();
    void sliderColorAction();
    void sliderSpeedAction();
    void buttonMaginifierAction(QPushButton *sender);
    void buttonLossPreventAction();
    void buttonAlarmAction();
    void buttonScreenCountDownAction();
    void textAlarmDurationAction();
    // The size row: which scene's size the slider shows, and the slider.
    void buttonSizeSceneAction(int index);
    void sliderSizeAction();
    qint64 sizeScene() const { return m_sizeScene; }

    // The duration field's editing.
    void controlTextDidChange();
    void controlTextDidEndEditing();
    // Up and down arrows, Return and Tab; true when the key was handled.
    bool doCommand(int key);
    void updateTimerText(qint64 minutes);
    void textAlarmDurationBlur();
    // Arms the device's count-down; a count-down already over switches
    // the timer off.
    void setAlarm(bool enabled, qint64 start, qint64 seconds);
    // The time left beside the timer switch, while a count-down runs or is
    // paused; refreshed while the page shows.
    void updateTimeLeft();
    static constexpr int timeLeftIntervalMs = 500;

    Ui::GeneralTabViewController &ui() const { return *m_ui; }
    QColor durationTextColor() const { return m_durationColor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void radioButtonInit(QPushButton *button);
    void setDurationColor(const QColor &color);
    qint64 durationValue() const;
    QList<QPushButton *> zoomButtons() const;
    int sizeLevel(qint64 scene) const;
    void loadSize();

    SettingsContext m_context;
    std::unique_ptr<Ui::GeneralTabViewController> m_ui;
    bool m_committing = false;
    QColor m_durationColor;
    QTimer *m_timeLeftTimer = nullptr;
    qint64 m_sizeScene = 1;
};

} // namespace Presenter
