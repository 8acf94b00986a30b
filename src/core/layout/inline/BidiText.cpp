#include "core/layout/inline/BidiText.h"

#include "platform/text/String.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <algorithm>
#include <climits>
#include <string>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;

namespace {

    // ICU's bidirectional classes that strongDirectionOf reads.
    enum : int32_t {
        kLeftToRight = 0,
        kRightToLeft = 1,
        kWhiteSpaceNeutral = 9,
        kArabicLetter = 13,
        kLeftToRightEmbedding = 11,
        kLeftToRightOverride = 12,
        kRightToLeftEmbedding = 14,
        kRightToLeftOverride = 15,
    };

    // A run's direction as ICU reports it, with unknown values as mixed.
    int normalised(int32_t direction)
    {
        return direction == 0 || direction == 1 || direction == 3 ? direction : BidiMixed;
    }

    // One UTF-16 form of a text for ICU, with the unit offset of every
    // character. A surrogate code point (a lone one in the engine's string)
    // becomes U+FFFD, so that two lone halves never read as one pair and
    // every character keeps its own units.
    struct UTF16Text {
        std::u16string units;
        std::vector<int32_t> offsets; // offsets[i]: first unit of character i; offsets[n] = size

        UTF16Text(const String& text, uint64_t start, uint64_t end)
        {
            units.reserve(end - start);
            offsets.reserve(end - start + 1);
            for (uint64_t i = start; i < end; ++i) {
                offsets.push_back(static_cast<int32_t>(units.size()));
                char32_t c = text.charAt(i);
                if (c >= 0xd800 && c <= 0xdfff)
                    c = 0xfffd;
                if (c > 0x10ffff)
                    c = 0xfffd;
                if (c > 0xffff) {
                    c -= 0x10000;
                    units.push_back(static_cast<char16_t>(0xd800 + (c >> 10)));
                    units.push_back(static_cast<char16_t>(0xdc00 + (c & 0x3ff)));
                } else {
                    units.push_back(static_cast<char16_t>(c));
                }
            }
            offsets.push_back(static_cast<int32_t>(units.size()));
        }

        // The base direction of the characters [a, b) (relative to the start).
        int baseDirection(uint64_t a, uint64_t b) const
        {
            int32_t from = offsets[a];
            int32_t to = offsets[b];
            int direction = BidiNeutral;
            BidiText::baseDirectionCallback(units.data() + from, static_cast<size_t>(to - from), &direction);
            return normalised(direction);
        }
    };

    // Cleans one run [s, e) of the analysis into runs: neutral when all
    // digits; otherwise leading and trailing neutral characters (not
    // digits) become runs of one character.
    void appendCleanRun(const UTF16Text& utf16, String* text, uint64_t base, uint64_t s, uint64_t e,
        int direction, BidiRunList& runs)
    {
        auto neutralNonDigit = [&](uint64_t i) {
            char32_t c = text->charAt(i);
            return BidiText::strongDirectionOf(c) == 2 && !BidiText::isDigit(c);
        };
        auto digitPrefix = [&](uint64_t from) {
            uint64_t i = from;
            while (i < e && BidiText::isDigit(text->charAt(i)))
                ++i;
            return i - from;
        };
        uint64_t digits = digitPrefix(s);
        uint64_t trailingEnd = e;
        bool split = false;
        for (;;) {
            if (digits >= e - s) {
                runs.push_back({ text, s, e, BidiNeutral });
                break;
            }
            if (e - s >= 2 && !digits && neutralNonDigit(s)) {
                runs.push_back({ text, s, s + 1, utf16.baseDirection(s - base, s + 1 - base) });
                ++s;
                digits = digitPrefix(s);
                split = true;
                continue;
            }
            if (e - s >= 2 && neutralNonDigit(e - 1)) {
                --e;
                split = true;
                continue;
            }
            runs.push_back({ text, s, e, split ? utf16.baseDirection(s - base, e - base) : direction });
            break;
        }
        for (uint64_t i = e; i < trailingEnd; ++i)
            runs.push_back({ text, i, i + 1, utf16.baseDirection(i - base, i + 1 - base) });
    }

} // namespace

namespace BidiText {

    int baseDirectionCallback(const char16_t* text, size_t length, void* out)
    {
        // ICU takes a signed length; no text of a line comes near the limit,
        // and a longer one is read as far as ICU can.
        auto units = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
        *static_cast<int*>(out) = static_cast<int>(call<ICU::ubidi_getBaseDirection>(text, units));
        return 0;
    }

    int strongDirectionOf(char32_t c)
    {
        switch (call<ICU::u_charDirection>(static_cast<RuntimeICUBinder::UChar32>(c))) {
        case kRightToLeft:
        case kArabicLetter:
        case kRightToLeftEmbedding:
        case kRightToLeftOverride:
            return 0;
        case kLeftToRight:
        case kLeftToRightEmbedding:
        case kLeftToRightOverride:
            return 1;
        default:
            return 2;
        }
    }

    bool isDigit(char32_t c)
    {
        return (c >= '0' && c <= '9') || (c >= 0x660 && c <= 0x669) || (c >= 0x6f0 && c <= 0x6f9);
    }

    bool isAllDigits(const String& text, uint64_t start, uint64_t end)
    {
        for (uint64_t i = start; i < end; ++i) {
            if (!isDigit(text.charAt(i)))
                return false;
        }
        return true;
    }

    bool isLineSeparatorSpace(const String& text, uint64_t index)
    {
        if (index >= text.length())
            return false;
        char32_t c = text.charAt(index);
        bool space = c > 0x7f ? call<ICU::u_charDirection>(static_cast<RuntimeICUBinder::UChar32>(c)) == kWhiteSpaceNeutral
                              : (c == ' ' || (c >= 0x9 && c <= 0xd));
        return space && !call<ICU::u_isblank>(static_cast<RuntimeICUBinder::UChar32>(c));
    }

    bool mayHoldRightToLeft(const String& text)
    {
        StringBufferAccessData data = text.bufferAccessData();
        if (data.charKind == CharKind8)
            return false;
        for (size_t i = 0; i < data.length; ++i) {
            char32_t c = data.charAt(i);
            // Hebrew starts the right-to-left letters; below it only the
            // embedding and override controls at U+202B and U+202E are.
            if (c < 0x590 || (c >= 0x2000 && c < 0x202b))
                continue;
            if (strongDirectionOf(c) == 0)
                return true;
        }
        return false;
    }

    void computeTextRuns(String* text, bool rtl, BidiRunList& runs)
    {
        uint64_t length = text->length();
        if (!length)
            return;
        UTF16Text utf16(*text, 0, length);
        auto* bidi = call<ICU::ubidi_open>();
        RuntimeICUBinder::UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
        int32_t count = -1;
        if (bidi && utf16.units.size() <= INT32_MAX) {
            call<ICU::ubidi_setPara>(bidi, utf16.units.data(), static_cast<int32_t>(utf16.units.size()),
                rtl ? RuntimeICUBinder::UBIDI_DEFAULT_RTL : RuntimeICUBinder::UBIDI_DEFAULT_LTR, nullptr, &status);
            if (RuntimeICUBinder::U_SUCCESS(status))
                count = call<ICU::ubidi_countRuns>(bidi, &status);
        }
        // The analysis stands or falls whole: a failure gives one run of
        // the base direction.
        std::vector<std::pair<uint64_t, uint64_t>> pieces;
        bool failed = count < 0 || RuntimeICUBinder::U_FAILURE(status);
        if (!failed && count > 1) {
            // The runs are the stretches of one embedding level. Asking ICU
            // for them one by one searches its run list each time, so a
            // text of many runs reads the levels once instead.
            const RuntimeICUBinder::UBiDiLevel* levels = call<ICU::ubidi_getLevels>(bidi, &status);
            if (!levels || RuntimeICUBinder::U_FAILURE(status)) {
                failed = true;
            } else {
                uint64_t first = 0;
                for (uint64_t i = 1; i < length; ++i) {
                    if (levels[utf16.offsets[i]] != levels[utf16.offsets[first]]) {
                        pieces.emplace_back(first, i);
                        first = i;
                    }
                }
                pieces.emplace_back(first, length);
            }
        }
        if (bidi)
            call<ICU::ubidi_close>(bidi);
        if (failed) {
            runs.push_back({ text, 0, length, rtl ? BidiRightToLeft : BidiLeftToRight });
            return;
        }
        if (pieces.empty())
            pieces.emplace_back(0, length);
        for (auto [s, e] : pieces)
            appendCleanRun(utf16, text, 0, s, e, utf16.baseDirection(s, e), runs);
    }

    void splitRun(BidiRunList& runs, uint64_t index, uint64_t position)
    {
        if (index >= runs.size())
            return;
        BidiRun& run = runs[index];
        if (position < run.start || position + 1 >= run.end)
            return;
        BidiRun tail { run.text, position + 1, run.end, BidiNeutral };
        run.end = position + 1;
        UTF16Text head(*run.text, run.start, run.end);
        run.direction = head.baseDirection(0, run.end - run.start);
        UTF16Text rest(*tail.text, tail.start, tail.end);
        tail.direction = rest.baseDirection(0, tail.end - tail.start);
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(index) + 1, tail);
    }

} // namespace BidiText

} // namespace Quendril
