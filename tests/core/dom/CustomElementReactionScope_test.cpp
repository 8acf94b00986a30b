// The reaction scopes of [CEReactions] calls nest with the calls and are
// closed on every way out, an exception included.
#include "core/dom/CustomElementReactionScope.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Quendril::CustomElementReactionScope;

TEST(CustomElementReactionScope, ScopesNestAndCloseOnEveryExit)
{
    EXPECT_EQ(CustomElementReactionScope::current(), nullptr);
    {
        CustomElementReactionScope outer;
        EXPECT_EQ(CustomElementReactionScope::current(), &outer);
        try {
            CustomElementReactionScope inner;
            EXPECT_EQ(inner.previous(), &outer);
            EXPECT_EQ(CustomElementReactionScope::current(), &inner);
            throw std::runtime_error("leaves the call");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(CustomElementReactionScope::current(), &outer);
    }
    EXPECT_EQ(CustomElementReactionScope::current(), nullptr);
}

} // namespace
