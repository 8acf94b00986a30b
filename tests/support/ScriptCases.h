// Scripts run in a web container's page and read back as text, and tables
// of such scripts with the text each must give.
#pragma once

#include "public/delegate/WebContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VexaTest {

// The text as a single-quoted script string.
inline std::string quotedScript(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// The value of a script run in the container's page, as text, or
// "Name: message" of what it threw.
inline std::string runScript(VexaDelegate::WebContainer* container, const std::string& source)
{
    return container->EvaluateJavaScript("(() => { try { return String(eval(" + quotedScript(source)
        + ")); } catch (e) { return e.name + ': ' + e.message; } })()");
}

struct ScriptCase {
    const char* source;
    const char* expected;
};

inline void expectScriptCases(VexaDelegate::WebContainer* container, const std::vector<ScriptCase>& cases)
{
    for (const ScriptCase& c : cases)
        EXPECT_EQ(runScript(container, c.source), c.expected) << c.source;
}

} // namespace VexaTest
