// The log lines of the device plug-ins: tag "QuendrilDeviceAPI" and the
// prefix "<file>: <function>(<line>) > " (no version field).
#pragma once

namespace DeviceAPI {

constexpr const char* kDeviceAPILogTag = "QuendrilDeviceAPI";

void deviceAPILog(int priority, const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

} // namespace DeviceAPI

// FILE is the short name the lines show ("Extension", "ExtensionManager"...).
#define DEVICEAPI_LOG(priority, file, ...) ::DeviceAPI::deviceAPILog((priority), (file), __func__, __LINE__, __VA_ARGS__)
#define DEVICEAPI_LOG_IN(priority, file, function, ...) \
    ::DeviceAPI::deviceAPILog((priority), (file), (function), __LINE__, __VA_ARGS__)
