/*
 * Supplies the text of a text frame, either straight from its character data or from a generated
 * record that takes precedence over it. Counters, quotes and text transforms all write through
 * setText, which needs makeGeneratedText to have run. For capitalize, applyTextTransform first
 * looks back through the frame tree for the preceding character, then capitalize walks the text
 * between ICU's line-break opportunities.
 */
#include "core/layout/inline/FrameText.h"

#include "core/dom/CharacterData.h"
#include "core/style/ComputedStyle.h"
#include "core/util/LineBreakerIteratorPool.h"
#include "platform/text/String.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <string>
#include <vector>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;

namespace {

    // The value in the first 64 bits of what the node slot points to that marks it as a
    // GeneratedTextRecord.
    constexpr uint64_t kTextRecordKind = 1;

    bool isSpaceLike(char32_t c)
    {
        if (c == 0x20 || (c >= 0x9 && c <= 0xd) || c == 0xa0)
            return true;
        // The ideographic space and the other wide or narrow spaces listed here are ruled out
        // before ICU is asked, because ICU classes them as white space too.
        if (c <= 0x7f || c == 0x3000 || c == 0x205f || (c >= 0x2000 && c <= 0x200a))
            return false;
        constexpr int kWhiteSpaceNeutral = 9;
        return call<ICU::u_charDirection>(static_cast<int32_t>(c)) == kWhiteSpaceNeutral;
    }

    bool isBlank(char32_t c) { return call<ICU::u_isblank>(static_cast<int32_t>(c)); }

    // True for line feed, vertical tab, form feed and carriage return, but not for space or tab,
    // which are blank.
    bool isLineEnding(char32_t c) { return isSpaceLike(c) && c != 0xa0 && !isBlank(c); }

    bool isPunctuation(char32_t c)
    {
        switch (call<ICU::u_charType>(static_cast<int32_t>(c))) {
        case 20: // open
        case 21: // close
        case 23: // other
        case 28: // initial quote
        case 29: // final quote
            return true;
        default:
            return false;
        }
    }

    // The line-break opportunities of the text, as character positions, ending
    // with the text's length.
    std::vector<size_t> lineBreakPositions(const String& text)
    {
        std::vector<size_t> positions;
        size_t length = text.length();
        std::u16string units = text.toUTF16NonGCString();
        LineBreakerIteratorPool::Entry key;
        key.locale = "en_US";
        RuntimeICUBinder::UBreakIterator* iterator = openLineBreakIterator(key);
        if (iterator) {
            RuntimeICUBinder::UErrorCode status = 0;
            // ICU keeps a pointer to the units instead of copying them, so the string must stay
            // alive and unchanged until the last ubrk_next.
            call<ICU::ubrk_setText>(iterator,
                reinterpret_cast<const RuntimeICUBinder::UChar*>(units.data()),
                static_cast<int32_t>(units.size()), &status);
            // UTF-16 offsets become character positions.
            size_t unit = 0;
            size_t character = 0;
            for (int32_t next = call<ICU::ubrk_next>(iterator); next >= 0;
                 next = call<ICU::ubrk_next>(iterator)) {
                // A surrogate pair is two units but one character, and a lone half counts as one.
                // For a letter, a pair and a space, the break at unit 4 becomes character 3.
                while (unit < static_cast<size_t>(next) && unit < units.size()) {
                    char16_t u = units[unit++];
                    if (u >= 0xd800 && u <= 0xdbff && unit < units.size() && units[unit] >= 0xdc00
                        && units[unit] <= 0xdfff)
                        ++unit;
                    ++character;
                }
                // ICU also reports the end of the text; it is dropped here because the length is
                // added once below. Without an iterator the whole text is one stretch.
                if (character < length)
                    positions.push_back(character);
            }
            closeLineBreakIterator(iterator);
        }
        positions.push_back(length);
        return positions;
    }

} // namespace

// Titlecases the first letter of each word, where previous tells whether the text begins one.
// After a letter, "bc d" becomes "bc D"; after a space it becomes "Bc D". In "foo-bar" the hyphen
// is not punctuation to isPunctuation, but the line-break opportunity after it starts a new word,
// which gives "Foo-Bar".
String* capitalize(String* text, char32_t previous)
{
    size_t length = text->length();
    std::u32string out;
    out.reserve(length);
    size_t i = 0;
    for (size_t end : lineBreakPositions(*text)) {
        while (i < end) {
            char32_t c = text->charAt(i);
            // From a line ending on, the rest of the stretch is copied unchanged.
            if (isLineEnding(c)) {
                for (; i < end; ++i)
                    out.push_back(text->charAt(i));
                break;
            }
            if (isSpaceLike(c) || isPunctuation(c)) {
                out.push_back(c);
                previous = c;
                // Takes the whole run of blanks and punctuation but stops at a line ending, which
                // the outer loop handles.
                for (++i; i < end; ++i) {
                    char32_t d = text->charAt(i);
                    if (!((isSpaceLike(d) && isBlank(d)) || d == 0xa0 || isPunctuation(d)))
                        break;
                    out.push_back(d);
                    previous = d;
                }
                continue;
            }
            if (isSpaceLike(previous) || isPunctuation(previous)) {
                out.push_back(static_cast<char32_t>(call<ICU::u_totitle>(static_cast<int32_t>(c))));
            } else {
                out.push_back(c);
            }
            previous = 0x20;
            for (++i; i < end; ++i) {
                char32_t d = text->charAt(i);
                if (isSpaceLike(d) || isPunctuation(d))
                    break;
                out.push_back(d);
            }
        }
        // A line-break opportunity starts a new word.
        previous = 0x20;
    }
    return String::fromUTF32Units(out);
}

bool FrameText::hasGeneratedText() const
{
    void* slot = nodeSlot();
    return slot && *static_cast<const uint64_t*>(slot) == kTextRecordKind;
}

String* FrameText::text() const
{
    if (hasGeneratedText())
        return static_cast<GeneratedTextRecord*>(nodeSlot())->text;
    Node* owner = node();
    if (owner && owner->isCharacterData())
        return static_cast<CharacterData*>(owner)->data();
    return String::emptyString;
}

void FrameText::setText(String* text)
{
    // Text that comes from character data is not replaced; only a frame with a record accepts new
    // text.
    if (!hasGeneratedText())
        return;
    auto* record = static_cast<GeneratedTextRecord*>(nodeSlot());
    String* next = text ? text : String::emptyString;
    // New text (a counter's value, a quote's depth) is laid out again: a
    // layout kept around it would show the old one.
    if (record->text != next && !(record->text && record->text->equals(next)))
        setFlag(NeedsLayout);
    record->text = next;
}

void FrameText::makeGeneratedText()
{
    // An existing record is kept along with its text, so calling this again is harmless. The new
    // record is given the node, as it takes the node's place in the slot.
    if (!hasGeneratedText())
        setNodeSlot(GeneratedTextRecord::create(node(), String::emptyString));
}

void FrameText::applyTextTransform(String* text)
{
    ComputedStyle* own = style();
    uint32_t transform = own ? own->textTransform() : 0;
    if (!transform)
        return;
    // The result goes into a record, which leaves the node's own data untransformed. The record
    // starts out empty, so the source text has to come in as the argument.
    makeGeneratedText();
    switch (transform) {
    case 1:
        setText(capitalize(text, previousCharacterForCapitalize()));
        break;
    case 2:
        setText(text->toUpperCase());
        break;
    case 3:
        setText(text->toLowerCase());
        break;
    default:
        break;
    }
}

// Walks backwards in tree order, passing over inline frames and empty texts. For "bc" right after
// an inline element holding "a" it finds "a", so the "b" is not capitalized. Any other kind of
// frame, or the end of the tree, counts as a space and so starts a word.
char32_t FrameText::previousCharacterForCapitalize() const
{
    auto lastDescendant = [](Frame* frame) {
        while (frame->lastChild())
            frame = frame->lastChild();
        return frame;
    };
    // Goes to the deepest last frame of the previous sibling, or up to the parent when there is
    // none, so a subtree already left is not entered again.
    auto stepBack = [&](const Frame* frame) -> Frame* {
        if (Frame* previous = frame->previousSibling())
            return lastDescendant(previous);
        return frame->treeParent();
    };
    Frame* frame = stepBack(this);
    while (frame) {
        // Empty texts must be skipped, since length() - 1 below would wrap on them.
        bool emptyText = frame->isFrameText() && static_cast<FrameText*>(frame)->text()->isEmpty();
        if (!frame->isFrameInline() && !emptyText) {
            if (frame->isFrameText()) {
                String* text = static_cast<FrameText*>(frame)->text();
                return text->charAt(text->length() - 1);
            }
            return 0x20;
        }
        frame = stepBack(frame);
    }
    return 0x20;
}

} // namespace Quendril
