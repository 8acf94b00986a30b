/*
 * Turns a computed style into readable multi-line text. dumpComputedStyle writes the fixed fields
 * first, then the shared data, then one line for each rare data entry in index order. Each rare
 * entry goes through entryText, which uses the kRareDataKinds table to tell values held in the
 * entry itself from separate records, and casts a record according to its kind. The small helpers
 * above it format lengths, colours and border sides so that every section prints them alike. Enum
 * values appear as plain numbers.
 */
#include "core/style/ComputedStyleDump.h"

#include "core/style/AnimationList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "platform/text/String.h"

#include <cinttypes>
#include <cstdio>

namespace Quendril {

namespace {

// A calc length may have no calc object behind it; that case gets a fixed text here, so toString()
// is never reached for it.
std::string lengthText(const Length& length)
{
    if (length.isCalc() && !length.calc())
        return "calc(unset)";
    return length.toString()->toUTF8String();
}

// Writes red, green, blue and alpha as two hex digits each, so 255, 0, 0, 128 becomes "#ff000080".
// With byte-sized channels that is nine characters plus the terminator, which fits the buffer.
std::string colorText(const Color& color)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "#%02x%02x%02x%02x", color.red, color.green, color.blue, color.alpha);
    return buffer;
}

// The separator goes before every item but the first, so there is no trailing space and a count of
// zero gives an empty string. The caller must pass a count no larger than the array.
std::string sides(const Length* lengths, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? " " : "") + lengthText(lengths[i]);
    return out;
}

// The stored colour is read only when hasColor() is true; otherwise the side is reported as
// following the current colour.
std::string borderSide(const BorderSide& side)
{
    return "style " + std::to_string(side.style()) + " " + lengthText(side.width) + " "
        + (side.hasColor() ? colorText(side.color) : std::string("currentcolor"));
}

std::string entryText(const ComputedStyleRareDataEntry& entry)
{
    // The kind indexes the table directly, so it must be a valid row number.
    const RareDataKindInfo& info = kRareDataKinds[entry.kind];
    void* record = entry.record();
    // Inline payloads return from this switch, so the record pointer is dereferenced only for the
    // remaining payload types.
    switch (info.payload) {
    case RareDataPayload::InlineLengthAuto:
    case RareDataPayload::InlineLengthCalc:
        return lengthText(entry.payload);
    case RareDataPayload::InlineColor:
        return colorText(Color::fromPayload(entry.payload.payloadWord()));
    case RareDataPayload::InlineWord:
    case RareDataPayload::InlinePointer: {
        // "0x", up to 16 hex digits and the terminator need 19 bytes.
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "0x%" PRIx64, entry.payload.payloadWord());
        return buffer;
    }
    default:
        break;
    }
    // Each cast below must match the type stored for that kind, since a void pointer gives the
    // compiler nothing to check. The record must be non-null for any kind that has its own case.
    switch (static_cast<RareDataKind>(entry.kind)) {
    case RareDataKind::Border: {
        auto* border = static_cast<BorderData*>(record);
        std::string out;
        // The labels pair with border->sides by index, so their order must follow that array.
        const char* names[] = { "top", "right", "bottom", "left" };
        for (int i = 0; i < 4; ++i)
            out += std::string(i ? "; " : "") + names[i] + " " + borderSide(border->sides[i]);
        return out;
    }
    case RareDataKind::BorderBlockStart:
    case RareDataKind::BorderBlockEnd:
    case RareDataKind::BorderInlineStart:
    case RareDataKind::BorderInlineEnd: {
        auto* side = static_cast<LogicalBorderSide*>(record);
        // Markers become one digit each, in array order: values 1 and 0 print as "10".
        std::string markers;
        for (uint8_t marker : side->markers)
            markers += marker ? '1' : '0';
        return borderSide(side->side) + " markers " + markers;
    }
    case RareDataKind::Padding:
    case RareDataKind::Margin:
    case RareDataKind::Inset:
        return sides(static_cast<BoxLengths*>(record)->sides, 4);
    case RareDataKind::Clip:
        return sides(static_cast<ClipRect*>(record)->sides, 4);
    case RareDataKind::BorderRadii:
        return sides(static_cast<BorderRadii*>(record)->radii, 8);
    case RareDataKind::PaddingBlockStart:
    case RareDataKind::PaddingBlockEnd:
    case RareDataKind::PaddingInlineEnd:
    case RareDataKind::PaddingInlineStart:
    case RareDataKind::MarginBlockStart:
    case RareDataKind::MarginBlockEnd:
    case RareDataKind::MarginInlineEnd:
    case RareDataKind::MarginInlineStart: {
        auto* logical = static_cast<LogicalLengthData*>(record);
        return std::string(logical->isSet ? lengthText(logical->value) : "unset") + " markers "
            + (logical->markers[0] ? '1' : '0') + (logical->markers[1] ? '1' : '0');
    }
    case RareDataKind::TransformOrigin: {
        // The cell is a holder whose data pointer may be null, which prints as "empty".
        TransformOriginData* origin = static_cast<TransformOriginCell*>(record)->data;
        return origin ? lengthText(origin->x) + " " + lengthText(origin->y) + " " + lengthText(origin->z) : "empty";
    }
    case RareDataKind::Background: {
        auto* background = static_cast<BackgroundData*>(record);
        std::string out = (background->colorIsCurrentColor ? std::string("currentcolor") : colorText(background->color))
            + " layers " + std::to_string(background->layerCount());
        // Only the positions of each layer are listed; the count before them shows how many to
        // expect.
        for (size_t i = 0; i < background->layerCount(); ++i)
            out += "; " + lengthText(background->positionX(i)) + " " + lengthText(background->positionY(i));
        return out;
    }
    case RareDataKind::Animations:
        return "entries " + std::to_string(static_cast<AnimationList*>(record)->items.size());
    case RareDataKind::Transitions:
        return "entries " + std::to_string(static_cast<TransitionList*>(record)->items.size());
    // Kinds without a case of their own still show up in the dump, but without their contents.
    default:
        return "record";
    }
}

} // namespace

std::string dumpComputedStyle(const ComputedStyle& style)
{
    std::string out;
    out += "display " + std::to_string(style.display()) + " (cascaded " + std::to_string(style.originalDisplay())
        + ") position " + std::to_string(style.position()) + " float " + std::to_string(style.floating())
        + " overflow " + std::to_string(style.overflowX()) + "/" + std::to_string(style.overflowY()) + "\n";
    // The longest result is 54 characters plus the terminator, given a 32-bit and a 64-bit flag
    // word, so widening the text means checking this size again.
    char flags[64];
    std::snprintf(flags, sizeof(flags), "inherited 0x%08x non-inherited 0x%016" PRIx64 "\n", style.inheritedFlags(),
        style.nonInheritedFlags());
    out += flags;
    out += "color " + colorText(style.color()) + " font-size " + lengthText(style.fontSize()) + " line-height "
        + lengthText(style.lineHeight()) + "\n";
    // Without shared data a single line stands in for the whole group, and none of the getters in
    // the other branch are called.
    if (!style.sharedData()) {
        out += "shared: defaults\n";
    } else {
        out += std::string("shared") + (style.ownsSharedData() ? " (own)" : "") + ": letter-spacing "
            + lengthText(style.letterSpacing()) + " text-indent " + lengthText(style.textIndent()) + " word-spacing "
            + lengthText(style.wordSpacing()) + " border-spacing " + lengthText(style.borderSpacingHorizontal()) + " "
            + lengthText(style.borderSpacingVertical()) + " stroke-width " + lengthText(style.strokeWidth()) + " fill "
            + (style.fill()->kind == SVGPaint::CurrentColor ? std::string("currentcolor") : colorText(style.fill()->color))
            + " text-shadows " + std::to_string(style.textShadowCount()) + "\n";
    }
    for (size_t i = 0; i < style.rareDataCount(); ++i) {
        const ComputedStyleRareDataEntry& entry = style.rareDataAt(i);
        out += "rare " + std::to_string(entry.kind) + " " + kRareDataKinds[entry.kind].name + ": " + entryText(entry) + "\n";
    }
    return out;
}

} // namespace Quendril
