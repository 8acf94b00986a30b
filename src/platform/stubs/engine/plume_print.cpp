/*
 * Formats a printf-style message into a single line and hands it to the installed sink or, without
 * one, to standard error. The variadic entry point only packs its arguments for plume_vprint,
 * which formats before it takes the lock. That lock covers the sink, its data pointer and the
 * delivery, so the pair stays consistent during a call.
 */
#include "platform/stubs/engine/plume_print.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <strings.h>

namespace {

std::mutex sinkLock;
plume_sink currentSink;
void* currentSinkData;

const char* priorityLetter(int priority)
{
    switch (priority) {
    case PLUME_PRIORITY_INFO:
        return "I";
    case PLUME_PRIORITY_WARN:
        return "W";
    case PLUME_PRIORITY_ERROR:
        return "E";
    default:
        // Any priority below info prints as D; other values without a case print as F.
        return priority < PLUME_PRIORITY_INFO ? "D" : "F";
    }
}

// The lowest priority written to standard error, from VEXA_LOG_PRIORITY: a
// number, or one of "verbose" (everything), "debug", "info", "warn", "error",
// "fatal". Unset or unreadable, warnings and above. Read once, at the first
// line: a program that sets the variable does so before it starts the engine.
int minimumPriority()
{
    static const int minimum = [] {
        const char* text = getenv("VEXA_LOG_PRIORITY");
        if (!text || !*text)
            return static_cast<int>(PLUME_PRIORITY_WARN);
        static const struct {
            const char* name;
            int priority;
        } names[] = { { "verbose", 0 }, { "debug", 3 }, { "info", PLUME_PRIORITY_INFO },
            { "warn", PLUME_PRIORITY_WARN }, { "error", PLUME_PRIORITY_ERROR }, { "fatal", 7 } };
        for (const auto& entry : names) {
            if (!strcasecmp(text, entry.name))
                return entry.priority;
        }
        char* end = nullptr;
        long number = strtol(text, &end, 10);
        // Trailing text rejects the whole value: "5" is accepted, "5x" falls back to warnings.
        if (*end || number < 0 || number > 100)
            return static_cast<int>(PLUME_PRIORITY_WARN);
        return static_cast<int>(number);
    }();
    return minimum;
}

} // namespace

extern "C" int plume_vprint(int priority, const char* tag, const char* format, va_list args)
{
    char stackBuffer[1024];
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass reads a copy and args stays intact
    // for a second.
    va_copy(copy, args);
    int length = vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    if (length < 0)
        return length;

    std::string heapBuffer;
    const char* message = stackBuffer;
    // The length excludes the terminator: 1023 characters fit the stack buffer, 1024 need the
    // heap.
    if (static_cast<size_t>(length) >= sizeof(stackBuffer)) {
        heapBuffer.resize(static_cast<size_t>(length) + 1);
        vsnprintf(&heapBuffer[0], heapBuffer.size(), format, args);
        heapBuffer.resize(static_cast<size_t>(length));
        message = heapBuffer.c_str();
    }
    // One line per call: a trailing newline of the format is not doubled.
    size_t messageLength = static_cast<size_t>(length);
    while (messageLength && message[messageLength - 1] == '\n')
        messageLength--;
    std::string line(message, messageLength);
    if (!tag)
        tag = "";

    std::lock_guard<std::mutex> guard(sinkLock);
    if (currentSink) {
        // The sink receives every priority, as the threshold applies only to standard error. It
        // runs with sinkLock held, so it must not log or replace the sink itself.
        currentSink(priority, tag, line.c_str(), currentSinkData);
        return length;
    }
    if (priority < minimumPriority())
        return length;
    fprintf(stderr, "%s/%s: %s\n", priorityLetter(priority), tag, line.c_str());
    return length;
}

extern "C" int plume_print(int priority, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = plume_vprint(priority, tag, format, args);
    va_end(args);
    return result;
}

extern "C" void plume_set_sink(plume_sink sink, void* data)
{
    // Waits for a delivery in progress, so once this returns the previous sink is no longer
    // called. A null sink restores standard error.
    std::lock_guard<std::mutex> guard(sinkLock);
    currentSink = sink;
    currentSinkData = data;
}
