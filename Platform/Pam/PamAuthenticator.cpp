#include "Platform/Pam/PamAuthenticator.hpp"

#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/MainLoop.hpp"

namespace tolva {

namespace {

using Kind = Authenticator::Result::Kind;

std::optional<std::string> accountName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name) {
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

struct Conversation {
    SecretText* password;
    std::stop_token stop;
    bool answered = false;
    std::optional<std::string> message;  // PAM's last error message
};

// A reply string as PAM frees it (malloc); overwritten by PAM before it is released.
char* replyCopy(const SecretText& password) {
    auto* copy = static_cast<char*>(std::malloc(password.size() + 1));
    if (copy) std::memcpy(copy, password.c_str(), password.size() + 1);
    return copy;
}

void dropReplies(pam_response* replies, int count) {
    for (int i = 0; i < count; ++i) {
        if (replies[i].resp) {
            explicit_bzero(replies[i].resp, std::strlen(replies[i].resp));
            std::free(replies[i].resp);
        }
    }
    std::free(replies);
}

int converse(int count, const pam_message** messages, pam_response** out, void* data) {
    auto& conversation = *static_cast<Conversation*>(data);
    if (count <= 0) return PAM_CONV_ERR;
    if (!out) {
        // Some modules pass no reply for messages that need none; a prompt cannot be answered.
        for (int i = 0; i < count; ++i) {
            const pam_message& message = *messages[i];
            if (message.msg_style == PAM_ERROR_MSG && message.msg && *message.msg) {
                conversation.message = message.msg;
            } else if (message.msg_style == PAM_PROMPT_ECHO_OFF ||
                       message.msg_style == PAM_PROMPT_ECHO_ON) {
                return PAM_CONV_ERR;
            }
        }
        return PAM_SUCCESS;
    }
    *out = nullptr;
    auto* replies = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message& message = *messages[i];
        const char* text = message.msg ? message.msg : "";
        switch (message.msg_style) {
            case PAM_PROMPT_ECHO_OFF:
                if (conversation.stop.stop_requested()) {
                    dropReplies(replies, count);
                    return PAM_CONV_ERR;
                }
                if (!conversation.answered) {
                    replies[i].resp = replyCopy(*conversation.password);
                    if (!replies[i].resp) {
                        dropReplies(replies, count);
                        return PAM_BUF_ERR;
                    }
                    conversation.answered = true;
                    break;
                }
                [[fallthrough]];  // a second password prompt needs the user
            case PAM_PROMPT_ECHO_ON:
                dropReplies(replies, count);
                return PAM_CONV_ERR;
            case PAM_ERROR_MSG:
                if (*text) conversation.message = text;
                break;
            default:  // information for the user; the overlay has nowhere to show it
                break;
        }
    }
    *out = replies;
    return PAM_SUCCESS;
}

struct HandleCloser {
    int* status;
    void operator()(pam_handle_t* handle) const { pam_end(handle, *status); }
};

}  // namespace

PamAuthenticator::PamAuthenticator(std::string service, Executor executor)
    : service_(std::move(service)),
      executor_(executor ? std::move(executor) : Executor(MainLoop::invoke)),
      running_(std::nostopstate) {}

PamAuthenticator::~PamAuthenticator() { cancel(); }

void PamAuthenticator::authenticate(SecretText password, std::function<void(Result)> done) {
    std::jthread worker([service = service_, executor = executor_, done = std::move(done),
                         password = std::move(password)](std::stop_token stop) mutable {
        Result result = check(service, password, stop);
        executor([done = std::move(done), result = std::move(result), stop]() mutable {
            // A cancel made on the main loop while the answer was on its way still wins.
            if (stop.stop_requested()) result = Result{Kind::cancelled, std::nullopt};
            done(result);
        });
    });
    running_ = worker.get_stop_source();
    // The worker owns all it touches; nothing waits for it, so PAM's pause never holds up the
    // main loop, not even when the authenticator goes away during an attempt.
    worker.detach();
}

void PamAuthenticator::cancel() {
    if (running_.stop_possible()) running_.request_stop();
}

Authenticator::Result PamAuthenticator::check(const std::string& service, SecretText& password,
                                              std::stop_token stop) {
    struct Wiper {
        SecretText& password;
        ~Wiper() { password.wipe(); }
    } wiper{password};

    const auto user = accountName();
    if (!user) return {Kind::unavailable, std::nullopt};

    Conversation conversation{&password, stop, false, std::nullopt};
    const pam_conv conv{converse, &conversation};
    int status = PAM_SUCCESS;
    pam_handle_t* raw = nullptr;
    // Linux-PAM itself reads the "other" configuration for a service without one of its own;
    // the second start is for a PAM that refuses the name instead.
    int started = pam_start(service.c_str(), user->c_str(), &conv, &raw);
    if (started != PAM_SUCCESS && service != fallbackService) {
        if (raw) pam_end(raw, started);
        raw = nullptr;
        started = pam_start(fallbackService, user->c_str(), &conv, &raw);
    }
    if (started != PAM_SUCCESS) {
        if (raw) pam_end(raw, started);
        return {Kind::unavailable, std::string(pam_strerror(nullptr, started))};
    }
    std::unique_ptr<pam_handle_t, HandleCloser> handle(raw, HandleCloser{&status});

    status = pam_authenticate(handle.get(), 0);
    password.wipe();
    if (status == PAM_SUCCESS && !stop.stop_requested()) status = pam_acct_mgmt(handle.get(), 0);

    if (stop.stop_requested()) return {Kind::cancelled, std::nullopt};
    if (status == PAM_SUCCESS) return {Kind::success, std::nullopt};
    if (conversation.message) return {Kind::failed, conversation.message};
    return {Kind::failed, std::string(pam_strerror(handle.get(), status))};
}

}  // namespace tolva
