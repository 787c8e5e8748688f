#pragma once

#include <QString>

namespace Presenter {

// The version text shown, logged and compared everywhere, e.g. "1.0.0.1".
QString runningVersion();

// Names the per-user cache and configuration folders.
QString applicationId();

} // namespace Presenter
