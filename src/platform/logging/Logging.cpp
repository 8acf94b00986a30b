#include "platform/logging/Logging.h"

#include "platform/stubs/engine/plume_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace Quendril {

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
        plume_print(priority, kLogTag, "%s: %s(%d) > " QUENDRIL_VERSION_STRING ": %s", file,
            function, line, message);
        return;
    }
    std::string longMessage(static_cast<size_t>(length) + 1, '\0');
    va_start(args, format);
    vsnprintf(&longMessage[0], longMessage.size(), format, args);
    va_end(args);
    longMessage.resize(static_cast<size_t>(length));
    plume_print(priority, kLogTag, "%s: %s(%d) > " QUENDRIL_VERSION_STRING ": %s", file, function,
        line, longMessage.c_str());
}

} // namespace Quendril
