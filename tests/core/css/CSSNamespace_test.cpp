// CSS.supports in its two forms, over the supports conditions of the parser.
#include "core/css/CSSNamespace.h"

#include "core/dom/DOMTestSupport.h"

using namespace DOMTest;

namespace {

using CSSNamespaceTest = DOMFixture;

TEST_F(CSSNamespaceTest, SupportsEvaluatesConditionsAndDeclarations)
{
    // Both halves must hold: "display" is a known property but "nonsense" is no value for it, and
    // "no-such-property" fails whatever its value is.
    const struct {
        const char* property;
        const char* value;
        bool expected;
    } pairs[] = {
        { "display", "grid", true },
        { "color", "red", true },
        { "display", "nonsense", false },
        { "no-such-property", "1px", false },
    };
    for (const auto& entry : pairs)
        EXPECT_EQ(CSSNamespace::supports(document(), str(entry.property), str(entry.value)),
            entry.expected)
            << entry.property << ": " << entry.value;

    // A failed declaration is an ordinary false that "not" can turn round, so the second condition
    // holds on both sides of its "and". Text that does not parse, such as an empty string or a
    // missing closing parenthesis, is reported as false too.
    const struct {
        const char* condition;
        bool expected;
    } conditions[] = {
        { "(display: grid)", true },
        { "(display: grid) and (not (display: nonsense))", true },
        { "display: nonsense", false },
        { "display: grid", false }, // a bare declaration is no condition
        { "", false },
        { "(display: grid", false },
    };
    for (const auto& entry : conditions)
        EXPECT_EQ(CSSNamespace::supports(document(), str(entry.condition)), entry.expected)
            << entry.condition;
}

} // namespace
