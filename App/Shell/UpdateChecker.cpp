/*
 * Runs one release check from the request to its final state. check() validates the repository and
 * address on the owner's thread, enters Checking and starts a detached worker, where fetch()
 * blocks for the answer and decide() and evaluate() turn it into a State. The executor carries
 * that State back to the owner's thread, where Shared::set() stores it and then calls the
 * observer. The worker holds Shared only weakly and shares the cancel flag, so the checker may be
 * destroyed while a request is still running.
 */
#include "App/Shell/UpdateChecker.hpp"

#include <curl/curl.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "BuildInfo.hpp"
#include "Platform/CurlHandles.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Regex.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

// N_ only marks the text for translation; the lookup happens at each use, through _().
constexpr const char* notConfigured = N_("Update source is not configured.");
constexpr const char* unexpected = N_("Unexpected response.");

// Parses an absolute URL of a scheme curl supports; none when it is not one.
curl::URL parseURL(std::string_view text) {
    // curl gets a C string, which ends at the first NUL, so it would judge only the part before
    // it.
    if (text.find('\0') != std::string_view::npos) return nullptr;
    curl::URL url = curl::makeURL();
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK)
        return nullptr;
    return url;
}

// curl reports an absent part through an error code, so success alone means that the part is
// there.
bool hasPart(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    const bool present = curl_url_get(url, part, &raw, 0) == CURLUE_OK;
    curl::String text(raw);
    return present;
}

// Changes A to Z only, whatever the locale, and leaves the bytes of UTF-8 sequences alone.
std::string lowercasedASCII(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// What came back from one request.
struct Response {
    CURLcode code = CURLE_OK;
    // Stays 0 when no HTTP answer arrived.
    long status = 0;
    std::string body;
    bool oversized = false;  // reading stopped at the size limit
    std::string error;       // curl's description of a transport failure
};

// What the two curl callbacks share with fetch(). The pointers refer to fetch()'s own objects,
// which outlive the blocking transfer.
struct Transfer {
    std::string* body;
    bool* oversized;
    const std::atomic<bool>* cancelled;
};

// curl calls this once per block of the body. With 999,000 bytes held, a block of 2,000 would make
// 1,001,000 and is refused, while one of 1,000 just reaches the limit and is kept.
size_t receive(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Past the limit the body is refused anyway; stop reading instead of holding it.
    if (transfer->body->size() + length > UpdateChecker::bodyLimit) {
        *transfer->oversized = true;
        // Taking fewer bytes than offered makes curl end the transfer with CURLE_WRITE_ERROR,
        // which decide() tells from other write errors by the flag.
        return 0;
    }
    transfer->body->append(data, length);
    return length;
}

// A result other than 0 aborts the transfer. curl also calls this while no data moves, so a
// stalled request notices the cancel flag too.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

// Blocks the calling thread until the transfer ends, fails, times out or is cancelled. Failures
// are reported in the Response.
Response fetch(const std::string& url, std::chrono::milliseconds timeout,
               const std::atomic<bool>& cancelled) {
    Response response;
    curl::Easy handle = curl::makeEasy();
    if (!handle) {
        response.code = CURLE_FAILED_INIT;
        return response;
    }
    curl::List headers;
    curl::append(headers, "Accept: application/vnd.github+json");
    curl::append(headers, "User-Agent: Tolva-md-UpdateCheck");

    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer{&response.body, &response.oversized, &cancelled};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // Limits the whole transfer, including connecting and any redirects.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // The request runs on a worker thread, where curl must not use signals for its time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed below, so their schemes are limited as well as that of the first
    // address.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // curl calls the progress function only with this switched off; without it the cancel flag
    // would go unread.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

    response.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    // The buffer holds the more specific text, but curl may leave it empty; the general text for
    // the code then stands in.
    response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(response.code);
    // Failed::message is a single line, so everything from the first line break on is dropped.
    if (const auto end = response.error.find_first_of("\r\n"); end != std::string::npos)
        response.error.resize(end);
    return response;
}

// A transfer stopped at the size limit still has a status, so it is judged by that: an oversized
// 404 page reads as no releases, an oversized 200 as an unexpected response.
UpdateChecker::State decide(const Response& response, std::string_view current) {
    const bool stoppedAtLimit = response.code == CURLE_WRITE_ERROR && response.oversized;
    if (response.code != CURLE_OK && !stoppedAtLimit) return UpdateChecker::Failed{response.error};
    if (response.status == 200) {
        if (response.oversized) return UpdateChecker::Failed{_(unexpected)};
        return UpdateChecker::evaluate(response.body, current);
    }
    if (response.status == 404) return UpdateChecker::Failed{_("No releases published yet.")};
    return UpdateChecker::Failed{
        compose(_("GitHub answered %1. Try again later."), {std::to_string(response.status)})};
}

// A JSON text field that must be there.
std::optional<std::string> requiredText(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A JSON flag that may be absent or null (false); any other type makes the release unreadable.
std::optional<bool> optionalFlag(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    // This false is a value inside the optional; an empty optional means a wrong type.
    if (found == object.end() || found->is_null()) return false;
    if (!found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

struct Asset {
    std::string name;
    std::string link;
};

struct Release {
    std::string tag;
    std::string page;
    bool draft = false;
    bool prerelease = false;
    std::vector<Asset> assets;
};

// Strict on the fields it reads: one asset without a text name or link makes the whole release
// unreadable. Other fields are ignored.
std::optional<Release> decodeRelease(std::string_view body) {
    // The last argument turns exceptions off; malformed JSON then gives a discarded value.
    const nlohmann::json json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    Release release;
    auto tag = requiredText(json, "tag_name");
    auto page = requiredText(json, "html_url");
    auto draft = optionalFlag(json, "draft");
    auto prerelease = optionalFlag(json, "prerelease");
    if (!tag || !page || !draft || !prerelease) return std::nullopt;
    release.tag = std::move(*tag);
    release.page = std::move(*page);
    release.draft = *draft;
    release.prerelease = *prerelease;
    if (auto assets = json.find("assets"); assets != json.end() && !assets->is_null()) {
        if (!assets->is_array()) return std::nullopt;
        for (const auto& entry : *assets) {
            if (!entry.is_object()) return std::nullopt;
            auto name = requiredText(entry, "name");
            auto link = requiredText(entry, "browser_download_url");
            if (!name || !link) return std::nullopt;
            release.assets.push_back({std::move(*name), std::move(*link)});
        }
    }
    return release;
}

// A decimal integer as the version comparison reads it: an optional sign and digits.
std::int64_t versionNumber(std::string_view piece) {
    // from_chars accepts a minus sign but no plus sign, so the plus is removed here. "+-5" would
    // then read as -5, hence the check for a second sign.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (!piece.empty() && piece.front() == '-') return 0;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A piece counts only when it is a number to its end: "12b" gives 0, not 12, and so does a
    // number too large for 64 bits.
    if (error != std::errc() || end != piece.data() + piece.size()) return 0;
    return value;
}

// Empty pieces are skipped rather than read as 0, so "1..2" gives 1 and 2.
std::vector<std::int64_t> versionNumbers(std::string_view text) {
    std::vector<std::int64_t> numbers;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        if (!piece.empty()) numbers.push_back(versionNumber(piece));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return numbers;
}

}  // namespace

// Owned by the checker alone; a job that arrives later finds its weak reference expired.
struct UpdateChecker::Shared {
    Executor executor;
    Service service;
    State state = Idle{};
    std::function<void()> observer;
    // Set when the checker goes away, so that a request still running stops early.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

    // The state is stored first, so an observer that calls state() sees the new one.
    void set(State next) {
        state = std::move(next);
        if (observer) observer();
    }
};

UpdateChecker::UpdateChecker(Executor executor)
    : UpdateChecker(std::move(executor),
                    Service{repo(), "https://" + std::string(apiHost), std::chrono::seconds(15)}) {}

UpdateChecker::UpdateChecker(Executor executor, Service service)
    : shared_(std::make_shared<Shared>()) {
    shared_->executor = std::move(executor);
    shared_->service = std::move(service);
}

// Raises the flag without waiting for the worker, so closing never blocks on the network.
UpdateChecker::~UpdateChecker() { shared_->cancelled->store(true); }

const UpdateChecker::State& UpdateChecker::state() const { return shared_->state; }

void UpdateChecker::onChange(std::function<void()> observer) {
    shared_->observer = std::move(observer);
}

void UpdateChecker::check() {
    // One check at a time: the guard and the change to checking happen together on this thread.
    if (std::holds_alternative<Checking>(shared_->state)) return;

    static const Regex repoPattern(u"^[A-Za-z0-9-]{1,39}/[A-Za-z0-9._-]{1,100}$");
    const Service& service = shared_->service;
    // The pattern allows exactly one slash and no "?" or "#", so the name cannot change the shape
    // of the path built below.
    if (!repoPattern.isFound(unicode::fromUTF8(service.repo))) {
        shared_->set(Failed{_(notConfigured)});
        return;
    }
    const std::string url = service.apiBase + "/repos/" + service.repo + "/releases/latest";
    if (!parseURL(url)) {
        shared_->set(Failed{_(notConfigured)});
        return;
    }
    // Must come before the thread starts, so that a quick result cannot be overwritten by
    // Checking.
    shared_->set(Checking{});

    std::weak_ptr<Shared> owner = shared_;
    // Everything the worker needs is copied in, because the checker may be gone before it
    // finishes.
    auto work = [owner, url, timeout = service.timeout, executor = shared_->executor,
                 cancelled = shared_->cancelled] {
        State result = decide(fetch(url, timeout, *cancelled), current());
        // The weak reference is locked inside the job, on the owner's thread, so the worker itself
        // never touches the state.
        executor([owner, result = std::move(result)] {
            if (auto shared = owner.lock()) shared->set(result);
        });
    };
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error& error) {
        // Without this the state would stay Checking and the guard above would turn away every
        // later check.
        shared_->set(Failed{error.code().message()});
    }
}

const std::string& UpdateChecker::current() {
    static const std::string value = *build::version ? build::version : "0";
    return value;
}

const std::string& UpdateChecker::build() {
    static const std::string value = *build::buildNumber ? build::buildNumber : "0";
    return value;
}

const std::string& UpdateChecker::repo() {
    static const std::string value = build::releasesRepo;
    return value;
}

// With "1.9" running, the tag "v1.10.0" becomes "1.10.0" and is available, since 10 is above 9.
// The tag and page must be acceptable even when the result is UpToDate.
UpdateChecker::State UpdateChecker::evaluate(std::string_view body, std::string_view current) {
    const std::optional<Release> release = decodeRelease(body);
    if (!release) return Failed{_(unexpected)};

    std::string_view tag = release->tag;
    if (!tag.empty() && tag.front() == 'v') tag.remove_prefix(1);
    // The whole tag must be the version: "$" alone would also admit a final line break.
    static const Regex tagPattern(u"^\\d{1,6}(\\.\\d{1,6}){0,3}$");
    if (!tagPattern.matchesWhole(unicode::fromUTF8(tag))) return Failed{_(unexpected)};

    std::optional<std::string> page = safeGitHubURL(release->page);
    if (!page) return Failed{_(unexpected)};

    if (release->draft || release->prerelease || compare(tag, current) != Order::descending) {
        return UpToDate{std::string(current)};
    }

    // Only the first disk image counts; an unacceptable link on it means no download link.
    std::optional<std::string> download;
    for (const Asset& asset : release->assets) {
        const std::string name = lowercasedASCII(asset.name);
        // The length test comes first because the subtraction would wrap for names under four
        // characters.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".dmg") == 0) {
            download = safeGitHubURL(asset.link);
            break;
        }
    }
    return Available{std::string(tag), std::move(*page), std::move(download)};
}

std::optional<std::string> UpdateChecker::safeGitHubURL(std::string_view text) {
    // The scheme is judged as written: curl's parser would lower-case it.
    if (!text.starts_with("https://")) return std::nullopt;
    // An empty authority means no host, whatever curl makes of the slashes that follow.
    if (text.size() == 8 || text.find_first_of("/?#", 8) == 8) return std::nullopt;
    auto url = parseURL(text);
    if (!url) return std::nullopt;
    char* rawHost = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK) return std::nullopt;
    curl::String host(rawHost);
    // The whole host must match, in any letter case; a subdomain or a longer name that merely
    // begins with it fails.
    if (!host || lowercasedASCII(host.get()) != webHost) return std::nullopt;
    if (hasPart(url.get(), CURLUPART_USER) || hasPart(url.get(), CURLUPART_PASSWORD))
        return std::nullopt;
    return std::string(text);
}

// Missing numbers count as 0, so "1.2" and "1.2.0" are the same. The first difference decides:
// "1.10" is above "1.9".
UpdateChecker::Order UpdateChecker::compare(std::string_view a, std::string_view b) {
    const std::vector<std::int64_t> left = versionNumbers(a);
    const std::vector<std::int64_t> right = versionNumbers(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::int64_t x = i < left.size() ? left[i] : 0;
        const std::int64_t y = i < right.size() ? right[i] : 0;
        if (x != y) return x < y ? Order::ascending : Order::descending;
    }
    return Order::same;
}

}  // namespace tolva
