#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tolva {

// Asks the release service for the latest published release of the application's repository
// and tells whether it is newer than the running version. Runs only when asked; downloads
// nothing but the release description. Every outcome ends in one `State`.
//
// Used on one thread (the GUI's main thread): check() and the state belong to it. The request
// runs on a worker thread; its outcome comes back through the `Executor` given at
// construction, which must run the job it is handed on the owner's thread (the GUI posts it
// to its main loop). The executor may be called from any thread, also after the checker is
// gone; the job then does nothing.
class UpdateChecker {
  public:
    struct UpToDate {
        std::string version;  // the running version
        bool operator==(const UpToDate&) const = default;
    };
    struct Available {
        std::string version;                  // the release's version, without a leading "v"
        std::string page;                     // the release page
        std::optional<std::string> download;  // the disk image, when there is an acceptable link
        bool operator==(const Available&) const = default;
    };
    struct Failed {
        std::string message;  // one line for the user
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    using State = std::variant<UpToDate, Available, Failed, Idle, Checking>;

    enum class Order { ascending, same, descending };

    using Executor = std::function<void(std::function<void()> job)>;

    // Where the release description is asked for. The defaults are the real service; tests
    // point `apiBase` at a server of their own and shorten the time-out.
    struct Service {
        std::string repo;     // owner/name
        std::string apiBase;  // scheme and host of the REST endpoint
        std::chrono::milliseconds timeout{15000};
    };

    static constexpr std::string_view apiHost = "api.github.com";
    static constexpr std::string_view webHost = "github.com";
    // Release descriptions longer than this are refused.
    static constexpr std::size_t bodyLimit = 1'000'000;

    explicit UpdateChecker(Executor executor);
    // For tests only: another service address, repository and time-out.
    UpdateChecker(Executor executor, Service service);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    const State& state() const;
    // Called on the owner's thread after every change of state.
    void onChange(std::function<void()> observer);

    // Starts one check unless one is running; returns at once. Fails at once, without a
    // request, when the repository is not of the owner/name form.
    void check();

    // The running version, the build number and the release repository of this build.
    static const std::string& current();
    static const std::string& build();
    static const std::string& repo();

    // The state that a release description `body` means for the running version `current`.
    static State evaluate(std::string_view body, std::string_view current);
    // `text` when it is an https address on the web host without user information.
    static std::optional<std::string> safeGitHubURL(std::string_view text);
    // Compares two dotted version texts number by number.
    static Order compare(std::string_view a, std::string_view b);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tolva
