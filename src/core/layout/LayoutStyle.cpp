/*
 * Keeps the rarely set style values as entries of ComputedStyle, each found by its RareDataKind.
 * The readers look an entry up without creating it, and the setters create it on demand. A value
 * is held as a Length number, as a raw 32-bit word in the Length's payload, or as a record, so a
 * reader has to use the same form as the setter of that kind.
 */
#include "core/layout/LayoutStyle.h"

#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyleRecords.h"

namespace Quendril {

namespace LayoutStyle {

    float opacity(const ComputedStyle& style)
    {
        const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::Opacity);
        return entry ? entry->payload.value() : 1;
    }

    void setOpacity(ComputedStyle& style, float value)
    {
        *style.ensureLength(RareDataKind::Opacity) = Length(value, Length::Number);
    }

    // The entry's presence is the whole answer, not its value: after setZIndex(style, 0) this is
    // true, though the stored word is 0.
    bool hasExplicitZIndex(const ComputedStyle& style)
    {
        return style.findRareData(RareDataKind::ZIndex);
    }

    void setZIndex(ComputedStyle& style, int32_t value)
    {
        // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF; whoever reads the word
        // has to cast it back to int32_t.
        style.ensureLength(RareDataKind::ZIndex)->setPayloadWord(static_cast<uint32_t>(value));
    }

    bool decorationBreakClones(const ComputedStyle& style)
    {
        const ComputedStyleRareDataEntry* entry
            = style.findRareData(RareDataKind::BoxDecorationBreak);
        return entry && entry->payload.payloadWord();
    }

    bool hasTransforms(const ComputedStyle& style)
    {
        const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::Transform);
        return entry && entry->record();
    }

    bool hasMaskLayers(const ComputedStyle& style)
    {
        BackgroundLayerList* masks = style.maskLayers();
        return masks && masks->layerCount();
    }

    const CounterDirectives* counterResets(const ComputedStyle& style)
    {
        return style.rareRecord<CounterDirectives>(RareDataKind::CounterReset);
    }

    const CounterDirectives* counterIncrements(const ComputedStyle& style)
    {
        return style.rareRecord<CounterDirectives>(RareDataKind::CounterIncrement);
    }

    void addCounterDirective(ComputedStyle& style, bool reset, String* name, int32_t value)
    {
        // Directives add up in call order, with no check for a name that is already listed.
        auto* directives = style.ensureRecord<CounterDirectives>(
            reset ? RareDataKind::CounterReset : RareDataKind::CounterIncrement);
        directives->directives.append({ name, value });
    }

    const ContentData* content(const ComputedStyle& style)
    {
        return style.rareRecord<ContentData>(RareDataKind::Content);
    }

    void addContentQuote(ComputedStyle& style, int32_t quoteKind)
    {
        // The quote kind travels in the item's pointer field as a plain number (close is the
        // pointer value 1), so the item kind must be checked before that field is ever
        // dereferenced.
        style.ensureRecord<ContentData>(RareDataKind::Content)
            ->items.append(
                { kContentQuote, reinterpret_cast<void*>(static_cast<intptr_t>(quoteKind)) });
    }

} // namespace LayoutStyle

} // namespace Quendril
