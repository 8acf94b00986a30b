#include "core/layout/inline/TextBreaker.h"

#include "core/layout/inline/FrameText.h"
#include "core/style/ComputedStyle.h"
#include "core/util/LineBreakerIteratorPool.h"
#include "platform/canvas/font/Font.h"
#include "platform/text/String.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <array>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;

namespace TextBreaker {

namespace {

    constexpr int32_t kWhiteSpaceNeutral = 9;
    constexpr uint32_t kNormal = kNewlinesCollapse | kWrapAllowed;

    // Bits of the characters below kTableLimit, asked of ICU once: text is
    // mostly made of them, and every character of a word is tested.
    constexpr uint8_t kWhiteSpaceBit = 1;
    constexpr uint8_t kNewlineBit = 2;
    constexpr char32_t kTableLimit = 0x300;

    bool askWhiteSpace(char32_t c)
    {
        if (c == 0x20 || (c >= 0x9 && c <= 0xd))
            return true;
        if (c < 0x80 || (c >= 0x2000 && c <= 0x200a) || c == 0x205f || c == 0x3000)
            return false;
        return call<ICU::u_charDirection>(static_cast<int32_t>(c)) == kWhiteSpaceNeutral;
    }

    uint8_t askBits(char32_t c)
    {
        if (!askWhiteSpace(c))
            return 0;
        return call<ICU::u_isblank>(static_cast<int32_t>(c)) ? kWhiteSpaceBit
                                                              : kWhiteSpaceBit | kNewlineBit;
    }

    const std::array<uint8_t, kTableLimit>& bitsTable()
    {
        static const std::array<uint8_t, kTableLimit> table = [] {
            std::array<uint8_t, kTableLimit> bits {};
            for (char32_t c = 0; c < kTableLimit; ++c)
                bits[c] = askBits(c);
            return bits;
        }();
        return table;
    }

    uint8_t characterBits(char32_t c) { return c < kTableLimit ? bitsTable()[c] : askBits(c); }

    LayoutUnit wordWidth(Font* font, String* text, uint64_t start, uint64_t end)
    {
        if (!font)
            return LayoutUnit();
        StringView view(text, start, end);
        return font->textWidth(view);
    }

} // namespace

size_t decodeUTF16(const char16_t* p, const char16_t* end, char32_t& out)
{
    char16_t unit = *p;
    if (unit >= 0xd800 && unit <= 0xdbff && p + 1 < end && p[1] >= 0xdc00 && p[1] <= 0xdfff) {
        out = 0x10000 + ((static_cast<char32_t>(unit) - 0xd800) << 10) + (p[1] - 0xdc00);
        return 2;
    }
    out = (unit >= 0xd800 && unit <= 0xdfff) ? 0xfffd : unit;
    return 1;
}

bool isWhiteSpace(char32_t c) { return characterBits(c) & kWhiteSpaceBit; }

bool isNewline(char32_t c) { return characterBits(c) & kNewlineBit; }

bool breaksBetweenLetters(char32_t c)
{
    // The UBlockCode values of the blocks.
    switch (call<ICU::ublock_getCode>(static_cast<int32_t>(c))) {
    case 25: // Thai
    case 26: // Lao
    case 30: // Hangul Jamo
    case 36: // Khmer
    case 58: // CJK Radicals Supplement
    case 61: // CJK Symbols and Punctuation
    case 62: // Hiragana
    case 63: // Katakana
    case 65: // Hangul Compatibility Jamo
    case 69: // CJK Compatibility
    case 70: // CJK Unified Ideographs Extension A
    case 71: // CJK Unified Ideographs
    case 72: // Yi Syllables
    case 73: // Yi Radicals
    case 74: // Hangul Syllables
    case 79: // CJK Compatibility Ideographs
    case 83: // CJK Compatibility Forms
    case 94: // CJK Unified Ideographs Extension B
    case 95: // CJK Compatibility Ideographs Supplement
    case 107: // Katakana Phonetic Extensions
    case 113: // Khmer Symbols
    case 180: // Hangul Jamo Extended-A
    case 185: // Hangul Jamo Extended-B
    case 197: // CJK Unified Ideographs Extension C
    case 209: // CJK Unified Ideographs Extension D
        return true;
    default:
        return false;
    }
}

namespace {

    bool isPlainCharacter(LChar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\n';
    }

    // The opportunities of a text of one character, or of one made of ASCII
    // letters, digits, spaces and line feeds only, found without the
    // iterator: the line-breaking rules break such a text only after a line
    // feed, after a run of spaces (before the letter or digit that follows
    // it) and at its end. False for any other text.
    bool plainBreakPositions(const String& text, std::vector<uint32_t>& positions)
    {
        size_t length = text.length();
        if (length == 1) {
            positions.push_back(1);
            return true;
        }
        StringBufferAccessData access = text.bufferAccessData();
        if (access.charKind != CharKind8)
            return false;
        const LChar* bytes = access.bytes();
        if (!isPlainCharacter(bytes[0]))
            return false;
        for (size_t i = 1; i < length; ++i) {
            LChar c = bytes[i];
            if (!isPlainCharacter(c)) {
                positions.clear();
                return false;
            }
            LChar before = bytes[i - 1];
            if (before == '\n' || (before == ' ' && c != ' ' && c != '\n'))
                positions.push_back(static_cast<uint32_t>(i));
        }
        positions.push_back(static_cast<uint32_t>(length));
        return true;
    }

} // namespace

std::vector<uint32_t> breakPositions(LineBreakerIteratorPool& pool, const String& text)
{
    std::vector<uint32_t> positions;
    if (!text.length() || plainBreakPositions(text, positions))
        return positions;
    return breakPositionsFromIterator(pool, text);
}

std::vector<uint32_t> breakPositionsFromIterator(LineBreakerIteratorPool& pool, const String& text)
{
    std::vector<uint32_t> positions;
    size_t length = text.length();
    if (!length)
        return positions;
    RuntimeICUBinder::UBreakIterator* iterator = pool.take("en-US");
    if (!iterator) {
        positions.push_back(static_cast<uint32_t>(length));
        return positions;
    }
    bool oneUnitPerCharacter = text.bufferAccessData().charKind == CharKind8;
    text.withUTF16([&](const char16_t* units, size_t unitCount) {
        RuntimeICUBinder::UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
        call<ICU::ubrk_setText>(iterator, reinterpret_cast<const RuntimeICUBinder::UChar*>(units),
            static_cast<int32_t>(unitCount), &status);
        // Offsets are converted walking on from where the last one stopped.
        size_t unit = 0;
        size_t character = 0;
        const char16_t* end = units + unitCount;
        for (int32_t next = call<ICU::ubrk_next>(iterator); next >= 0;
             next = call<ICU::ubrk_next>(iterator)) {
            size_t boundary = static_cast<size_t>(next);
            if (oneUnitPerCharacter) {
                positions.push_back(static_cast<uint32_t>(boundary));
                continue;
            }
            if (boundary >= unitCount) {
                positions.push_back(static_cast<uint32_t>(length));
                continue;
            }
            while (unit < boundary) {
                char32_t c;
                unit += decodeUTF16(units + unit, end, c);
                ++character;
            }
            positions.push_back(static_cast<uint32_t>(character));
        }
    });
    // The iterator ends every non-empty text with its length; a text it
    // could not take still gets one segment.
    if (positions.empty() || positions.back() != length)
        positions.push_back(static_cast<uint32_t>(length));
    return positions;
}

void breakText(LineBreakerIteratorPool& pool, Frame* frame, String* text, uint32_t whiteSpace,
    TextSegmentReceiver& receiver)
{
    bool newlinesCollapse = whiteSpace & kNewlinesCollapse;
    bool spacesPreserved = whiteSpace & kSpacesPreserved;
    int last = CollapsibleSpace;
    uint64_t p = 0;
    for (uint32_t b : breakPositions(pool, *text)) {
        while (p < b) {
            char32_t c = text->charAt(p);
            uint8_t bits = characterBits(c);
            uint64_t e = p + 1;
            int kind;
            if (!newlinesCollapse && (bits & kNewlineBit)) {
                kind = PreservedNewline;
                e = b;
            } else if (bits & kWhiteSpaceBit) {
                for (; e < b; ++e) {
                    uint8_t next = characterBits(text->charAt(e));
                    if (!(next & kWhiteSpaceBit) || (!newlinesCollapse && (next & kNewlineBit)))
                        break;
                }
                if (spacesPreserved) {
                    kind = PreservedSpaces;
                } else if (last != CollapsibleSpace || !p) {
                    kind = CollapsibleSpace;
                } else {
                    // A run right after a collapsed one disappears.
                    p = e;
                    continue;
                }
            } else {
                while (e < b && !(characterBits(text->charAt(e)) & kWhiteSpaceBit))
                    ++e;
                kind = Word;
            }
            TextSegment segment;
            segment.frame = frame;
            segment.start = p;
            segment.end = e;
            segment.kind = kind;
            Font* font = receiver.measuringFont(segment.isFirstLine);
            switch (kind) {
            case PreservedSpaces:
                segment.width = LayoutUnit::fromFloat(
                    static_cast<float>(e - p) * (font ? font->spaceWidth : 0.0f));
                break;
            case CollapsibleSpace:
                segment.width = LayoutUnit::fromFloat(font ? font->spaceWidth : 0.0f);
                break;
            case Word:
                segment.width = wordWidth(font, text, p, e);
                break;
            default:
                break;
            }
            p = e;
            last = kind;
            receiver.receiveSegment(segment);
        }
    }
}

void breakText(LineBreakerIteratorPool& pool, FrameText& frame, TextSegmentReceiver& receiver)
{
    ComputedStyle* style = frame.style();
    breakText(pool, &frame, frame.text(), style ? style->whiteSpace() : kNormal, receiver);
}

} // namespace TextBreaker

} // namespace Quendril
