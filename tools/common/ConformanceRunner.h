// What the conformance runners share: their command line (a suite folder,
// --expectations FILE, --verbose, --write-expectations) and the expectations
// file ("<case id><TAB><reason>" per line, # starts a comment line).
#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace VexaTool {

struct RunnerOptions {
    std::string suite;
    std::string expectationsPath;
    bool verbose { false };
    bool writeExpectations { false };
};

// False (after printing the usage line) when no suite folder is given.
inline bool parseRunnerOptions(int argc, char** argv, const char* suiteName, RunnerOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--expectations" && i + 1 < argc)
            options.expectationsPath = argv[++i];
        else if (argument == "--verbose")
            options.verbose = true;
        else if (argument == "--write-expectations")
            options.writeExpectations = true;
        else
            options.suite = argument;
    }
    if (options.suite.empty()) {
        fprintf(stderr,
            "usage: %s <%s folder> [--expectations FILE] [--verbose] [--write-expectations]\n",
            argv[0], suiteName);
        return false;
    }
    return true;
}

inline std::map<std::string, std::string> readExpectations(const std::string& path)
{
    std::map<std::string, std::string> expectations;
    if (path.empty())
        return expectations;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        expectations[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    return expectations;
}

} // namespace VexaTool
