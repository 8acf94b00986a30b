// Reads a whole file into a string (bytes as they are); false when it cannot
// be opened.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace KestroneTools {

inline bool readFile(const std::string& path, std::string& contents)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    contents = buffer.str();
    return true;
}

} // namespace KestroneTools
