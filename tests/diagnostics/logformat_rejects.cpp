// Each case must fail to compile, naming the reason in LogFormatError.
#include "diagnostics/Log.h"

void rejected()
{
#if REJECT == 1
    Presenter::logWrite("%d", QStringLiteral("text"));
#elif REJECT == 2
    Presenter::logWrite("当前配置文件：%@", 5);
#elif REJECT == 3
    Presenter::logWrite("%s", QStringLiteral("text"));
#elif REJECT == 4
    Presenter::logWrite("%d %d", 1);
#elif REJECT == 5
    Presenter::logWrite("%d", 1, 2);
#elif REJECT == 6
    Presenter::logWrite("%f", 1);
#elif REJECT == 7
    Presenter::logWrite("trailing %", 1);
#endif
}
