// Tests that measure text with the box test font at 10 px, where every
// character is 10 px wide.
#pragma once

#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Points the font configuration at the test's own file and starts the collector once per suite,
// then loads one font per test into a member that stays registered as a collector root until
// teardown.
class BoxFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1);
        VexaTest::initializeCollectorForTests();
    }
    void SetUp() override
    {
        // Registered before loadFont assigns the member, so the font is reachable from that
        // moment; the range covers exactly one pointer.
        GC_add_roots(&box, &box + 1);
        auto* selector = new ::Quendril::FontSelector(
            new ::Quendril::PlatformFontSelectorImplCairo("DejaVu Sans Mono"), new ::Quendril::PlatformFontCache);
        ::Quendril::String* family = ::Quendril::String::fromUTF8("Vexa Box");
        box = selector->loadFont(&family, 1, 0, 4, 0, 10, 0);
    }
    // Must name the same range as SetUp, since the fixture's memory goes away afterwards.
    void TearDown() override { GC_remove_roots(&box, &box + 1); }

    ::Quendril::FontImplCairo* box { nullptr };
};
