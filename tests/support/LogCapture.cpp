/*
 * Makes the object the sink of the platform log from construction to destruction: incoming lines
 * are copied into a list under a lock, and readers take the same lock and get copies.
 */
#include "support/LogCapture.h"

#include "platform/stubs/engine/plume_print.h"

namespace VexaTest {

LogCapture::LogCapture()
{
    plume_set_sink(&LogCapture::receive, this);
}

LogCapture::~LogCapture()
{
    // Unset before the members go, as receive would otherwise write through a dangling pointer.
    plume_set_sink(nullptr, nullptr);
}

void LogCapture::receive(int priority, const char* tag, const char* message, void* data)
{
    auto* self = static_cast<LogCapture*>(data);
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_lines.push_back({ priority, tag, message });
}

std::vector<LogLine> LogCapture::lines() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

std::vector<LogLine> LogCapture::linesContaining(const std::string& text) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<LogLine> result;
    for (const LogLine& line : m_lines) {
        if (line.message.find(text) != std::string::npos)
            result.push_back(line);
    }
    return result;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
}

} // namespace VexaTest
