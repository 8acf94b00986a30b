// The values of the last successful regular-expression match of a realm,
// which old scripts read through RegExp.lastMatch, RegExp.$1 and their
// siblings. Every match attempt writes the input; a successful match keeps
// its subject and the offsets of its first groups, from which the accessors
// work out each value when it is read.
#pragma once

#include <cstdint>
#include <cstring>

namespace Kestrone {

class String;

// A stretch of a subject string, kept without copying it; a view with a null
// subject reads as the empty string.
struct LegacyRegExpView {
    String* subject = nullptr;
    uint32_t start = 0;
    uint32_t length = 0;
};

struct LegacyRegExpStatics {
    static constexpr uint32_t unset = 0xFFFFFFFF;
    static constexpr uint32_t keptGroups = 9;

    // The subject of the most recent match attempt (null: the empty string).
    String* input = nullptr;
    // The subject of the last successful match (null before any).
    String* subject = nullptr;
    uint32_t subjectLength = 0;
    uint32_t groupCount = 0;
    // {start, end} of the whole match and of groups 1 to 9 (up to the
    // match's group count), a start of `unset` for a group that did not
    // take part; then the same of the match's last group.
    uint32_t pairs[2 * (keptGroups + 1)] = {};
    uint32_t lastGroup[2] = { unset, unset };
    // Cleared when a RegExp of a subclass built an exec result.
    bool valid = true;

    // Keeps a successful match: `output` holds count + 1 pairs.
    void record(String* matched, uint32_t matchedLength, const uint32_t* output, uint32_t count)
    {
        subject = matched;
        subjectLength = matchedLength;
        groupCount = count;
        uint32_t kept = count < keptGroups ? count : keptGroups;
        memcpy(pairs, output, sizeof(uint32_t) * 2 * (kept + 1));
        lastGroup[0] = count ? output[2 * count] : unset;
        lastGroup[1] = count ? output[2 * count + 1] : unset;
    }

    LegacyRegExpView lastMatch() const { return view(pairs[0], pairs[1]); }
    LegacyRegExpView leftContext() const { return view(0, pairs[0]); }
    LegacyRegExpView rightContext() const { return view(pairs[1], subjectLength); }
    LegacyRegExpView lastParen() const { return view(lastGroup[0], lastGroup[1]); }
    // Group n (1 to 9): empty above the match's group count and for a group
    // that did not take part.
    LegacyRegExpView dollar(uint32_t n) const
    {
        return n > groupCount ? LegacyRegExpView() : view(pairs[2 * n], pairs[2 * n + 1]);
    }

    void invalidate()
    {
        *this = LegacyRegExpStatics();
        valid = false;
    }

private:
    LegacyRegExpView view(uint32_t start, uint32_t end) const
    {
        if (!subject || start == unset)
            return LegacyRegExpView();
        return LegacyRegExpView { subject, start, end - start };
    }
};

} // namespace Kestrone
