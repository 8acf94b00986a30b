// The frontmatter of a test262 file (the YAML block between "/*---" and
// "---*/"): the harness files it includes, its flags, the features it needs
// and, for a negative test, the phase and error type it must fail with.
// Lists come in flow form ("[a, b]") or block form (one "- a" per line).
#pragma once

#include <string>
#include <vector>

namespace KestroneTest262 {

struct Test262Metadata {
    std::vector<std::string> includes;
    std::vector<std::string> flags;
    std::vector<std::string> features;
    // Empty unless the test is negative: "parse", "resolution" or "runtime".
    std::string negativePhase;
    // The constructor name of the expected error, e.g. "SyntaxError".
    std::string negativeType;

    bool hasFlag(const char* flag) const;
    bool isNegative() const { return !negativePhase.empty(); }

    // Files without a frontmatter block get empty metadata.
    static Test262Metadata parse(const std::string& text);
};

} // namespace KestroneTest262
