/*
 * Formats console messages for the platform log through one print overload, which joins prefix,
 * group indentation and text and maps the level to a log priority. Group calls change the label
 * stack whose size sets that indentation. Timers are start times in microseconds keyed by label
 * text; starting a running one or reading an absent one logs an error directly, without prefix or
 * indentation.
 */
#include "binding/Console.h"

#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"

#include <cstdio>

namespace Quendril {

namespace {

// Null becomes empty text, so a null label and an empty one name the same timer.
std::string consoleText(String* text)
{
    return text ? text->toUTF8String() : std::string();
}

} // namespace

void Console::print(Level level, const char* prefix, String* text)
{
    print(level, prefix, consoleText(text));
}

void Console::print(Level level, const char* prefix, const std::string& text)
{
    std::string line = prefix;
    line += ": ";
    // The outermost group adds no indent: with three labels open the loop runs twice and adds four
    // spaces.
    for (size_t depth = 1; depth < m_groups.size(); ++depth)
        line += "  ";
    line += text;
    int priority = LogPriorityInfo;
    if (level == Level::Warning)
        priority = LogPriorityWarn;
    else if (level == Level::Error)
        priority = LogPriorityError;
    logWithLocation(priority, "Console", "print", __LINE__, "%s", line.c_str());
}

void Console::assertion(bool condition, String* message)
{
    if (condition)
        return;
    print(Level::Error, "Assertion failed", message ? consoleText(message) : std::string("console.assert"));
}

void Console::group(String* label)
{
    m_groups.push_back(consoleText(label));
    print(Level::Log, "console.group", m_groups.back());
}

void Console::groupEnd()
{
    // Popping an empty vector is undefined, so an unmatched call does nothing.
    if (!m_groups.empty())
        m_groups.pop_back();
}

std::string Console::elapsedText(const std::string& label, uint64_t start) const
{
    char elapsed[64];
    // A start of 1000000 and a current time of 1002500 give 2500 / 1000.0, printed as 2.500000.
    snprintf(elapsed, sizeof(elapsed), "%f", static_cast<double>(currentTimeInMicroseconds() - start) / 1000.0);
    return label + ": " + elapsed + "ms";
}

void Console::time(String* label)
{
    std::string key = consoleText(label);
    if (m_timers.count(key)) {
        logWithLocation(LogPriorityError, "Console", "time", __LINE__, "Timer %s has already been started", key.c_str());
        return;
    }
    m_timers[key] = currentTimeInMicroseconds();
}

void Console::timeLog(String* label, String* data)
{
    std::string key = consoleText(label);
    auto found = m_timers.find(key);
    if (found == m_timers.end()) {
        logWithLocation(LogPriorityError, "Console", "timeLog", __LINE__, "Timer '%s' does not exist", key.c_str());
        return;
    }
    std::string text = elapsedText(key, found->second);
    if (data)
        text += " " + consoleText(data);
    print(Level::Log, "console.timeLog", text);
}

void Console::timeEnd(String* label)
{
    std::string key = consoleText(label);
    auto found = m_timers.find(key);
    if (found == m_timers.end()) {
        logWithLocation(LogPriorityError, "Console", "timeEnd", __LINE__, "Timer '%s' does not exist", key.c_str());
        return;
    }
    print(Level::Info, "console.timeEnd", elapsedText(key, found->second));
    // Erased last, since the line above still reads the entry; the label can then be started
    // again.
    m_timers.erase(found);
}

} // namespace Quendril
