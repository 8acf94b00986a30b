// The page's console: turns console calls (already joined into text by the
// console binding) into platform-log lines, and keeps the labelled timers
// and the stack of open groups. One per web view, shared by its windows.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quendril {

class String;

class Console {
public:
    void log(String* message) { print(Level::Log, "console.log", message); }
    void debug(String* message) { print(Level::Log, "console.debug", message); }
    void info(String* message) { print(Level::Info, "console.info", message); }
    void warn(String* message) { print(Level::Warning, "console.warn", message); }
    void error(String* message) { print(Level::Error, "console.error", message); }
    // Nothing when the condition holds; a null message prints "console.assert".
    void assertion(bool condition, String* message);
    // Pushes the label, then prints it (so the heading and the lines inside
    // the group share one indentation).
    void group(String* label);
    void groupEnd();
    void time(String* label);
    // Data may be null.
    void timeLog(String* label, String* data);
    void timeEnd(String* label);

    size_t groupDepth() const { return m_groups.size(); }

private:
    enum class Level { Log, Info, Warning, Error };
    void print(Level, const char* prefix, String* text);
    void print(Level, const char* prefix, const std::string& text);
    // The elapsed time of a running timer as "label: N.NNNNNNms".
    std::string elapsedText(const std::string& label, uint64_t start) const;

    std::unordered_map<std::string, uint64_t> m_timers;
    std::vector<std::string> m_groups;
};

} // namespace Quendril
