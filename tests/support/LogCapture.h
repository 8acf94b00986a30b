// Captures the lines written to the platform log while an instance lives, so
// that tests can assert exact log texts and priorities.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace VexaTest {

struct LogLine {
    int priority;
    std::string tag;
    std::string message;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // Lines whose message contains the given text.
    std::vector<LogLine> linesContaining(const std::string& text) const;
    void clear();

private:
    static void receive(int priority, const char* tag, const char* message, void* data);

    mutable std::mutex m_lock;
    std::vector<LogLine> m_lines;
};

} // namespace VexaTest
