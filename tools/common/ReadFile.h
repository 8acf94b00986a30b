// Reads a whole file into a string (bytes as they are); false when it cannot
// be opened or read. A directory is refused: opening one succeeds, reading it
// fails, and it must not pass for an empty file.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <utility>
#include <unistd.h>

namespace KestroneTools {

inline bool readFile(const std::string& path, std::string& contents)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(descriptor);
            return false;
        }
        if (!count)
            break;
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(descriptor);
    contents = std::move(text);
    return true;
}

} // namespace KestroneTools
