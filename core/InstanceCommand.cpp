#include "core/InstanceCommand.h"

#include "core/AppDelegate.h"
#include "diagnostics/Log.h"

namespace Presenter {

bool dispatchInstanceCommand(AppDelegate &delegate, const QString &verb)
{
    const std::optional<InstanceCommand> command = instanceCommandOf(verb);
    if (!command) {
        logWrite("未知的实例命令: %@", verb);
        return false;
    }
    logWrite("执行实例命令: %@", verb);
    // Each verb takes the path of the tray item, settings button or
    // clicker key that does the same.
    switch (*command) {
    case InstanceCommand::Settings:
        delegate.displayMainUI();
        break;
    case InstanceCommand::BlackScreen:
        delegate.blackScreen(!delegate.isBlackScreenEnabled(), false, false);
        break;
    case InstanceCommand::ScreenTimer:
        delegate.openScreenTimer();
        break;
    case InstanceCommand::Markup:
        delegate.selfMarkup(delegate.isSelfMarkupEnabled() ? 0 : 1, 0);
        break;
    case InstanceCommand::Quit:
        delegate.quit();
        break;
    case InstanceCommand::CheckUpdate:
        // As the Support tab's button: the window starts the check.
        logWrite("检查软件更新");
        delegate.upgradeApplication();
        break;
    case InstanceCommand::TimerRestart:
        delegate.restartCountdown();
        break;
    case InstanceCommand::TimerPause:
        delegate.pauseCountdown();
        break;
    case InstanceCommand::TimerResume:
        delegate.resumeCountdown();
        break;
    }
    return true;
}

} // namespace Presenter
