// The values of the last successful regular-expression match of a realm,
// which old scripts read through RegExp.lastMatch, RegExp.$1 and their
// siblings. Every match attempt writes it; the accessors only read it.
#pragma once

#include <cstdint>

namespace Kestrone {

class String;

// A stretch of a subject string, kept without copying it; a view with a null
// subject reads as the empty string.
struct LegacyRegExpView {
    String* subject = nullptr;
    uint32_t start = 0;
    uint32_t length = 0;

    void set(String* string, uint32_t from, uint32_t to)
    {
        subject = string;
        start = from;
        length = to - from;
    }
    void clear() { *this = LegacyRegExpView(); }
};

struct LegacyRegExpStatics {
    // The subject of the most recent match attempt (null: the empty string).
    String* input = nullptr;
    LegacyRegExpView lastMatch;
    LegacyRegExpView lastParen;
    LegacyRegExpView leftContext;
    LegacyRegExpView rightContext;
    LegacyRegExpView dollars[9];
    // The highest group that took part in the last match; views above it
    // keep older values but read as empty.
    uint32_t dollarCount = 0;
    // Cleared when a RegExp of a subclass built an exec result.
    bool valid = true;

    void invalidate()
    {
        *this = LegacyRegExpStatics();
        valid = false;
    }
};

} // namespace Kestrone
