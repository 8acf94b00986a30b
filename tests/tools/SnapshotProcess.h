// Runs the snapshot host as a user runs it: a separate program, its standard
// output kept, its standard error kept or dropped.
#pragma once

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef VEXA_SNAPSHOT_PATH
#error "VEXA_SNAPSHOT_PATH must name the vexa-snapshot program"
#endif

namespace VexaTest {

// Runs the program; answers its exit status and keeps its standard output
// (with its standard error after it when errors is given).
// A run still going after killAfterSeconds (when given) is ended.
inline int run(const std::string& arguments, std::string* output = nullptr, std::string* errors = nullptr,
    int killAfterSeconds = 0)
{
    std::string errorPath;
    if (errors) {
        char pattern[] = "/tmp/vexa-snapshot-err-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        errorPath = pattern;
    }
    std::string limit = killAfterSeconds ? "timeout -k 2 " + std::to_string(killAfterSeconds) + " " : std::string();
    std::string command = limit + "'" + VEXA_SNAPSHOT_PATH + "' " + arguments + " 2>"
        + (errors ? errorPath : std::string("/dev/null"));
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        if (output)
            *output += buffer;
    }
    int status = pclose(pipe);
    if (errors) {
        std::ifstream file(errorPath);
        errors->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        unlink(errorPath.c_str());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A path named name in a new temporary folder.
inline std::string temporaryPath(const char* name)
{
    return VexaTest::makeTemporaryFolder("vexa-snapshot-test") + "/" + name;
}

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

} // namespace VexaTest
