/*
 * Parses a table of MIME type texts on the engine thread and compares the type, subtype, raw
 * parameters, validity and essence of each result.
 */
#include "core/loader/MIMEType.h"
#include "support/EngineThread.h"

#include <gtest/gtest.h>

using namespace Quendril;

TEST(MIMEType, ParsesTypeSubtypeAndRawParameters)
{
    // Lower-casing reaches into the parameters, which otherwise stay raw: "; Charset=UTF-8" leaves
    // " charset=utf-8" with its leading space. A space ends the subtype, and what follows it
    // without a semicolon is ignored, even non-ASCII bytes that elsewhere empty the whole result.
    // A failed parse can still leave a type, as "text/ html" does.
    struct Case {
        const char* text;
        const char* type;
        const char* subtype;
        const char* parameters;
        bool valid;
        const char* essence;
    } cases[] = {
        { "", "", "", "", false, "" },
        { "   ", "", "", "", false, "" },
        { "text/", "", "", "", false, "" },
        { "/html", "", "", "", false, "" },
        { "texthtml", "", "", "", false, "" },
        { "Text/HTML; Charset=UTF-8", "text", "html", " charset=utf-8", true, "text/html" },
        { "  text/html  ", "text", "html", "", true, "text/html" },
        { "text/html charset", "text", "html", "", true, "text/html" },
        { "text/ html", "text", "", "", false, "" },
        { "text /html", "text ", "html", "", true, "text /html" },
        { "a/b;", "a", "b", "", true, "a/b" },
        { "application/json;x=/", "application", "json", "x=/", true, "application/json" },
        { "text/plain\xC3\xA9", "", "", "", false, "" },
        { "text/plain;x=\xC3\xA9", "", "", "", false, "" },
        { "t\xC3\xA9xt/plain", "", "", "", false, "" },
        { "text/plain \xC3\xA9", "text", "plain", "", true, "text/plain" },
    };
    // Strings are collected objects: they are made on the engine thread,
    // where the collector runs, which this binary's network tests share.
    VexaTest::startEngineThread();
    VexaTest::onEngineThread([&] {
        for (const Case& c : cases) {
            MIMEType type = MIMEType::parse(String::fromUTF8(c.text));
            SCOPED_TRACE(c.text);
            // The parts are read for invalid input too, so a failed parse must hold empty strings
            // there, not null.
            EXPECT_EQ(type.type->toUTF8String(), c.type);
            EXPECT_EQ(type.subtype->toUTF8String(), c.subtype);
            EXPECT_EQ(type.parameters->toUTF8String(), c.parameters);
            EXPECT_EQ(type.isValid(), c.valid);
            EXPECT_EQ(type.essence()->toUTF8String(), c.essence);
            // A semicolon with nothing after it, as in "a/b;", counts as having no parameters.
            EXPECT_EQ(type.hasParameters(), c.parameters[0] != 0);
        }
        EXPECT_FALSE(MIMEType::parse(nullptr).isValid());
    });
}
