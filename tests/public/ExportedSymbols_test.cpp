// The shared library must export only the embedding API, GC_* and LZ4_*.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#ifndef VEXA_LIBRARY_PATH
#error "VEXA_LIBRARY_PATH must name libvexa.so"
#endif

namespace {

// Reads the library's dynamic symbol table through nm and checks each defined name against one
// pattern. Names that do not match are gathered rather than failing at once, so a single run
// reports them together.
TEST(ExportedSymbols, OnlyAllowedNamesAreExported)
{
    // With stderr joined in, an nm error message goes through the same loop and its last word can
    // turn up among the unexpected names.
    std::string command = "nm -D --defined-only '" VEXA_LIBRARY_PATH "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const std::regex allowed(
        "^(VexaDelegate_.*|createWebViewInstance|GC_.*|LZ4_.*|_ZN12VexaDelegate.*|"
        "_ZT[IVS]N12VexaDelegate.*)$");
    char buffer[4096];
    int symbols = 0;
    std::string unexpected;
    while (fgets(buffer, sizeof(buffer), pipe)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // "<address> <type> <name>"; the version node itself is absolute.
        size_t lastSpace = line.rfind(' ');
        if (lastSpace == std::string::npos)
            continue;
        // "0000000000001130 T GC_malloc" gives type "T" and name "GC_malloc".
        std::string type = line.substr(line.find(' ') + 1, 1);
        std::string name = line.substr(lastSpace + 1);
        if (type == "A")
            continue;
        symbols++;
        if (!std::regex_match(name, allowed))
            unexpected += name + "\n";
    }
    // pclose returns nm's exit status, so a failed listing cannot pass as an empty one.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_TRUE(unexpected.empty()) << "unexpected exports:\n" << unexpected;
}

} // namespace
