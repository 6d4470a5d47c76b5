/*
 * Answers HTTP requests from a background thread, so that the test's own thread can act as the
 * client. The constructor opens the socket and starts the thread, which takes connections one
 * after another: it reads a request up to its blank line, records it, waits out the set delay and
 * sends the reply. One mutex guards the answer and the request text shared with the test, while
 * atomics carry the request count and the stop signal.
 */
#pragma once

// A small HTTP server on the loopback interface for tests of the release check: one answer
// per connection, the same answer for every request until it is changed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tolva::testing {

// A one-answer-per-connection HTTP server on the loopback interface.
class LoopbackServer {
  public:
    struct Answer {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
    // back. The thread starts last, once the listener is ready to be polled.
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::abort();
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The join comes before the close, so the thread never polls a descriptor that is already
    // closed.
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void answer(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    int requests() const { return requests_; }
    std::string lastRequest() {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }

  private:
    // Waits in slices of 20 ms so that a stop is noticed even when nothing arrives; false means
    // the server is stopping.
    bool waitFor(int fd, short events) {
        pollfd entry{fd, events, 0};
        while (!stop_) {
            if (::poll(&entry, 1, 20) > 0) return true;
        }
        return false;
    }

    void serve() {
        while (waitFor(listener_, POLLIN)) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            handle(client);
            ::close(client);
        }
    }

    void handle(int client) {
        std::string request;
        char buffer[4096];
        // Only the header is awaited; a client that closes before the blank line gets no reply and
        // is not counted.
        while (request.find("\r\n\r\n") == std::string::npos && waitFor(client, POLLIN)) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) return;
            request.append(buffer, static_cast<std::size_t>(count));
        }
        ++requests_;
        Answer answer;
        {
            // Copying under the lock lets the delay and the sending run without it, so a test can
            // set the next answer meanwhile.
            std::lock_guard lock(mutex_);
            lastRequest_ = request;
            answer = answer_;
        }
        constexpr std::chrono::milliseconds step{10};
        // The delay is rounded up to whole steps: 25 ms sleeps three times, 30 ms in all.
        for (std::chrono::milliseconds waited{0}; waited < answer.delay && !stop_; waited += step)
            std::this_thread::sleep_for(step);
        const std::string reply = "HTTP/1.1 " + std::to_string(answer.status) +
                                  " Answer\r\nContent-Type: application/json\r\n"
                                  "Content-Length: " +
                                  std::to_string(answer.body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + answer.body;
        std::string_view rest = reply;
        while (!rest.empty() && waitFor(client, POLLOUT)) {
            const ssize_t sent = ::send(client, rest.data(),
                                        std::min<std::size_t>(rest.size(), 65536), MSG_NOSIGNAL);
            if (sent <= 0) return;  // the client stopped reading
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    Answer answer_;
    std::string lastRequest_;
    std::thread thread_;
};

}  // namespace tolva::testing
