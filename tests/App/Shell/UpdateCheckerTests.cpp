#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/UpdateChecker.hpp"
#include "tests/Support/LoopbackServer.hpp"

using tolva::UpdateChecker;
using Available = UpdateChecker::Available;
using Failed = UpdateChecker::Failed;
using UpToDate = UpdateChecker::UpToDate;
using Order = UpdateChecker::Order;
using tolva::testing::LoopbackServer;
using namespace std::chrono_literals;

namespace {

std::string describe(const UpdateChecker::State& state) {
    struct Visitor {
        std::string operator()(const UpToDate& s) const { return "upToDate(" + s.version + ")"; }
        std::string operator()(const Available& s) const {
            return "available(" + s.version + ", " + s.page + ", " + s.download.value_or("none") +
                   ")";
        }
        std::string operator()(const Failed& s) const { return "failed(" + s.message + ")"; }
        std::string operator()(const UpdateChecker::Idle&) const { return "idle"; }
        std::string operator()(const UpdateChecker::Checking&) const { return "checking"; }
    };
    return std::visit(Visitor{}, state);
}

// A release description with the given tag, page and JSON members after them.
std::string release(std::string_view tag,
                    std::string_view page = "https://github.com/o/r/releases/tag/v2.0.0",
                    std::string_view rest = "") {
    return "{\"tag_name\":\"" + std::string(tag) + "\",\"html_url\":\"" + std::string(page) + "\"" +
           std::string(rest) + "}";
}

const std::string page = "https://github.com/o/r/releases/tag/v2.0.0";
const std::string dmg = "https://github.com/o/r/releases/download/v2.0.0/Tolva.dmg";

// Jobs handed back by the checker's worker, run here on the test's thread as a main loop would.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> jobs;

    static UpdateChecker::Executor executor(const std::shared_ptr<Mailbox>& box) {
        return [box](std::function<void()> job) {
            std::lock_guard lock(box->mutex);
            box->jobs.push_back(std::move(job));
            box->posted.notify_all();
        };
    }
    bool runNext(std::chrono::milliseconds wait = 20s) {
        std::unique_lock lock(mutex);
        if (!posted.wait_for(lock, wait, [&] { return !jobs.empty(); })) return false;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        job();
        return true;
    }
};

struct Check {
    std::shared_ptr<Mailbox> box = std::make_shared<Mailbox>();
    std::unique_ptr<UpdateChecker> checker;
    std::vector<std::string> seen;

    Check(std::string base, std::string repo = "owner/name",
          std::chrono::milliseconds timeout = 5s) {
        checker = std::make_unique<UpdateChecker>(
            Mailbox::executor(box),
            UpdateChecker::Service{std::move(repo), std::move(base), timeout});
        checker->onChange([this] { seen.push_back(describe(checker->state())); });
    }
    // Starts a check and runs the worker's answer; the state afterwards.
    std::string run() {
        checker->check();
        if (std::holds_alternative<UpdateChecker::Checking>(checker->state())) {
            EXPECT_TRUE(box->runNext());
        }
        return describe(checker->state());
    }
};

struct NoProxy : ::testing::Environment {
    void SetUp() override {
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(name);
        }
    }
};
[[maybe_unused]] auto* const noProxy = ::testing::AddGlobalTestEnvironment(new NoProxy);

}  // namespace

TEST(UpdateChecker, EvaluatesReleaseDescriptions) {
    struct Case {
        const char* name;
        std::string body;
        const char* current;
        std::string expected;
    };
    const std::string dmgAssets =
        ",\"assets\":[{\"name\":\"app.zip\",\"browser_download_url\":\"https://github.com/z\"},"
        "{\"name\":\"App.DMG\",\"browser_download_url\":\"" +
        dmg +
        "\"},"
        "{\"name\":\"app-2.dmg\",\"browser_download_url\":\"https://github.com/later\"}]";
    const Case cases[] = {
        {"newer with lower-case v", release("v1.4.2"), "1.4.1",
         "available(1.4.2, " + page + ", none)"},
        {"same version", release("1.4.1"), "1.4.1", "upToDate(1.4.1)"},
        {"older", release("1.4.0"), "1.4.1", "upToDate(1.4.1)"},
        {"trailing zero is the same", release("1.4.0"), "1.4", "upToDate(1.4)"},
        {"ten after nine", release("1.10"), "1.9", "available(1.10, " + page + ", none)"},
        {"newer prerelease", release("9.0", page, ",\"prerelease\":true"), "1.0", "upToDate(1.0)"},
        {"newer draft", release("9.0", page, ",\"draft\":true"), "1.0", "upToDate(1.0)"},
        {"null flags and assets",
         release("9.0", page, ",\"draft\":null,\"prerelease\":null,\"assets\":null"), "1.0",
         "available(9.0, " + page + ", none)"},
        {"first disk image wins", release("2.0.0", page, dmgAssets), "1.0",
         "available(2.0.0, " + page + ", " + dmg + ")"},
        {"first disk image on another host",
         release("2.0.0", page,
                 ",\"assets\":[{\"name\":\"a.dmg\",\"browser_download_url\":\"https://evil.example/"
                 "a.dmg\"},"
                 "{\"name\":\"b.dmg\",\"browser_download_url\":\"" +
                     dmg + "\"}]"),
         "1.0", "available(2.0.0, " + page + ", none)"},
        {"no disk image",
         release("2.0.0", page,
                 ",\"assets\":[{\"name\":\"a.zip\",\"browser_download_url\":\"x\"}]"),
         "1.0", "available(2.0.0, " + page + ", none)"},
        {"extra fields ignored", release("2.0", page, ",\"name\":\"Two\",\"id\":5"), "1.0",
         "available(2.0, " + page + ", none)"},
        {"upper-case V", release("V1.2"), "1.0", "failed(Unexpected response.)"},
        {"five groups", release("1.2.3.4.5"), "1.0", "failed(Unexpected response.)"},
        {"suffix", release("1.2-beta"), "1.0", "failed(Unexpected response.)"},
        {"seven digits", release("1234567"), "1.0", "failed(Unexpected response.)"},
        {"two v", release("vv1.2"), "1.0", "failed(Unexpected response.)"},
        {"line break after the tag", release("2.0\\n"), "1.0", "failed(Unexpected response.)"},
        {"empty tag", release(""), "1.0", "failed(Unexpected response.)"},
        {"page on another host", release("2.0", "https://example.com/r"), "1.0",
         "failed(Unexpected response.)"},
        {"page over http", release("2.0", "http://github.com/r"), "1.0",
         "failed(Unexpected response.)"},
        {"page with a user", release("2.0", "https://me@github.com/r"), "1.0",
         "failed(Unexpected response.)"},
        {"missing tag", "{\"html_url\":\"" + page + "\"}", "1.0", "failed(Unexpected response.)"},
        {"tag of the wrong type", "{\"tag_name\":2,\"html_url\":\"" + page + "\"}", "1.0",
         "failed(Unexpected response.)"},
        {"flag of the wrong type", release("2.0", page, ",\"draft\":\"no\""), "1.0",
         "failed(Unexpected response.)"},
        {"asset without a link", release("2.0", page, ",\"assets\":[{\"name\":\"a.dmg\"}]"), "1.0",
         "failed(Unexpected response.)"},
        {"assets not a list", release("2.0", page, ",\"assets\":{}"), "1.0",
         "failed(Unexpected response.)"},
        {"not JSON", "<html>rate limited</html>", "1.0", "failed(Unexpected response.)"},
        {"a list, not an object", "[]", "1.0", "failed(Unexpected response.)"},
        {"empty body", "", "1.0", "failed(Unexpected response.)"},
        {"invalid UTF-8 in a string", release("2.0", page, ",\"name\":\"\xFF\""), "1.0",
         "failed(Unexpected response.)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(UpdateChecker::evaluate(c.body, c.current)), c.expected) << c.name;
    }
}

TEST(UpdateChecker, ComparesDottedVersions) {
    struct Case {
        const char* a;
        const char* b;
        Order expected;
    };
    const Case cases[] = {
        {"1.2", "1.2.0", Order::same},
        {"1.10", "1.9", Order::descending},
        {"1.9", "1.10", Order::ascending},
        {"1..2", ".1.2.", Order::same},
        {"1.2", "1.2.1", Order::ascending},
        {"2", "1.99.99", Order::descending},
        {"1.a", "1.0", Order::same},
        {"", "0.0", Order::same},
        {"0.1", "", Order::descending},
        {"99999999999999999999", "0", Order::same},  // overflow reads as 0
        {"1.-1", "1.0", Order::ascending},
        {"+2", "2", Order::same},
        {"1.02", "1.2", Order::same},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateChecker::compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(UpdateChecker, AcceptsOnlyHttpsLinksOnTheWebHost) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"https://github.com/o/r/releases/tag/v1", true},
        {"https://GitHub.COM/o/r", true},
        {"https://github.com:443/o/r", true},
        {"https://github.com", true},
        {"HTTPS://github.com/o/r", false},  // the scheme as written, not as parsed
        {"Https://github.com/o/r", false},
        {"http://github.com/o/r", false},
        {"https://api.github.com/o/r", false},
        {"https://github.com.evil.example/o/r", false},
        {"https://evil.example/github.com", false},
        {"https://me@github.com/o/r", false},
        {"https://me:secret@github.com/o/r", false},
        {"https://:secret@github.com/o/r", false},
        {"https://evil.example\\@github.com/o/r", false},
        {"https://github.com\\@evil.example/o/r", false},
        {"//github.com/o/r", false},
        {"github.com/o/r", false},
        {"https:github.com/o/r", false},
        {"https:///github.com/o/r", false},  // no host: the name is the path
        {"https://github.com/a b", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto result = UpdateChecker::safeGitHubURL(c.text);
        EXPECT_EQ(result.has_value(), c.accepted) << c.text;
        if (result) {
            EXPECT_EQ(*result, c.text);
        }
    }
}

TEST(UpdateChecker, BadRepositoryFailsAtOnceWithoutARequest) {
    LoopbackServer server;
    const std::string owner39(39, 'a');
    const std::string owner40(40, 'a');
    const std::string name100(100, 'n');
    const std::string name101(101, 'n');
    struct Case {
        const char* name;
        std::string repo;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no slash", "owner"},
        {"three parts", "a/b/c"},
        {"owner of 40", owner40 + "/name"},
        {"name of 101", "owner/" + name101},
        {"space", "own er/name"},
        {"dot in owner", "own.er/name"},
        {"empty name", "owner/"},
        {"line break at the end", "owner/name\n"},
        {"path escape", "owner/../x"},
    };
    for (const Case& c : cases) {
        Check check(server.base(), c.repo);
        check.checker->check();
        EXPECT_EQ(describe(check.checker->state()), "failed(Update source is not configured.)")
            << c.name;
        EXPECT_EQ(check.seen, std::vector<std::string>{"failed(Update source is not configured.)"})
            << c.name;
    }
    EXPECT_EQ(server.requests(), 0);
    // The longest names allowed do make a request.
    server.answer({404, "", 0ms});
    EXPECT_EQ(Check(server.base(), owner39 + "/" + name100).run(),
              "failed(No releases published yet.)");
    EXPECT_EQ(server.requests(), 1);
}

TEST(UpdateChecker, ChecksAgainstTheService) {
    LoopbackServer server;
    const std::string newer =
        release("v99.0.0", page,
                ",\"assets\":[{\"name\":\"Tolva.dmg\",\"browser_download_url\":\"" + dmg + "\"}]");
    const std::string same = release(UpdateChecker::current());
    auto padded = [](std::string body, std::size_t size) {
        body.resize(size, ' ');
        return body;
    };
    struct Case {
        const char* name;
        LoopbackServer::Answer answer;
        std::string expected;
    };
    const Case cases[] = {
        {"newer release", {200, newer}, "available(99.0.0, " + page + ", " + dmg + ")"},
        {"same release", {200, same}, "upToDate(" + UpdateChecker::current() + ")"},
        {"unreadable", {200, "{"}, "failed(Unexpected response.)"},
        {"forbidden",
         {403, "{\"message\":\"rate limit\"}"},
         "failed(GitHub answered 403. Try again later.)"},
        {"no releases", {404, "{\"message\":\"Not Found\"}"}, "failed(No releases published yet.)"},
        {"server error", {500, ""}, "failed(GitHub answered 500. Try again later.)"},
        {"redirect without a target", {302, ""}, "failed(GitHub answered 302. Try again later.)"},
        {"exactly the limit",
         {200, padded(newer, 1'000'000)},
         "available(99.0.0, " + page + ", " + dmg + ")"},
        {"one byte over", {200, padded(newer, 1'000'001)}, "failed(Unexpected response.)"},
        {"far over", {200, padded(newer, 6'000'000)}, "failed(Unexpected response.)"},
        {"far over on 404",
         {404, std::string(6'000'000, 'x')},
         "failed(No releases published yet.)"},
    };
    for (const Case& c : cases) {
        server.answer(c.answer);
        Check check(server.base());
        EXPECT_EQ(check.run(), c.expected) << c.name;
        EXPECT_EQ(check.seen, (std::vector<std::string>{"checking", c.expected})) << c.name;
    }

    const std::string request = server.lastRequest();
    EXPECT_EQ(request.rfind("GET /repos/owner/name/releases/latest HTTP/1.1\r\n", 0), 0u)
        << request;
    EXPECT_NE(request.find("\r\nAccept: application/vnd.github+json\r\n"), std::string::npos)
        << request;
    EXPECT_NE(request.find("\r\nUser-Agent: Tolva-md-UpdateCheck\r\n"), std::string::npos)
        << request;
    EXPECT_EQ(request.find("Cookie"), std::string::npos) << request;
}

TEST(UpdateChecker, TransportFailuresBecomeOneLine) {
    LoopbackServer server;
    server.answer({200, release("v99.0"), 3000ms});
    Check slow(server.base(), "owner/name", 300ms);
    const std::string timedOut = slow.run();
    EXPECT_EQ(timedOut.rfind("failed(", 0), 0u) << timedOut;
    EXPECT_NE(timedOut.find("timed out"), std::string::npos) << timedOut;
    EXPECT_EQ(timedOut.find('\n'), std::string::npos) << timedOut;

    std::string closedPort;
    {
        LoopbackServer gone;
        closedPort = gone.base();
    }
    const std::string refused = Check(closedPort).run();
    EXPECT_EQ(refused.rfind("failed(", 0), 0u) << refused;
    EXPECT_NE(refused, "failed()");
}

TEST(UpdateChecker, OneCheckAtATime) {
    LoopbackServer server;
    server.answer({404, "", 300ms});
    Check check(server.base());
    EXPECT_EQ(describe(check.checker->state()), "idle");
    check.checker->check();
    check.checker->check();  // still checking: returns at once
    EXPECT_EQ(describe(check.checker->state()), "checking");
    ASSERT_TRUE(check.box->runNext());
    EXPECT_EQ(describe(check.checker->state()), "failed(No releases published yet.)");
    EXPECT_FALSE(check.box->runNext(500ms));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(check.seen,
              (std::vector<std::string>{"checking", "failed(No releases published yet.)"}));

    // A new check may start from a finished one.
    server.answer({200, release("0.0.1"), 0ms});
    EXPECT_EQ(check.run(), "upToDate(" + UpdateChecker::current() + ")");
    EXPECT_EQ(server.requests(), 2);
}

TEST(UpdateChecker, AnswerAfterTheCheckerIsGoneIsDropped) {
    LoopbackServer server;
    server.answer({200, release("v99.0"), 2000ms});
    auto box = std::make_shared<Mailbox>();
    {
        UpdateChecker checker(Mailbox::executor(box), {"owner/name", server.base(), 10s});
        checker.check();
    }
    // The request is abandoned; its job still arrives and does nothing.
    ASSERT_TRUE(box->runNext(5s));
}

TEST(UpdateChecker, BuildValues) {
    EXPECT_FALSE(UpdateChecker::current().empty());
    EXPECT_FALSE(UpdateChecker::build().empty());
    // Built without a release repository, the real checker has no source to ask.
    if (UpdateChecker::repo().empty()) {
        UpdateChecker checker(
            [](std::function<void()>) { ADD_FAILURE() << "no request expected"; });
        checker.check();
        EXPECT_EQ(describe(checker.state()), "failed(Update source is not configured.)");
    }
}
