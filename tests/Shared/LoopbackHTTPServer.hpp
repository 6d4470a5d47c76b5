#pragma once

// A small threaded HTTP/1.1 server on 127.0.0.1 (and [::1] on the same port when the machine
// has it), for tests and benchmarks of remote image loading. Every answer is fixed in advance by
// path; the server counts the requests of each path, so a test can show that an address was
// never contacted. One thread accepts, one thread serves each connection; every connection is
// closed after one answer. All waits end when the server is destroyed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tolva::testing {

class LoopbackHTTPServer {
  public:
    struct Response {
        int status = 200;
        // Extra "Name: value" lines; "{port}" in them becomes the server's port.
        std::vector<std::string> headers;
        std::string body;
        // Content-Length: the body's size by default, another number, or none at all (the body
        // then ends when the connection closes).
        bool declareLength = true;
        std::optional<std::size_t> declaredLength;
        // Bytes sent after `body`, in 64 KiB pieces of zeros, until the client hangs up.
        std::size_t streamBytes = 0;
        std::chrono::milliseconds delay{0};         // before the status line
        std::chrono::milliseconds dripInterval{0};  // then one body byte per interval
        // After the headers, wait up to this long for the client to hang up, sending nothing.
        std::chrono::milliseconds holdAfterHeaders{0};
    };

    struct Stats {
        int requests = 0;
        std::size_t bodyBytesSent = 0;
        bool clientHungUpEarly = false;  // closed while the server was still holding or sending
        std::string lastRequestHead;     // request line and headers, as received
    };

    explicit LoopbackHTTPServer(std::map<std::string, Response> routes)
        : routes_(std::move(routes)) {
        v4_ = listenOn(AF_INET, 0);
        if (v4_ < 0) return;
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(v4_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
        v6_ = listenOn(AF_INET6, port_);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackHTTPServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (acceptor_.joinable()) acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& worker : workers) worker.join();
        if (v4_ >= 0) close(v4_);
        if (v6_ >= 0) close(v6_);
    }

    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    bool running() const { return v4_ >= 0; }
    bool hasIPv6() const { return v6_ >= 0; }
    uint16_t port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }

    Stats stats(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto found = stats_.find(path);
        return found == stats_.end() ? Stats{} : found->second;
    }
    int requests(const std::string& path) const { return stats(path).requests; }
    int totalRequests() const {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [path, s] : stats_) total += s.requests;
        return total;
    }

  private:
    static int listenOn(int family, uint16_t port) {
        const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        int result = -1;
        if (family == AF_INET) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            result = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else {
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            result = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        if (result != 0 || listen(fd, 64) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    bool stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Sleeps up to `duration`; false when the server is shutting down.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, duration, [this] { return stopping_; });
    }

    void acceptLoop() {
        while (!stopping()) {
            pollfd fds[2] = {{v4_, POLLIN, 0}, {v6_, POLLIN, 0}};
            const nfds_t count = v6_ >= 0 ? 2 : 1;
            if (poll(fds, count, 20) <= 0) continue;
            for (nfds_t i = 0; i < count; ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                const int client = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                std::lock_guard lock(mutex_);
                workers_.emplace_back([this, client] {
                    serve(client);
                    close(client);
                });
            }
        }
    }

    // True when the peer has closed its side (or reset), judged without blocking.
    static bool peerClosed(int fd, int waitMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        if (p.revents & (POLLHUP | POLLERR)) return true;
        char byte;
        return recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
    }

    bool sendAll(int fd, const char* data, std::size_t size, const std::string& path) {
        while (size > 0) {
            const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= std::size_t(sent);
            std::lock_guard lock(mutex_);
            stats_[path].bodyBytesSent += std::size_t(sent);
        }
        return true;
    }

    void hungUp(const std::string& path) {
        std::lock_guard lock(mutex_);
        stats_[path].clientHungUpEarly = true;
    }

    void serve(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) {
                if (stopping()) return;
                continue;
            }
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, std::size_t(got));
        }
        const std::size_t space = request.find(' ');
        const std::size_t end = request.find(' ', space + 1);
        if (space == std::string::npos || end == std::string::npos) return;
        const std::string path = request.substr(space + 1, end - space - 1);
        Response response;
        {
            std::lock_guard lock(mutex_);
            ++stats_[path].requests;
            stats_[path].lastRequestHead = request.substr(0, request.find("\r\n\r\n") + 2);
            auto found = routes_.find(path);
            if (found != routes_.end())
                response = found->second;
            else
                response.status = 404;
        }
        if (response.delay.count() > 0 && !pause(response.delay)) return;

        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Answer\r\n";
        for (std::string line : response.headers) {
            for (std::size_t at; (at = line.find("{port}")) != std::string::npos;)
                line.replace(at, 6, std::to_string(port_));
            head += line + "\r\n";
        }
        if (response.declareLength)
            head += "Content-Length: " +
                    std::to_string(response.declaredLength.value_or(response.body.size())) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) != ssize_t(head.size())) return;

        if (response.holdAfterHeaders.count() > 0) {
            const auto until = std::chrono::steady_clock::now() + response.holdAfterHeaders;
            while (std::chrono::steady_clock::now() < until && !stopping())
                if (peerClosed(fd, 20)) return hungUp(path);
            return;
        }
        if (response.dripInterval.count() > 0) {
            for (char byte : response.body) {
                if (!sendAll(fd, &byte, 1, path)) return hungUp(path);
                if (!pause(response.dripInterval)) return;
            }
            return;
        }
        if (!sendAll(fd, response.body.data(), response.body.size(), path)) return hungUp(path);
        const std::string zeros(65536, '\0');
        for (std::size_t left = response.streamBytes; left > 0 && !stopping();) {
            const std::size_t piece = std::min(left, zeros.size());
            if (!sendAll(fd, zeros.data(), piece, path)) return hungUp(path);
            left -= piece;
        }
        // Let the client read to the end before the socket closes.
        shutdown(fd, SHUT_WR);
        peerClosed(fd, 1000);
    }

    std::map<std::string, Response> routes_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Stats> stats_;
    int v4_ = -1;
    int v6_ = -1;
    uint16_t port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

}  // namespace tolva::testing
