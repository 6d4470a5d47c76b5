/*
 * Tests PamAuthenticator against real PAM calls, with services and passwords supplied by a wrapper
 * environment. main restarts the program under that wrapper before any test runs. An attempt does
 * its work on a worker thread and delivers its result through the main loop, so the tests iterate
 * the loop until the answer is there. Cancelling, or destroying the authenticator, still yields an
 * answer, of the kind cancelled.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "Platform/Pam/PamAuthenticator.hpp"
#include "tests/Support/PamWrapper.hpp"

namespace tolva {
namespace {

using Kind = Authenticator::Result::Kind;
using testing::pamRightPassword;
using testing::pamSparePassword;

// Runs one attempt through the worker thread and the main loop, as the lock does.
Authenticator::Result attempt(PamAuthenticator& authenticator, const char* password,
                              bool cancelAtOnce = false) {
    std::optional<Authenticator::Result> answer;
    authenticator.authenticate(SecretText(password),
                               [&](Authenticator::Result result) { answer = std::move(result); });
    if (cancelAtOnce) authenticator.cancel();
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    // None of the tests expects noAnswer, so a missing answer shows up as a wrong kind with this
    // message.
    return answer.value_or(Authenticator::Result{Kind::noAnswer, "no answer in time"});
}

TEST(PamAuthenticatorTest, Outcomes) {
    struct Case {
        const char* name;
        const char* service;
        const char* password;
        Kind kind;
    };
    // PAM uses the service named "other" when the requested one has no configuration. The rows for
    // "tolva-md-absent" therefore succeed with the spare password and fail with the one that is
    // right for "tolva-md".
    const Case cases[] = {
        {"right password", "tolva-md", pamRightPassword, Kind::success},
        {"wrong password", "tolva-md", "wrong", Kind::failed},
        {"empty password", "tolva-md", "", Kind::failed},
        {"the other service's password is not ours", "tolva-md", pamSparePassword, Kind::failed},
        {"an uninstalled service falls back to other", "tolva-md-absent", pamSparePassword,
         Kind::success},
        {"and takes only other's password", "tolva-md-absent", pamRightPassword, Kind::failed},
        {"a visible-input prompt is not answered", "tolva-md-echo", pamRightPassword, Kind::failed},
    };
    for (const auto& c : cases) {
        PamAuthenticator authenticator(c.service);
        const auto result = attempt(authenticator, c.password);
        EXPECT_EQ(result.kind, c.kind) << c.name << ": " << result.message.value_or("");
        // A failure must bring a text that can be shown to the user, while a success must bring
        // none.
        if (c.kind == Kind::failed) {
            EXPECT_TRUE(result.message && !result.message->empty()) << c.name;
        } else {
            EXPECT_EQ(result.message, std::nullopt) << c.name;
        }
    }
}

TEST(PamAuthenticatorTest, FailureCarriesPamsMessage) {
    PamAuthenticator authenticator("tolva-md");
    const auto wrong = attempt(authenticator, "wrong");
    EXPECT_EQ(wrong.message, "Authentication failed");  // pam_matrix's own words
    // A prompt that the lock cannot answer ends in PAM's description of the outcome.
    PamAuthenticator echo("tolva-md-echo");
    EXPECT_EQ(attempt(echo, pamRightPassword).message,
              "Authentication service cannot retrieve authentication info");
}

TEST(PamAuthenticatorTest, CancelShowsNothingWhateverPamSays) {
    for (const char* password : {pamRightPassword, "wrong"}) {
        PamAuthenticator authenticator("tolva-md");
        // The right password is tried too, because a success that PAM reports after the cancel
        // must not count as one.
        const auto result = attempt(authenticator, password, true);
        EXPECT_EQ(result.kind, Kind::cancelled) << password;
        EXPECT_EQ(result.message, std::nullopt) << password;
    }
}

TEST(PamAuthenticatorTest, PasswordBufferIsWipedAfterTheAttempt) {
    for (const char* password : {pamRightPassword, "wrong-and-longer"}) {
        SecretText secret(password);
        // Kept so that the memory itself can be inspected after the attempt. The assertion below
        // makes sure that the buffer was not replaced, as this pointer would then no longer point
        // to it.
        const char* storage = secret.storage();
        // Called directly, without worker or loop, on the caller's own secret. A default
        // stop_token never asks to stop, so the attempt runs to its end.
        PamAuthenticator::check("tolva-md", secret, std::stop_token{});
        ASSERT_EQ(secret.storage(), storage);
        EXPECT_TRUE(secret.empty());
        // Looks through the whole capacity, not just the length, which is 0 by now. Remains of the
        // password beyond the length would otherwise go unnoticed.
        EXPECT_TRUE(std::all_of(storage, storage + secret.capacity(), [](char c) { return !c; }))
            << password;
    }
}

TEST(PamAuthenticatorTest, AnswerComesAfterTheAuthenticatorIsGone) {
    std::optional<Authenticator::Result> answer;
    {
        PamAuthenticator authenticator("tolva-md");
        authenticator.authenticate(SecretText(pamRightPassword),
                                   [&](Authenticator::Result result) { answer = result; });
    }
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(answer);
    // Destroying the authenticator calls the attempt off.
    EXPECT_EQ(answer->kind, Kind::cancelled);
}

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) {
    // Has to come before InitGoogleTest, which removes its own flags from argv. Restarted
    // afterwards, the program would lose options such as a test filter.
    tolva::testing::reexecUnderPamWrapper(argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    tolva::testing::removePamWrapperFolder();
    return status;
}
