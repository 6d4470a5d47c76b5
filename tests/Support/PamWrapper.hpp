#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Runs a test program under pam_wrapper, with PAM services of its own and pam_matrix's
// password files, so that authentication is tested without root and without touching a real
// account. The program calls reexecUnderPamWrapper() first thing in main(); the first run
// writes the configuration and starts the program again with the wrapper preloaded.
//
// Services (all pam_matrix, for the account of getuid()):
//   tolva-md       password "right" (also "wrong" fails, with pam_matrix's message)
//   other          password "spare"; the configuration of any service without its own
//   tolva-md-echo  asks for the password with visible input
namespace tolva::testing {

inline constexpr const char* pamRightPassword = "right";
inline constexpr const char* pamSparePassword = "spare";

inline std::string pamTestUser() {
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? entry->pw_name : "";
}

inline void reexecUnderPamWrapper(char** argv) {
    if (const char* active = std::getenv("PAM_WRAPPER"); active && std::string(active) == "1") {
        return;
    }
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tolva-pam-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    const fs::path root = pattern;
    fs::create_directories(root / "services");
    const std::string user = pamTestUser();
    auto write = [](const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::trunc) << text;
    };
    // pam_matrix's account step admits a user only for the service named in the file.
    write(root / "main.db", user + ":" + pamRightPassword + ":tolva-md\n" + user + ":" +
                                pamRightPassword + ":tolva-md-echo\n");
    write(root / "spare.db", user + ":" + pamSparePassword + ":tolva-md-absent\n");
    auto service = [&](const char* db, const char* options) {
        std::string text;
        for (const char* kind : {"auth", "account"}) {
            text += std::string(kind) + " required " + TOLVA_PAM_MATRIX_MODULE +
                    " passdb=" + (root / db).string() + options + "\n";
        }
        return text;
    };
    write(root / "services" / "tolva-md", service("main.db", " verbose"));
    write(root / "services" / "other", service("spare.db", " verbose"));
    write(root / "services" / "tolva-md-echo", service("main.db", " echo"));

    setenv("LD_PRELOAD", TOLVA_PAM_WRAPPER_LIBRARY, 1);
    setenv("PAM_WRAPPER", "1", 1);
    setenv("PAM_WRAPPER_SERVICE_DIR", (root / "services").c_str(), 1);
    setenv("TOLVA_PAM_TEST_DIR", root.c_str(), 1);
    // Under the sanitizers the preloaded wrapper comes before their runtime, and its deep
    // binding does not mix with them.
    // pam_wrapper 1.1.4 reads the switch under uid_wrapper's name.
    setenv("PAM_WRAPPER_DISABLE_DEEPBIND", "1", 1);
    setenv("UID_WRAPPER_DISABLE_DEEPBIND", "1", 1);
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(),
           1);
    execv("/proc/self/exe", argv);
    std::abort();
}

// Removes the configuration folder; for the end of main() in the wrapped run.
inline void removePamWrapperFolder() {
    if (const char* dir = std::getenv("TOLVA_PAM_TEST_DIR")) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

}  // namespace tolva::testing
