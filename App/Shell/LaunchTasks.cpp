/*
 * Runs the launch steps in a fixed order, starting the lock only if it is not yet running.
 */
#include "App/Shell/LaunchTasks.hpp"

#include "App/Editing/AppTheme.hpp"
#include "App/Shell/Settings.hpp"

namespace tolva {

void LaunchTasks::run(AppLock& lock, const LockServices& lockServices, Desktop& desktop,
                      const Settings& settings) {
    if (!lock.isStarted()) lock.start(lockServices ? lockServices() : AppLock::Services{});
    desktop.claimDefaultApp();
    desktop.setDarkAppearance(startsDark(settings));
}

bool LaunchTasks::startsDark(const Settings& settings) {
    // Light themes hold the lowest positions: with six of them, 5 is still light and 6 is dark.
    return AppTheme::resolve(settings).position() >= AppTheme::light().size();
}

}  // namespace tolva
