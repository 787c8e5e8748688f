#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;
class QMouseEvent;

namespace Ui {
class CustomWindowController;
}

namespace Presenter {

class LocalConfig;

// The key capture window: records one key combination for a key slot.
// While it captures, every key press of the application comes here and
// reaches no other control.
class CustomWindowController : public QDialog
{
    Q_OBJECT

public:
    explicit CustomWindowController(LocalConfig &config, QWidget *parent = nullptr);
    ~CustomWindowController() override;

    void start(int slot);
    void monitorStart();
    void monitorStop();
    bool isMonitoring() const { return m_monitoring; }
    // One key press: usage is the key's keyboard usage ID (0 when it has
    // no name), modifiers those held with it.
    void previewKeyDown(qint64 usage, Qt::KeyboardModifiers modifiers);
    // A key press from any source: this application or a global monitor.
    void keyDown(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0);
    static QString getKeyName(qint64 usage);

    void buttonOkAction();
    void buttonCancelAction();

    QString keyDescription() const { return m_keyDescription; }
    int keyIndex() const { return m_keyIndex; }
    QString shownText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void reject() override;

private:
    void windowDidLoad();

    LocalConfig &m_config;
    std::unique_ptr<Ui::CustomWindowController> m_ui;
    QString m_keyDescription = QStringLiteral("None");
    int m_keyIndex = 0;
    bool m_monitoring = false;
};

} // namespace Presenter
