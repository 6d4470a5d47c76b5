#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "Platform/Authenticator.hpp"

namespace tolva {

// Checks the password of the account that runs the program (the user of getuid(), whatever
// the environment says) with PAM: the service "tolva-md", or "other" where that service is
// not installed; authentication, then the account check. PAM may pause for seconds after a
// wrong password, so each attempt runs on a worker thread and its answer is posted back.
//
// The conversation answers exactly one hidden-input prompt, with the password. A prompt with
// visible input, or a second prompt (a demand for a new password), ends the attempt; PAM's
// last error message, or that prompt, becomes the failure's text. Passwords live only in
// SecretText buffers and in PAM's own reply, which PAM overwrites when it frees it.
class PamAuthenticator : public Authenticator {
  public:
    // Runs `job` on the thread that owns the authenticator; may be called from any thread.
    using Executor = std::function<void(std::function<void()> job)>;

    static constexpr const char* defaultService = "tolva-md";
    static constexpr const char* fallbackService = "other";

    // Answers go through `executor`; the default posts them to the main loop.
    explicit PamAuthenticator(std::string service = defaultService, Executor executor = {});
    ~PamAuthenticator() override;
    PamAuthenticator(const PamAuthenticator&) = delete;
    PamAuthenticator& operator=(const PamAuthenticator&) = delete;

    void authenticate(SecretText password, std::function<void(Result)> done) override;
    void cancel() override;

    // One attempt on the calling thread (the worker's body). `password` is wiped before this
    // returns; a stop requested at any point makes the answer `cancelled`.
    static Result check(const std::string& service, SecretText& password, std::stop_token stop);

  private:
    std::string service_;
    Executor executor_;
    std::stop_source running_;
};

}  // namespace tolva
