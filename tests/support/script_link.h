#pragma once
// An in-memory link for protocol unit tests: records what the program sends
// and answers each write from a responder that queues chunks of bytes.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/u_link.h"

class ScriptLink : public Tlink {
public:
    using Bytes = std::vector<uint8_t>;
    // Gets each write; returns the chunks to deliver (each one Read).
    std::function<std::vector<Bytes>(const Bytes&)> responder;

    uint16_t Read(uint8_t* buf, uint16_t max) override {
        std::lock_guard<std::mutex> l(mtx);
        if (chunks.empty()) return 0;
        Bytes& c = chunks.front();
        const uint16_t n = static_cast<uint16_t>(std::min<size_t>(max, c.size()));
        std::copy(c.begin(), c.begin() + n, buf);
        c.erase(c.begin(), c.begin() + n);
        if (c.empty()) chunks.pop_front();
        return n;
    }
    void Write(const uint8_t* buf, uint16_t count) override {
        Bytes b(buf, buf + count);
        std::vector<Bytes> answer;
        if (responder) answer = responder(b);
        std::lock_guard<std::mutex> l(mtx);
        chunks.clear();  // a write discards unread input
        writes.push_back(b);
        for (auto& c : answer) chunks.push_back(c);
    }
    bool WaitReadable(std::chrono::milliseconds timeout) override {
        {
            std::lock_guard<std::mutex> l(mtx);
            if (!chunks.empty()) return true;
        }
        std::this_thread::sleep_for(timeout);
        return false;
    }
    // Queues bytes without a write (stray input).
    void Inject(const Bytes& b) {
        std::lock_guard<std::mutex> l(mtx);
        chunks.push_back(b);
    }
    std::vector<Bytes> Writes() const {
        std::lock_guard<std::mutex> l(mtx);
        return writes;
    }
    size_t WriteCount() const {
        std::lock_guard<std::mutex> l(mtx);
        return writes.size();
    }
    static Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

private:
    mutable std::mutex mtx;
    std::deque<Bytes> chunks;
    std::vector<Bytes> writes;
};
