#include "platform/logging/Logging.h"

#include "platform/stubs/engine/plume_print.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quendril {

namespace {

// The warnings seen on the current page, by source location and text, with
// how often each came again. Workers log too, hence the lock.
struct PageWarnings {
    std::mutex lock;
    bool active = false;
    std::unordered_map<std::string, unsigned> repeats;
    std::vector<std::string> order; // first-seen order of the keys, for the summary
    // The warning last counted or recorded: a page that repeats one warning
    // in a loop finds it again by a pointer, a line and a text compare
    // instead of building and hashing its key. Values of the map stay where
    // they are until the map is cleared.
    const char* lastFile = nullptr;
    int lastLine = 0;
    std::string lastMessage;
    unsigned* lastCount = nullptr;
};

// A page with more distinct warnings than this prints the rest unfiltered
// rather than growing the table.
constexpr size_t kMaxDistinctWarnings = 4096;

PageWarnings& pageWarnings()
{
    static PageWarnings* warnings = new PageWarnings;
    return *warnings;
}

// True when the line should print: not a warning, no page, the first of its
// kind, or a table already full.
bool firstOfItsKind(int priority, const char* file, int line, const char* message)
{
    if (priority != LogPriorityWarn)
        return true;
    PageWarnings& warnings = pageWarnings();
    std::lock_guard<std::mutex> guard(warnings.lock);
    if (!warnings.active)
        return true;
    if (warnings.lastCount && file == warnings.lastFile && line == warnings.lastLine
        && warnings.lastMessage == message) {
        ++*warnings.lastCount;
        return false;
    }
    std::string key = std::string(file) + ':' + std::to_string(line) + '\n' + message;
    auto found = warnings.repeats.find(key);
    bool first = found == warnings.repeats.end();
    if (first) {
        if (warnings.repeats.size() >= kMaxDistinctWarnings)
            return true;
        found = warnings.repeats.emplace(key, 0).first;
        warnings.order.push_back(std::move(key));
    } else {
        ++found->second;
    }
    warnings.lastFile = file;
    warnings.lastLine = line;
    warnings.lastMessage = message;
    warnings.lastCount = &found->second;
    return first;
}

// Prints one line naming every warning that came again, with its count, and
// empties the table.
void summarizePage(PageWarnings& warnings)
{
    std::string summary;
    for (const std::string& key : warnings.order) {
        unsigned count = warnings.repeats[key];
        if (!count)
            continue;
        if (!summary.empty())
            summary += "; ";
        summary += '"';
        summary.append(key, key.find('\n') + 1, std::string::npos);
        summary += "\" ";
        summary += std::to_string(count);
        summary += count == 1 ? " more time" : " more times";
    }
    warnings.repeats.clear();
    warnings.order.clear();
    warnings.lastCount = nullptr;
    if (!summary.empty())
        plume_print(LogPriorityWarn, kLogTag, "Repeated warnings of the page: %s", summary.c_str());
}

} // namespace

void startLogPage()
{
    PageWarnings& warnings = pageWarnings();
    std::lock_guard<std::mutex> guard(warnings.lock);
    summarizePage(warnings);
    warnings.active = true;
}

void endLogPage()
{
    PageWarnings& warnings = pageWarnings();
    std::lock_guard<std::mutex> guard(warnings.lock);
    summarizePage(warnings);
    warnings.active = false;
}

void logWithLocation(int priority, const char* file, const char* function, int line,
    const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof(message)) {
        if (firstOfItsKind(priority, file, line, message))
            plume_print(priority, kLogTag, "%s: %s(%d) > " QUENDRIL_VERSION_STRING ": %s", file,
                function, line, message);
        return;
    }
    std::string longMessage(static_cast<size_t>(length) + 1, '\0');
    va_start(args, format);
    vsnprintf(&longMessage[0], longMessage.size(), format, args);
    va_end(args);
    longMessage.resize(static_cast<size_t>(length));
    if (firstOfItsKind(priority, file, line, longMessage.c_str()))
        plume_print(priority, kLogTag, "%s: %s(%d) > " QUENDRIL_VERSION_STRING ": %s", file,
            function, line, longMessage.c_str());
}

} // namespace Quendril
