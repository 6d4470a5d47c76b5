#pragma once

#include <functional>

#include "App/Shell/AppLock.hpp"

namespace tolva {

class Settings;

// The work at the end of the program's start-up, strictly in this order: start the privacy
// lock, make the one-time claim of the default-application role, and set the whole
// application's appearance from the stored theme (light for the six light themes, dark for
// the others). Nothing else runs at launch: no release check, no window.
struct LaunchTasks {
    // What the desktop side of the launch does; the program's own talks to GIO and GTK.
    struct Desktop {
        virtual ~Desktop() = default;
        virtual void claimDefaultApp() = 0;
        virtual void setDarkAppearance(bool dark) = 0;
    };
    // Makes what the lock installs; asked only while the lock has not been started, so a
    // second launch installs nothing.
    using LockServices = std::function<AppLock::Services()>;

    static void run(AppLock& lock, const LockServices& lockServices, Desktop& desktop,
                    const Settings& settings);
    // Whether the stored theme is a dark one.
    static bool startsDark(const Settings& settings);
};

}  // namespace tolva
