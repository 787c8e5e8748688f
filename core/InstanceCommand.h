#pragma once

#include <QString>

#include <optional>

namespace Presenter {

class AppDelegate;

// What a later start of the application may ask the running instance to do,
// by the verb it sends over the single-instance channel. New verbs go here
// and into dispatchInstanceCommand, nowhere else.
enum class InstanceCommand { CheckUpdate };

QString verbOf(InstanceCommand command);
std::optional<InstanceCommand> instanceCommandOf(const QString &verb);

// Carries out a command in this instance; an unknown verb is logged and
// ignored. Answers whether it was known.
bool dispatchInstanceCommand(AppDelegate &delegate, const QString &verb);

} // namespace Presenter
