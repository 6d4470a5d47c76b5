#include "Shared/RemoteImages.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "Platform/CurlHandles.hpp"
#include "Shared/ImageFetchPolicy.hpp"
#include "Shared/PeerAddress.hpp"
#include "Shared/RedirectGuard.hpp"

namespace tolva {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One image's download: a chain of requests, one per redirect hop, on the same easy handle.
struct Transfer {
    const ImageFetchPolicy* policy = nullptr;
    CURLM* multi = nullptr;
    curl::Easy easy;
    curl::URL url;     // the hop under way; the easy handle reads it through CURLOPT_CURLU
    std::string host;  // that hop's host, as curl uses it
    bool attached = false;
    bool finished = false;

    Clock::time_point started;
    Clock::time_point lastActivity;
    int redirects = 0;

    // What the hop under way has seen so far.
    long status = 0;
    bool headersDone = false;
    bool refused = false;  // status or size ruled the answer out; curl was told to stop
    std::string location;  // the last Location header of the hop
    std::string body;
    std::optional<std::string> result;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() { detach(); }

    void detach() {
        if (attached) curl_multi_remove_handle(multi, easy.get());
        attached = false;
    }

    void fail() {
        detach();
        finished = true;
    }

    bool loopbackAllowed() const {
        const auto& hosts = policy->loopbackHosts;
        return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
    }
};

// The value of a header line named `name` (lower case), without surrounding blanks.
std::optional<std::string_view> headerValue(std::string_view line, std::string_view name) {
    const std::size_t colon = line.find(':');
    if (colon != name.size()) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = line[i] >= 'A' && line[i] <= 'Z' ? char(line[i] - 'A' + 'a') : line[i];
        if (c != name[i]) return std::nullopt;
    }
    std::string_view value = line.substr(colon + 1);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    return value;
}

// The end of each header block decides the answer before any body byte is taken: a redirect is
// noted and the hop ended; any status but 200, or a declared length over the limit, ends the
// transfer at once.
size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    t.lastActivity = Clock::now();
    if (t.headersDone) return length;  // trailers
    const std::string_view line(data, length);
    if (line != "\r\n" && line != "\n") {
        if (const std::optional<std::string_view> target = headerValue(line, "location"))
            t.location = *target;
        return length;
    }

    long status = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return length;  // an interim answer; the real one follows
    t.status = status;
    t.headersDone = true;
    if (isRedirectStatus(status)) return 0;  // the hop ends here; hopEnded follows it
    curl_off_t declared = -1;
    curl_easy_getinfo(t.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (status != 200 || declared > curl_off_t(RemoteImages::maxBodyBytes)) {
        t.refused = true;
        return 0;
    }
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    t.lastActivity = Clock::now();
    if (t.status != 200 || t.body.size() + length > RemoteImages::maxBodyBytes) {
        t.refused = true;
        return 0;
    }
    t.body.append(data, length);
    return length;
}

// Every socket curl opens, for every hop and every address of a name, goes through here, so a
// public-looking name that resolves (or is re-pointed) to this machine or the local network is
// never connected to.
curl_socket_t onOpenSocket(void* context, curlsocktype purpose, curl_sockaddr* address) {
    const auto& t = *static_cast<const Transfer*>(context);
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    const PeerAddress::Kind kind = PeerAddress::classify(&address->addr, address->addrlen);
    const bool allowed = kind == PeerAddress::Kind::Public ||
                         (kind == PeerAddress::Kind::Loopback && t.loopbackAllowed());
    if (!allowed) return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

milliseconds remainingTime(const Transfer& t, Clock::time_point now) {
    return t.policy->resourceTimeout - std::chrono::duration_cast<milliseconds>(now - t.started);
}

// Points the transfer at `url` (already judged by RedirectGuard) and hands it to the multi
// handle. False when the time is up or curl refuses.
bool startHop(Transfer& t, curl::URL url, Clock::time_point now) {
    const milliseconds remaining = remainingTime(t, now);
    if (remaining <= milliseconds(0)) return false;
    std::optional<std::string> host = RedirectGuard::host(url.get());
    if (!host) return false;
    t.host = std::move(*host);
    t.url = std::move(url);
    t.status = 0;
    t.headersDone = false;
    t.refused = false;
    t.location.clear();
    t.body.clear();
    t.lastActivity = now;
    CURL* easy = t.easy.get();
    curl_easy_setopt(easy, CURLOPT_CURLU, t.url.get());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(remaining.count()));
    if (curl_multi_add_handle(t.multi, easy) != CURLM_OK) return false;
    t.attached = true;
    return true;
}

bool configure(Transfer& t, curl_slist* headers, curl_slist* resolve) {
    CURL* easy = t.easy.get();
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_PRIVATE, static_cast<void*>(&t));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOPROXY, "*");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_QUICK_EXIT, 1L);  // a cancelled name look-up is not waited for
    set(CURLOPT_USERAGENT, "Tolva-md");
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_CONNECTTIMEOUT_MS, long(t.policy->requestTimeout.count()));
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    set(CURLOPT_OPENSOCKETFUNCTION, &onOpenSocket);
    set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(&t));
    if (resolve) set(CURLOPT_RESOLVE, resolve);
    return ok;
}

// A hop has ended: keep the image, follow a redirect that the guard allows, or give up.
void hopEnded(Transfer& t, CURLcode code, Clock::time_point now) {
    t.detach();
    if (isRedirectStatus(t.status)) {
        if (t.location.empty() || ++t.redirects > RemoteImages::maxRedirects) return t.fail();
        curl::URL next = RedirectGuard::resolve(t.url.get(), t.location);
        if (!RedirectGuard::allows(next.get())) return t.fail();
        if (!startHop(t, std::move(next), now)) t.fail();
        return;
    }
    if (code == CURLE_OK && t.status == 200 && !t.refused) t.result = std::move(t.body);
    t.fail();
}

// Ends every transfer that has waited too long for its next bytes; returns how long the loop
// may sleep before the next such check is due.
milliseconds expireIdle(std::vector<std::unique_ptr<Transfer>>& transfers, Clock::time_point now) {
    milliseconds wait(1000);
    for (auto& t : transfers) {
        if (t->finished) continue;
        const auto idle = std::chrono::duration_cast<milliseconds>(now - t->lastActivity);
        const milliseconds left = t->policy->requestTimeout - idle;
        if (left <= milliseconds(0)) {
            t->fail();
            continue;
        }
        wait = std::min(wait, left);
    }
    return wait;
}

}  // namespace

std::vector<std::optional<std::string>> RemoteImages::fetch(
    const std::vector<std::string>& addresses, std::stop_token stop) {
    return fetch(addresses, std::move(stop), ImageFetchPolicy{});
}

std::vector<std::optional<std::string>> RemoteImages::fetch(
    const std::vector<std::string>& addresses, std::stop_token stop,
    const ImageFetchPolicy& policy) {
    std::vector<std::optional<std::string>> results(addresses.size());
    if (addresses.empty() || stop.stop_requested()) return results;

    curl::Multi multi = curl::makeMulti();
    if (!multi) return results;
    std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });

    curl::List headers;
    if (!curl::append(headers, "Accept: image/*")) return results;
    curl::List resolve;
    for (const std::string& entry : policy.resolve)
        if (!curl::append(resolve, entry.c_str())) return results;

    const Clock::time_point started = Clock::now();
    std::vector<std::unique_ptr<Transfer>> transfers;
    transfers.reserve(addresses.size());
    for (const std::string& address : addresses) {
        auto t = std::make_unique<Transfer>();
        t->policy = &policy;
        t->multi = multi.get();
        t->started = started;
        t->easy = curl::makeEasy();
        curl::URL url = RedirectGuard::parse(address);
        const bool ok = t->easy && RedirectGuard::allows(url.get()) &&
                        configure(*t, headers.get(), resolve.get()) &&
                        startHop(*t, std::move(url), started);
        if (!ok) t->fail();
        transfers.push_back(std::move(t));
    }

    while (!stop.stop_requested()) {
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        const Clock::time_point now = Clock::now();
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            void* context = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &context);
            hopEnded(*static_cast<Transfer*>(context), message->data.result, now);
        }
        const bool anyLeft = std::any_of(transfers.begin(), transfers.end(),
                                         [](const auto& t) { return !t->finished; });
        if (!anyLeft) break;
        const milliseconds wait = expireIdle(transfers, now);
        curl_multi_poll(multi.get(), nullptr, 0, int(std::max<long>(wait.count(), 1)), nullptr);
    }

    for (std::size_t i = 0; i < transfers.size(); ++i) {
        transfers[i]->detach();
        results[i] = std::move(transfers[i]->result);
    }
    return results;
}

}  // namespace tolva
