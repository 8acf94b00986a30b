// Path data: the commands a d text gives, compared through a path that
// records its calls; the arc conversion; and bad input that must end the
// parse without losing what was built or crashing.
#include "SVGTestSupport.h"

#include "core/svg/SVGPathParser.h"
#include "platform/canvas/Path.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstdio>
#include <random>

using namespace SVGTest;
using VexaTest::LogCapture;

namespace {

// A path that writes each call as text: "M0,0 L10,5 Q... C... Z".
class RecordingPath final : public Path {
public:
    std::string commands;
    size_t count { 0 };

    void initialize() override { }
    void clear() override
    {
        commands.clear();
        count = 0;
    }
    bool isEmpty() const override { return !count; }
    void currentPoint(float* x, float* y) const override { *x = *y = 0; }
    void copyFrom(const Path&) override { }
    bool isPointInPath(float, float, int) const override { return false; }
    bool isPointInStroke(const PathStrokeStyle*, float, float) const override { return false; }
    void closePath() override { add("Z", {}); }
    void moveTo(float x, float y) override { add("M", { x, y }); }
    void lineTo(float x, float y) override { add("L", { x, y }); }
    void quadraticCurveTo(float a, float b, float x, float y) override { add("Q", { a, b, x, y }); }
    void bezierCurveTo(float a, float b, float c, float d, float x, float y) override { add("C", { a, b, c, d, x, y }); }
    void arcTo(float, float, float, float, float) override { add("arcTo", {}); }
    void rect(float, float, float, float) override { add("rect", {}); }
    void arc(bool, float, float, float, float, float) override { add("arc", {}); }
    void ellipse(bool, float, float, float, float, float, float, float) override { add("ellipse", {}); }
    void setTransform(const SkMatrix*) override { }
    void translate(float, float) override { }
    void addPath(const Path&) override { }
    FloatRect boundingRect() override { return {}; }
    FloatRect strokeBoundingRect(const PathStrokeStyle*) override { return {}; }
    void flattenedSubpaths(std::vector<std::vector<float>>& out) const override { out.clear(); }

private:
    void add(const char* name, std::initializer_list<float> numbers)
    {
        ++count;
        // Long paths are counted, not written out.
        if (commands.size() > 4096)
            return;
        if (!commands.empty())
            commands += ' ';
        commands += name;
        bool first = true;
        for (float number : numbers) {
            char text[32];
            std::snprintf(text, sizeof(text), "%g", std::fabs(number) < 1e-4f ? 0.f : number);
            commands += (first ? "" : ",") + std::string(text);
            first = false;
        }
    }
};

class SVGPathDataTest : public SVGFixture {
public:
    std::string parsed(String* d)
    {
        auto* path = new RecordingPath;
        parsePath(d, path);
        return path->commands;
    }
    std::string parsed(const char* d) { return parsed(String::fromUTF8(d)); }
};

TEST_F(SVGPathDataTest, CommandTable)
{
    struct Case {
        const char* d;
        const char* commands;
        bool warns;
    } cases[] = {
        { "M10 20 30 40", "M10,20 L30,40", false },
        { "m10 20 30 40", "M10,20 L40,60", false },
        { "M0 0L10-5", "M0,0 L10,-5", false },
        { "M0 0 L - 5 5", "M0,0 L-5,5", false },
        { "M0 0 L--5 5", "M0,0", false },
        { "M0,0,,L,10,10", "M0,0 L10,10", false },
        { "M0 0 L10 10 Z 5", "M0,0 L10,10 Z", true },
        { "M0 0 X 10", "M0,0", true },
        { "M0 0 L10", "M0,0", false },
        { "M0 0 L1e1 5", "M0,0 L10,5", false },
        { "M0 0 L1E1 5", "M0,0 L10,5", false },
        // Exponents with a sign or a capital E are numbers.
        { "M0 0 L1E-1 5", "M0,0 L0.1,5", false },
        { "M0 0 L1e+1 5", "M0,0 L10,5", false },
        { "M0 0 L2e-3 5", "M0,0 L0.002,5", false },
        { "M0 0 L0.5.5 1", "M0,0 L0.5,0.5", false },
        { "M0 0 L1 1 +2 2", "M0,0 L1,1", true },
        { "M0 0 Q10 10 20 0 T40 0 T60 0", "M0,0 Q10,10,20,0 Q30,-10,40,0 Q40,0,60,0", false },
        { "M0 0 C1 2 3 4 5 6 S7 8 9 10", "M0,0 C1,2,3,4,5,6 C7,8,7,8,9,10", false },
        { "M0 0 S7 8 9 10", "M0,0 C0,0,7,8,9,10", false },
        { "M1 1 h5 v5 H0 V0", "M1,1 L6,1 L6,6 L0,6 L0,0", false },
        { "M0 0 A0 10 0 0 1 20 0", "M0,0 L20,0", false },
        // Arc flags are single digits that need no separator ("0.5" as
        // a flag is the flag 0 and the number .5).
        { "M0 0 A0 10 0 0120 0", "M0,0 L20,0", false },
        { "M0 0 A0 10 0 1 0 20 0 A0 1 0 11 5 5 a0 1 0 0 0.5 1", "M0,0 L20,0 L5,5 L5.5,6", false },
        { "M5 5 A10 10 0 0 1 5 5", "M5,5", false },
        { "L5 5", "L5,5", false },
        { "", "", false },
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(parsed(c.d), c.commands) << c.d;
        EXPECT_EQ(log.linesContaining("Unsupported SVGPath token").size(), c.warns ? 1u : 0u) << c.d;
    }
    // The pieces of the shown cases: a close keeps the commands, and the
    // start of the next subpath is the closed one's start.
    EXPECT_EQ(parsed("M1 1 l1 0 z l0 5"), "M1,1 L2,1 Z L1,6");
}

TEST_F(SVGPathDataTest, WideCharactersEndTheParseAndKeepThePath)
{
    std::u16string closed = u"M0 0 L10 10 Z\u4E00";
    std::u16string spaced = u"M0 0 L10 10 \u4E00";
    std::u16string inNumber = u"M0 0 L10 10\u4E00 L5 5";
    EXPECT_EQ(parsed(String::fromUTF16(closed.data(), closed.size())), "M0,0 L10,10 Z");
    EXPECT_EQ(parsed(String::fromUTF16(spaced.data(), spaced.size())), "M0,0 L10,10");
    // The number that holds it is no number: the line it ends is not drawn.
    EXPECT_EQ(parsed(String::fromUTF16(inNumber.data(), inNumber.size())), "M0,0");
}

TEST_F(SVGPathDataTest, ArcsBecomeCubicSegments)
{
    // Half a circle of radius 10 around (10, 0): two quarter segments.
    auto* path = new RecordingPath;
    parsePath(str("M0 0 A10 10 0 0 1 20 0"), path);
    ASSERT_EQ(path->count, 3u);
    EXPECT_EQ(path->commands, "M0,0 C0,-5.52285,4.47715,-10,10,-10 C15.5228,-10,20,-5.52285,20,0");
    // Radii too small for the ends grow to fit; the other sweep turns the
    // other way.
    EXPECT_EQ(parsed("M0 0 A1 1 0 0 0 20 0"), "M0,0 C0,5.52285,4.47715,10,10,10 C15.5228,10,20,5.52285,20,0");
    // A large arc of a full turn's three quarters takes three segments.
    auto* large = new RecordingPath;
    appendSVGArcToPath(large, true, true, 10, 0, 10, 10, 0, 0, 10);
    EXPECT_EQ(large->count, 3u);
}

TEST_F(SVGPathDataTest, BadInputEndsThePathWithoutHarm)
{
    // 100,000 commands all arrive.
    std::string many = "M0 0";
    for (int i = 0; i < 100000; ++i)
        many += " L1 2";
    auto* path = new RecordingPath;
    parsePath(String::fromUTF8(many), path);
    EXPECT_EQ(path->count, 100001u);
    // A megabyte of random bytes (as Latin-1 units) ends somewhere, safely.
    std::mt19937 random(122);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    LogCapture log;
    auto* noise = new RecordingPath;
    parsePath(String::fromASCII(bytes.data(), bytes.size()), noise);
    parsePath(String::fromUTF8(bytes), new RecordingPath);
    // Digits, signs and separators only: a long run of commands.
    std::string numbers = "M";
    for (int i = 0; i < 200000; ++i)
        numbers += "1-.5e";
    parsePath(String::fromUTF8(numbers), new RecordingPath);
}

} // namespace
