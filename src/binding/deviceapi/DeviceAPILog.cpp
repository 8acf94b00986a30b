/*
 * Formats one log line in two passes, the first to measure the text and the second to write it,
 * then hands it to the platform logger.
 */
#include "binding/deviceapi/DeviceAPILog.h"

#include "platform/stubs/engine/plume_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace DeviceAPI {

void deviceAPILog(int priority, const char* file, const char* function, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it works on a copy and args stays fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return;
    }
    // One extra byte for the terminator: a 5-character text needs 6, and the resize below drops
    // the sixth.
    std::string message(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(&message[0], message.size(), format, args);
    va_end(args);
    message.resize(static_cast<size_t>(length));
    plume_print(priority, kDeviceAPILogTag, "%s: %s(%d) > %s", file, function, line, message.c_str());
}

} // namespace DeviceAPI
