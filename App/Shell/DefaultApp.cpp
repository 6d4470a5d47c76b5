#include "App/Shell/DefaultApp.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>
#include <system_error>

#include "App/Shell/Settings.hpp"
#include "Platform/GLibHandles.hpp"
#include "Platform/Localization.hpp"

namespace tolva {

namespace {

std::filesystem::path runningExecutable() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable;
}

std::filesystem::path homeFolder() {
    const char* home = g_get_home_dir();
    return home ? home : "";
}

}  // namespace

const std::vector<std::string>& DefaultApp::types() {
    // On this desktop a content type is its MIME type, so both names are always usable; the
    // second is the older alias that some applications still declare.
    static const std::vector<std::string> list{"text/markdown", "text/x-markdown"};
    return list;
}

std::optional<DefaultApp::Application> DefaultApp::current() {
    if (types().empty()) return std::nullopt;
    glib::Object<GAppInfo> info(g_app_info_get_default_for_type(types().front().c_str(), FALSE));
    if (!info) return std::nullopt;
    Application application;
    if (const char* id = g_app_info_get_id(info.get())) application.id = id;
    if (const char* name = g_app_info_get_display_name(info.get())) application.name = name;
    return application;
}

bool DefaultApp::isDefault() {
    const auto application = current();
    return application && application->id == desktopId;
}

bool DefaultApp::isInstalledCopy() { return isInstalledCopy(runningExecutable(), homeFolder()); }

bool DefaultApp::isInstalledCopy(const std::filesystem::path& executable,
                                 const std::filesystem::path& home) {
    const std::string folder = executable.lexically_normal().parent_path().string();
    if (folder == "/usr/bin" || folder == "/usr/local/bin") return true;
    if (home.empty() || !home.is_absolute()) return false;
    return folder == (home / ".local" / "bin").lexically_normal().string();
}

void DefaultApp::makeDefault() {
    const std::vector<std::string>& list = types();
    if (list.empty()) return;
    glib::Object<GDesktopAppInfo> self(g_desktop_app_info_new(std::string(desktopId).c_str()));
    if (!self) {
        throw Error(compose(_("The desktop entry %1 is not installed."), {desktopId}));
    }
    for (const std::string& type : list) {
        GError* raw = nullptr;
        if (!g_app_info_set_as_default_for_type(G_APP_INFO(self.get()), type.c_str(), &raw)) {
            glib::Error error(raw);
            throw Error(error ? error->message
                              : _("The default application could not be changed."));
        }
    }
}

void DefaultApp::claimOnFirstLaunch(Settings& settings) {
    claimOnFirstLaunch(settings, runningExecutable(), homeFolder());
}

void DefaultApp::claimOnFirstLaunch(Settings& settings, const std::filesystem::path& executable,
                                    const std::filesystem::path& home) {
    if (settings.didClaimDefaultApp()) return;
    // A copy run from a build folder or a download leaves the mark unset, so that the first
    // launch of the installed copy still claims.
    if (!isInstalledCopy(executable, home)) return;
    // Marked before trying: a claim that fails, or that the user later undoes, is not repeated.
    settings.setDidClaimDefaultApp(true);
    if (isDefault()) return;
    try {
        makeDefault();
    } catch (const Error&) {
        // The first-launch claim is silent; the settings window offers the explicit one.
    }
}

}  // namespace tolva
