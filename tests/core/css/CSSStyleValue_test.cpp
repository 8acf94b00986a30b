// The typed style values: keyword and unit values keep what scripts give
// them and refuse empty keywords and numbers that are not finite; the parse
// functions give nothing.
#include "core/css/om/CSSStyleValue.h"
#include "core/dom/CollectedArray.h"
#include "core/dom/DOMException.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Quendril;

namespace {

class CSSStyleValueTest : public ::testing::Test {
protected:
    // Runs before each test body, so the collector is ready before the first plain new; nothing
    // made here is deleted by hand.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Runs the call and gives the code of the DOMException it throws as a pointer, or 0 when it
// returns normally. Anything else thrown is not caught here.
template<typename Call> uint16_t thrownCode(Call call)
{
    try {
        call();
    } catch (DOMException* exception) {
        return exception->code();
    }
    return 0;
}

TEST_F(CSSStyleValueTest, KeywordAndUnitValuesKeepTheirValuesAndRefuseBadOnes)
{
    auto* keyword = new CSSKeywordValue(nullptr, nullptr, String::fromASCII("auto"));
    EXPECT_EQ(keyword->value()->toUTF8String(), "auto");
    EXPECT_EQ(thrownCode([&] { keyword->setValue(nullptr, String::emptyString); }),
        DOMException::ScriptTypeErrorAlternate);
    // A refused set must leave the former keyword in place.
    EXPECT_EQ(keyword->value()->toUTF8String(), "auto");
    EXPECT_EQ(thrownCode([] { new CSSKeywordValue(nullptr, nullptr, String::fromASCII("")); }),
        DOMException::ScriptTypeErrorAlternate);

    // The unit name is not checked against the known units: a made-up one is kept as given.
    auto* unit = new CSSUnitValue(nullptr, nullptr, 10, String::fromASCII("furlongs"));
    EXPECT_EQ(unit->value(), 10);
    EXPECT_EQ(unit->unit()->toUTF8String(), "furlongs");
    // Both ways in are tried with each bad number: the constructor and the setter.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        EXPECT_EQ(thrownCode([&] { new CSSUnitValue(nullptr, nullptr, bad, String::fromASCII("px")); }),
            DOMException::ScriptTypeErrorAlternate);
        EXPECT_EQ(thrownCode([&] { unit->setValue(nullptr, bad); }), DOMException::ScriptTypeErrorAlternate);
    }
    // Still the 10 from construction, after two refused calls to setValue.
    EXPECT_EQ(unit->value(), 10);
    EXPECT_TRUE(unit->isCSSNumericValue());
    EXPECT_TRUE(unit->isCSSStyleValue());
    EXPECT_FALSE(unit->isCSSKeywordValue());

    // Even well-formed input gives null here, and parseAll below adds nothing to the list it is
    // handed.
    EXPECT_EQ(CSSStyleValue::parse(String::fromASCII("width"), String::fromASCII("10px")), nullptr);
    EXPECT_EQ(CSSNumericValue::parse(String::fromASCII("10px")), nullptr);
    CollectedArray<CSSStyleValue*> all;
    CSSStyleValue::parseAll(String::fromASCII("width"), String::fromASCII("10px"), all);
    EXPECT_EQ(all.size(), 0u);
}

} // namespace
