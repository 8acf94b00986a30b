/*
 * Holds and fills the computed values of one element's style. Inherited values are copied from the
 * parent style, except for a group kept in a shared block: a child points at its parent's block
 * and gets a copy of its own when it first writes a different value. Less common values are
 * entries in a list tagged by kind, with a bit mask that answers quickly when a kind is absent.
 * Setters of physical sides leave markers on the matching logical sides, and setters of logical
 * sides clear them, which records which was written last. Blocks come from the garbage collector,
 * and the two main records tell it exactly which words to trace.
 */
#include "core/style/ComputedStyle.h"

#include "core/style/AnimationList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/CounterStyle.h"
#include "core/style/FilterFunction.h"
#include "core/style/GridStyleData.h"
#include "core/style/WillChangeData.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc/gc_typed.h>

#include <cstring>
#include <initializer_list>

namespace Quendril {

namespace {

// A descriptor that marks the given byte offsets' words as possible
// pointers; built once per record type.
GC_descr makeDescriptor(size_t objectSize, std::initializer_list<size_t> pointerOffsets)
{
    // One bit stands for one word of the record. With 8-byte words a field at offset 24 sets bit
    // 3, and the eight words of the bitmap cover 512 words of record.
    GC_word bitmap[8] = {};
    static_assert(sizeof(bitmap) * 8 >= 256, "the bitmap covers the records");
    for (size_t offset : pointerOffsets)
        GC_set_bit(bitmap, offset / sizeof(GC_word));
    // The length is given in words, not bytes. A word whose bit is clear is not traced, so a
    // pointer stored there does not keep its target alive.
    return GC_make_descriptor(bitmap, objectSize / sizeof(GC_word));
}

void* allocateTyped(size_t size, GC_descr descriptor)
{
    void* block = GC_malloc_explicitly_typed(size, descriptor);
    // A failed allocation ends the process here, so the operators new below never hand null to a
    // constructor.
    RELEASE_ASSERT(block);
    std::memset(block, 0, size);
    return block;
}

// Null until a resolver is installed, and the getter returns that null as it is. One pointer
// serves all styles, and installing another replaces it.
PseudoElementStyleResolver s_pseudoElementStyleResolver = nullptr;

} // namespace

void setPseudoElementStyleResolver(PseudoElementStyleResolver resolver) { s_pseudoElementStyleResolver = resolver; }
PseudoElementStyleResolver pseudoElementStyleResolver() { return s_pseudoElementStyleResolver; }

bool SVGPaint::equals(const SVGPaint& other) const
{
    // The cheap fields are compared first. After that a missing url matches only another missing
    // one: null with null is equal, null with a string is not, and two strings are compared by
    // equals rather than by address.
    if (kind != other.kind || color != other.color)
        return false;
    if (!url || !other.url)
        return url == other.url;
    return url->equals(other.url);
}

FontFamilyList* FontFamilyList::create(String* const* families, size_t count)
{
    // The record already has room for one family, so three families add two pointers. The test for
    // zero is needed because count is unsigned: 0 - 1 would wrap to a huge size.
    size_t size = sizeof(FontFamilyList) + (count ? count - 1 : 0) * sizeof(String*);
    // Plain GC_MALLOC memory is scanned word by word, so the family strings stay reachable without
    // a descriptor.
    auto* list = static_cast<FontFamilyList*>(GC_MALLOC(size));
    RELEASE_ASSERT(list);
    list->count = count;
    for (size_t i = 0; i < count; ++i)
        list->families[i] = families[i];
    return list;
}

// ---- The shared block -------------------------------------------------------------

void* ComputedStyleSharedData::operator new(size_t size)
{
    // The pointers and every Length value word (a calc expression stays
    // reachable through the block).
    using S = ComputedStyleSharedData;
    // Built at the first allocation and reused. A new field that can hold a collected pointer must
    // be added to this list, or the collector may free its target while the block still uses it.
    // Just the word at the given offset is marked, so the pointer has to lie in the first word of
    // the field.
    static const GC_descr descriptor = makeDescriptor(sizeof(S),
        { offsetof(S, m_letterSpacing), offsetof(S, m_textIndent), offsetof(S, m_wordSpacing),
            offsetof(S, m_borderSpacingHorizontal), offsetof(S, m_borderSpacingVertical), offsetof(S, m_fill),
            offsetof(S, m_stroke), offsetof(S, m_strokeWidth), offsetof(S, m_textShadow),
            offsetof(S, m_listStyleType), offsetof(S, m_listStyleImageURL), offsetof(S, m_listStyleImage) });
    // A derived class would ask for a larger size, and its extra fields would not be covered by
    // the descriptor.
    RELEASE_ASSERT(size == sizeof(S));
    return allocateTyped(size, descriptor);
}

// Several styles can point to one block, so an explicit delete is valid only when no other style
// still holds it. Otherwise the block is left to the collector.
void ComputedStyleSharedData::operator delete(void* block) { GC_FREE(block); }

// These starting values match what the getters of ComputedStyle answer when there is no block:
// black fill, transparent stroke, disc marker, empty image URL. Creating a block in order to write
// one value must not change what the others report.
ComputedStyleSharedData::ComputedStyleSharedData()
    : m_fill(new SVGPaint)
    , m_stroke(new SVGPaint)
    , m_listStyleType(CounterStyle::disc())
    , m_listStyleImageURL(String::emptyString)
{
    m_fill->color = Color(0, 0, 0, 255);
    m_stroke->color = Color::transparent();
}

// Pointers are copied as they are, so both blocks share the same paints, counter style and image.
// Replace a paint through its setter instead of changing it in place, or the other block changes
// too. A member added to the class must be added here as well, or a copy would fall back to its
// starting value.
ComputedStyleSharedData::ComputedStyleSharedData(const ComputedStyleSharedData& other)
    : m_flags(other.m_flags)
    , m_letterSpacing(other.m_letterSpacing)
    , m_textIndent(other.m_textIndent)
    , m_wordSpacing(other.m_wordSpacing)
    , m_borderSpacingHorizontal(other.m_borderSpacingHorizontal)
    , m_borderSpacingVertical(other.m_borderSpacingVertical)
    , m_fill(other.m_fill)
    , m_fillOpacity(other.m_fillOpacity)
    , m_stroke(other.m_stroke)
    , m_strokeOpacity(other.m_strokeOpacity)
    , m_strokeWidth(other.m_strokeWidth)
    , m_strokeLineCap(other.m_strokeLineCap)
    , m_strokeLineJoin(other.m_strokeLineJoin)
    , m_strokeMiterLimit(other.m_strokeMiterLimit)
    , m_listStylePosition(other.m_listStylePosition)
    , m_listStyleType(other.m_listStyleType)
    , m_listStyleImageURL(other.m_listStyleImageURL)
    , m_listStyleImage(other.m_listStyleImage)
    , m_caretColor(other.m_caretColor)
{
    // A buffer of its own, of the smallest power of two above the count.
    const GCVector<ShadowData>& shadows = other.m_textShadow;
    // An empty list gets no buffer. Otherwise one shadow reserves 2 places, three reserve 4 and
    // four reserve 8.
    if (shadows.size()) {
        uint64_t capacity = 1;
        while (capacity <= shadows.size())
            capacity <<= 1;
        m_textShadow.reserve(capacity);
        for (uint64_t i = 0; i < shadows.size(); ++i)
            m_textShadow.append(shadows[i]);
    }
}

// ---- The record -------------------------------------------------------------------------

void* ComputedStyle::operator new(size_t size)
{
    using S = ComputedStyle;
    // The rare records are reached through m_rareData, so leaving it out would let the collector
    // free them while the style is in use. The same rule holds here as for the shared block: a new
    // field that can hold a collected pointer has to be listed.
    static const GC_descr descriptor = makeDescriptor(sizeof(S),
        { offsetof(S, m_fontFamily), offsetof(S, m_fontSize), offsetof(S, m_lineHeight), offsetof(S, m_sharedData),
            offsetof(S, m_font), offsetof(S, m_rareData) });
    RELEASE_ASSERT(size == sizeof(S));
    return allocateTyped(size, descriptor);
}

void ComputedStyle::operator delete(void* block) { GC_FREE(block); }

// Three packed fields start with values other than zero: 6 from bit 45, 6 from bit 49 and 5 from
// bit 52. The cast comes before the shift because shifting a 32-bit integer that far is undefined.
ComputedStyle::ComputedStyle()
    : m_nonInheritedFlags((uint64_t(6) << 45) | (uint64_t(6) << 49) | (uint64_t(5) << 52))
{
}

ComputedStyle* ComputedStyle::createInheriting(const ComputedStyle& parent)
{
    // The constructor gives the non-inherited part its starting values, and the next call then
    // fills in just what comes from the parent.
    auto* style = new ComputedStyle;
    style->initializeInheriting(parent);
    return style;
}

void ComputedStyle::initializeInheriting(const ComputedStyle& parent)
{
    // Bit 19 says that a style owns its shared block; ensureUniqueSharedData sets it. Were it
    // copied, the child would take the parent's block for its own and write its values into the
    // parent's style.
    m_inheritedFlags = parent.m_inheritedFlags & ~(1u << 19);
    m_fontFamily = parent.m_fontFamily;
    m_color = parent.m_color;
    m_fontSize = parent.m_fontSize;
    m_lineHeight = parent.m_lineHeight;
    // Just the pointer is copied. The parent keeps its ownership bit, so a later write to the
    // parent's shared values would show in this child too, as long as the child has no block of
    // its own. Finish the parent's shared values before children inherit from it.
    m_sharedData = parent.m_sharedData;
}

int32_t ComputedStyle::zIndex() const
{
    const ComputedStyleRareDataEntry* entry = findRareData(RareDataKind::ZIndex);
    // The low 32 bits of the payload word hold the number. A missing entry and a stored 0 both
    // read as 0, so a caller that must tell them apart has to look for the entry.
    return entry ? static_cast<int32_t>(static_cast<uint32_t>(entry->payload.payloadWord())) : 0;
}

void ComputedStyle::setZIndex(int32_t value)
{
    // The cast to unsigned keeps the sign from spreading into the upper half of the word: -1 is
    // stored as 0xFFFFFFFF and reads back as -1.
    ensureLength(RareDataKind::ZIndex)->setPayloadWord(static_cast<uint32_t>(value));
}

uint32_t ComputedStyle::appearance() const
{
    const ComputedStyleRareDataEntry* entry = findRareData(RareDataKind::Appearance);
    return entry ? static_cast<uint32_t>(entry->payload.payloadWord()) : 0;
}

void ComputedStyle::setAppearance(uint32_t value) { ensureLength(RareDataKind::Appearance)->setPayloadWord(value); }

uint32_t ComputedStyle::userSelect() const
{
    const ComputedStyleRareDataEntry* entry = findRareData(RareDataKind::UserSelect);
    // The fallback is a named value, unlike the plain 0 that appearance and resize give without an
    // entry.
    return entry ? static_cast<uint32_t>(entry->payload.payloadWord()) : UserSelectAuto;
}

void ComputedStyle::setUserSelect(uint32_t value) { ensureLength(RareDataKind::UserSelect)->setPayloadWord(value); }

uint32_t ComputedStyle::resize() const
{
    const ComputedStyleRareDataEntry* entry = findRareData(RareDataKind::Resize);
    return entry ? static_cast<uint32_t>(entry->payload.payloadWord()) : 0;
}

void ComputedStyle::setResize(uint32_t value) { ensureLength(RareDataKind::Resize)->setPayloadWord(value); }

const WillChangeData* ComputedStyle::willChange() const
{
    return rareRecord<const WillChangeData>(RareDataKind::WillChange);
}

void ComputedStyle::setWillChange(const WillChangeData* data)
{
    // The record is stored by pointer, not copied, and null removes the entry. The const_cast is
    // there because entries keep untyped mutable pointers; willChange hands the record out as
    // const again.
    replaceRareData(RareDataKind::WillChange, const_cast<WillChangeData*>(data));
}

bool ComputedStyle::willChangeRequestsLayer() const
{
    const WillChangeData* data = willChange();
    return data && data->requestsLayer();
}

bool ComputedStyle::hasPseudoStyleRules(uint32_t kind) const
{
    // Both first-line kinds share one bit. The kind number is itself the position of the bit, so
    // the range check also keeps other kinds from reading flags that mean something else.
    if (kind == FirstLineInherited)
        kind = FirstLine;
    return kind >= FirstLine && kind <= After && bits(kind, 1);
}

void ComputedStyle::setHasPseudoStyleRules(uint32_t kind, bool value)
{
    if (kind == FirstLineInherited)
        kind = FirstLine;
    // A kind outside the range is ignored without notice, since writing its bit would alter an
    // unrelated flag.
    if (kind >= FirstLine && kind <= After)
        setBits(kind, 1, value);
}

// Every write to a shared value has to come through here. Writing through m_sharedData directly
// would change the parent and all other styles that share the block.
ComputedStyleSharedData* ComputedStyle::ensureUniqueSharedData()
{
    if (ownsSharedData())
        return m_sharedData;
    // With no block yet, a new one with the starting values is made; otherwise the inherited one
    // is cloned. Pointers taken from the old block before this call, such as those from
    // textShadowAt, still refer to the old block.
    m_sharedData = m_sharedData ? new ComputedStyleSharedData(*m_sharedData) : new ComputedStyleSharedData;
    // Once the bit is set, further writes reuse this block, so a style clones at most once however
    // many shared values it sets.
    setInheritedBits(19, 1, 1);
    return m_sharedData;
}

// ---- Shared values with their defaults -----------------------------------------------

Length ComputedStyle::letterSpacing() const { return m_sharedData ? m_sharedData->m_letterSpacing : Length(0, Length::Fixed); }
Length ComputedStyle::textIndent() const { return m_sharedData ? m_sharedData->m_textIndent : Length(0, Length::Fixed); }
Length ComputedStyle::wordSpacing() const { return m_sharedData ? m_sharedData->m_wordSpacing : Length(0, Length::Fixed); }
Length ComputedStyle::borderSpacingHorizontal() const
{
    return m_sharedData ? m_sharedData->m_borderSpacingHorizontal : Length(0, Length::Fixed);
}
Length ComputedStyle::borderSpacingVertical() const
{
    return m_sharedData ? m_sharedData->m_borderSpacingVertical : Length(0, Length::Fixed);
}
// The fallbacks for a style without a block are repeated as default arguments in the setters
// below, and the two must agree. Take a miter limit of 4: the setter finds it equal to the default
// and stores nothing, and the getter then has to answer 4 by itself.
Length ComputedStyle::strokeWidth() const { return m_sharedData ? m_sharedData->m_strokeWidth : Length(1, Length::Fixed); }
float ComputedStyle::strokeMiterLimit() const { return m_sharedData ? m_sharedData->m_strokeMiterLimit : 4; }
float ComputedStyle::fillOpacity() const { return m_sharedData ? m_sharedData->m_fillOpacity : 1; }
float ComputedStyle::strokeOpacity() const { return m_sharedData ? m_sharedData->m_strokeOpacity : 1; }
int32_t ComputedStyle::strokeLineCap() const { return m_sharedData ? m_sharedData->m_strokeLineCap : 0; }
int32_t ComputedStyle::strokeLineJoin() const { return m_sharedData ? m_sharedData->m_strokeLineJoin : 2; }
// Four values are packed in m_flags: fill rule in bit 0, text transform in bits 1 and 2, image
// rendering in bits 6 and 7, pointer events in bits 14 to 17. Flags of 0x4000 give pointer events
// 1. The shifts and widths must match those in the setters, and the fallbacks must match
// kDefaultFlags.
uint32_t ComputedStyle::fillRule() const { return m_sharedData ? m_sharedData->m_flags & 1 : 0; }
uint32_t ComputedStyle::pointerEvents() const { return m_sharedData ? (m_sharedData->m_flags >> 14) & 15 : 1; }
uint32_t ComputedStyle::imageRendering() const { return m_sharedData ? (m_sharedData->m_flags >> 6) & 3 : 0; }
uint32_t ComputedStyle::textTransform() const { return m_sharedData ? (m_sharedData->m_flags >> 1) & 3 : 0; }

const SVGPaint* ComputedStyle::opaqueBlackPaint()
{
    static const SVGPaint* const black = [] {
        // Uncollectable memory is never freed by the collector, so one paint can serve every style
        // without a block for the life of the process. It comes without a constructor call, hence
        // the placement new.
        auto* paint = static_cast<SVGPaint*>(GC_MALLOC_UNCOLLECTABLE(sizeof(SVGPaint)));
        new (paint) SVGPaint;
        paint->color = Color(0, 0, 0, 255);
        return paint;
    }();
    return black;
}

const SVGPaint* ComputedStyle::fill() const { return m_sharedData ? m_sharedData->m_fill : opaqueBlackPaint(); }

const SVGPaint* ComputedStyle::stroke() const
{
    static const SVGPaint* const transparent = [] {
        auto* paint = static_cast<SVGPaint*>(GC_MALLOC_UNCOLLECTABLE(sizeof(SVGPaint)));
        new (paint) SVGPaint;
        paint->color = Color::transparent();
        return paint;
    }();
    // The same paint object goes to every style that has no block, so it must not be modified
    // through a cast.
    return m_sharedData ? m_sharedData->m_stroke : transparent;
}

CounterStyle* ComputedStyle::listStyleType() const
{
    return m_sharedData ? m_sharedData->m_listStyleType : CounterStyle::disc();
}
String* ComputedStyle::listStyleImageURL() const
{
    return m_sharedData ? m_sharedData->m_listStyleImageURL : String::emptyString;
}
ImageResource* ComputedStyle::listStyleImage() const { return m_sharedData ? m_sharedData->m_listStyleImage : nullptr; }
int32_t ComputedStyle::listStylePosition() const { return m_sharedData ? m_sharedData->m_listStylePosition : 0; }
Color ComputedStyle::caretColor() const { return m_sharedData ? m_sharedData->m_caretColor : Color(0, 0, 0, 255); }
size_t ComputedStyle::textShadowCount() const { return m_sharedData ? m_sharedData->m_textShadow.size() : 0; }
const ShadowData* ComputedStyle::textShadowAt(size_t index) const
{
    // Without a block the count is 0, so every index fails the test and m_sharedData is not
    // touched. The pointer leads into the list and must not be kept across a change of the
    // shadows.
    return index < textShadowCount() ? &m_sharedData->m_textShadow[index] : nullptr;
}

void ComputedStyle::setSharedLength(Length ComputedStyleSharedData::*field, const Length& value, const Length& defaultValue)
{
    // The comparison is with the value the style reports now, which may be inherited. Setting a
    // fixed length equal to the parent's therefore keeps the block shared and saves a clone.
    Length current = m_sharedData ? m_sharedData->*field : defaultValue;
    // Numbers are compared only when both lengths are fixed, since 10 percent and a fixed 10 have
    // the same number but differ. Any other type is written even if nothing changes.
    if (value.isFixed() && current.isFixed() && current.value() == value.value())
        return;
    ensureUniqueSharedData()->*field = value;
}

void ComputedStyle::setLetterSpacing(const Length& value)
{
    setSharedLength(&ComputedStyleSharedData::m_letterSpacing, value, Length(0, Length::Fixed));
}
void ComputedStyle::setTextIndent(const Length& value)
{
    setSharedLength(&ComputedStyleSharedData::m_textIndent, value, Length(0, Length::Fixed));
}
void ComputedStyle::setWordSpacing(const Length& value)
{
    setSharedLength(&ComputedStyleSharedData::m_wordSpacing, value, Length(0, Length::Fixed));
}
void ComputedStyle::setBorderSpacingHorizontal(const Length& value)
{
    setSharedLength(&ComputedStyleSharedData::m_borderSpacingHorizontal, value, Length(0, Length::Fixed));
}
void ComputedStyle::setBorderSpacingVertical(const Length& value)
{
    setSharedLength(&ComputedStyleSharedData::m_borderSpacingVertical, value, Length(0, Length::Fixed));
}
void ComputedStyle::setStrokeWidth(const Length& value)
{
    setSharedLength(&ComputedStyleSharedData::m_strokeWidth, value, Length(1, Length::Fixed));
}
// Paints are stored without comparing, so these two setters give the style its own block even when
// the same paint is set again.
void ComputedStyle::setFillPaint(SVGPaint* paint) { ensureUniqueSharedData()->m_fill = paint; }
void ComputedStyle::setStrokePaint(SVGPaint* paint) { ensureUniqueSharedData()->m_stroke = paint; }

void ComputedStyle::setSharedFlagBits(unsigned shift, unsigned width, uint32_t value)
{
    // For pointer events, shift 14 and width 4 give the mask 0x3C000, and the value 3 becomes
    // 0xC000. Bits that do not fit the width are cut off, so 17 would be stored as 1. The width
    // must stay below 32, where the shift would be undefined.
    uint32_t mask = ((1u << width) - 1) << shift;
    value = (value << shift) & mask;
    // Without a block the comparison uses the flags a new block starts with, so setting a default
    // value allocates nothing.
    if (((m_sharedData ? m_sharedData->m_flags : ComputedStyleSharedData::kDefaultFlags) & mask) == value)
        return;
    ComputedStyleSharedData* shared = ensureUniqueSharedData();
    shared->m_flags = (shared->m_flags & ~mask) | value;
}

// T is deduced from all three arguments, so the default must have exactly the type of the field:
// 1.0f for a float, where a plain 1 would not compile.
template<typename T> void ComputedStyle::setSharedValue(T ComputedStyleSharedData::*field, T value, T defaultValue)
{
    if ((m_sharedData ? m_sharedData->*field : defaultValue) == value)
        return;
    ensureUniqueSharedData()->*field = value;
}

void ComputedStyle::setFillOpacity(float value) { setSharedValue(&ComputedStyleSharedData::m_fillOpacity, value, 1.0f); }
void ComputedStyle::setStrokeOpacity(float value)
{
    setSharedValue(&ComputedStyleSharedData::m_strokeOpacity, value, 1.0f);
}
void ComputedStyle::setStrokeLineCap(int32_t value) { setSharedValue(&ComputedStyleSharedData::m_strokeLineCap, value, 0); }
void ComputedStyle::setStrokeLineJoin(int32_t value)
{
    setSharedValue(&ComputedStyleSharedData::m_strokeLineJoin, value, 2);
}
void ComputedStyle::setStrokeMiterLimit(float value)
{
    setSharedValue(&ComputedStyleSharedData::m_strokeMiterLimit, value, 4.0f);
}
void ComputedStyle::setFillRule(uint32_t value) { setSharedFlagBits(0, 1, value); }
void ComputedStyle::setImageRendering(uint32_t value) { setSharedFlagBits(6, 2, value); }
void ComputedStyle::setPointerEvents(uint32_t value) { setSharedFlagBits(14, 4, value); }
void ComputedStyle::setListStyleImageURL(String* url) { ensureUniqueSharedData()->m_listStyleImageURL = url; }

namespace {

bool sameShadow(const ShadowData& a, const ShadowData& b)
{
    // The colour is compared even when neither shadow has one set. Two such shadows may count as
    // different, which costs a needless write but never loses a change.
    return a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.blur == b.blur && a.spread == b.spread
        && a.color == b.color && a.hasColor == b.hasColor && a.inset == b.inset;
}

bool sameShadows(const GCVector<ShadowData>& list, const ShadowData* shadows, size_t count)
{
    // The sizes must match before the loop, which indexes both lists with the same count.
    if (list.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!sameShadow(list[i], shadows[i]))
            return false;
    }
    return true;
}

void storeShadows(GCVector<ShadowData>& list, const ShadowData* shadows, size_t count)
{
    // The list is emptied before the new shadows are read, so shadows must not point into this
    // same list.
    list.clear();
    if (!count)
        return;
    uint64_t capacity = 1;
    // The same growth rule as in the copy constructor of the shared block: two shadows reserve 4
    // places.
    while (capacity <= count)
        capacity <<= 1;
    list.reserve(capacity);
    for (size_t i = 0; i < count; ++i)
        list.append(shadows[i]);
}

} // namespace

void TextShadowVector::assign(ComputedStyle& style, const ShadowData* shadows, size_t count)
{
    // Clearing a list that was never set would otherwise create a block just to hold nothing.
    if (!style.m_sharedData && !count)
        return;
    // An inherited list with the same shadows stays shared with the parent.
    if (style.m_sharedData && sameShadows(style.m_sharedData->m_textShadow, shadows, count))
        return;
    storeShadows(style.ensureUniqueSharedData()->m_textShadow, shadows, count);
}

void ComputedStyle::setBoxShadow(const ShadowData* shadows, size_t count)
{
    // Box shadows are rare data and so are not inherited. Setting none over an existing list
    // empties it but keeps the entry, so finding the entry does not mean that there is a shadow.
    auto* existing = rareRecord<ShadowVector>(RareDataKind::BoxShadow);
    if (!existing && !count)
        return;
    if (existing && sameShadows(existing->shadows, shadows, count))
        return;
    storeShadows(ensureRecord<ShadowVector>(RareDataKind::BoxShadow)->shadows, shadows, count);
}

// ---- Rare data --------------------------------------------------------------------------

const ComputedStyleRareDataEntry* ComputedStyle::findRareData(RareDataKind kind) const
{
    // A clear bit proves that the kind is absent and saves the scan. A set bit is still confirmed
    // by comparing kinds. The returned pointer leads into the list and may dangle after the next
    // entry is added or removed.
    if (!(m_rareKindBits & rareKindBit(static_cast<int32_t>(kind))))
        return nullptr;
    for (uint64_t i = 0; i < m_rareData.size(); ++i) {
        if (m_rareData[i].kind == static_cast<int32_t>(kind))
            return &m_rareData[i];
    }
    return nullptr;
}

ComputedStyleRareDataEntry* ComputedStyle::findEntry(RareDataKind kind)
{
    return const_cast<ComputedStyleRareDataEntry*>(findRareData(kind));
}

// Returns the entry for the kind, creating it if needed. What the pointer leads to depends on
// kRareDataKinds: the separate record for Record kinds, the payload inside the entry for the
// others. The caller has to cast accordingly.
void* ComputedStyle::ensureRareData(RareDataKind kind)
{
    if (ComputedStyleRareDataEntry* entry = findEntry(kind)) {
        if (kRareDataKinds[static_cast<int32_t>(kind)].payload == RareDataPayload::Record)
            return entry->record();
        // This address lies inside m_rareData, and adding another kind may move the entries. Use
        // it at once; a record, by contrast, stays where it was allocated.
        return &entry->payload;
    }
    int32_t index = static_cast<int32_t>(kind);
    // Checked before the index is used to read the table of kinds.
    RELEASE_ASSERT(index >= 0 && index < kRareDataKindCount);
    ComputedStyleRareDataEntry entry { index, Length() };
    switch (kRareDataKinds[index].payload) {
    case RareDataPayload::Unused:
        RELEASE_ASSERT_NOT_REACHED();
        break;
    // The inline kinds start from the default Length the entry was built with.
    case RareDataPayload::InlineWord:
    case RareDataPayload::InlineColor:
    case RareDataPayload::InlinePointer:
    case RareDataPayload::InlineLengthAuto:
        break;
    case RareDataPayload::InlineLengthCalc:
        // The cast picks the Length constructor for calc expressions, so the entry has the calc
        // type from the start, though it has no expression yet.
        entry.payload = Length(static_cast<CalcSum*>(nullptr));
        break;
    case RareDataPayload::Record: {
        void* record = nullptr;
        // The macro turns the list of record kinds into one case for each, creating the type
        // paired with the name. A kind that the table calls a Record but that is not in that list
        // ends in the assertion.
        switch (kind) {
#define QUENDRIL_NEW_RARE_RECORD(name, type) \
    case RareDataKind::name:                 \
        record = new type;                   \
        break;
            QUENDRIL_RARE_DATA_RECORDS(QUENDRIL_NEW_RARE_RECORD)
#undef QUENDRIL_NEW_RARE_RECORD
        default:
            RELEASE_ASSERT_NOT_REACHED();
        }
        // The payload holds the address of the record as a plain word. That is why replaceRareData
        // can swap in another record without knowing its type.
        entry.payload.setPayloadWord(reinterpret_cast<uintptr_t>(record));
        appendRareData(entry);
        return record;
    }
    }
    appendRareData(entry);
    // The address is taken from the list, not from the local entry, which is gone after the
    // return.
    return &m_rareData.last().payload;
}

Length ComputedStyle::rareLength(RareDataKind kind) const
{
    const ComputedStyleRareDataEntry* entry = findRareData(kind);
    // Suits kinds whose initial value is the default Length. Padding and margin start at a fixed 0
    // and have getters of their own.
    return entry ? entry->payload : Length();
}

void ComputedStyle::removeRareData(RareDataKind kind)
{
    // The scan stops at the first match, which is enough because ensureRareData and
    // replaceRareData keep at most one entry for a kind.
    for (uint64_t i = 0; i < m_rareData.size(); ++i) {
        if (m_rareData[i].kind == static_cast<int32_t>(kind)) {
            m_rareData.removeAt(i);
            // The mask is rebuilt from the entries that remain instead of clearing one bit, which
            // stays right even if two kinds map to the same bit.
            m_rareKindBits = 0;
            for (uint64_t j = 0; j < m_rareData.size(); ++j)
                m_rareKindBits |= rareKindBit(m_rareData[j].kind);
            return;
        }
    }
}

void ComputedStyle::replaceRareData(RareDataKind kind, void* record)
{
    // Removing first keeps the kind unique. The old record is not freed here, as something else
    // may still refer to it.
    removeRareData(kind);
    if (!record)
        return;
    ComputedStyleRareDataEntry entry { static_cast<int32_t>(kind), Length() };
    entry.payload.setPayloadWord(reinterpret_cast<uintptr_t>(record));
    appendRareData(entry);
}

void ComputedStyle::appendRareData(const ComputedStyleRareDataEntry& entry)
{
    // The list and the mask change together: an entry without its bit would never be found by
    // findRareData.
    m_rareData.append(entry);
    m_rareKindBits |= rareKindBit(entry.kind);
}

void ComputedStyle::setClip(const Length* sides)
{
    // Null means no clip at all, and the entry goes. Otherwise four lengths are read, so sides
    // must point to at least four.
    if (!sides) {
        removeRareData(RareDataKind::Clip);
        return;
    }
    auto* clip = ensureRecord<ClipRect>(RareDataKind::Clip);
    for (int i = 0; i < 4; ++i)
        clip->sides[i] = sides[i];
}

void ComputedStyle::setGridTemplateAreas(const GridTemplateAreas& areas)
{
    *ensureRecord<GridTemplateAreas>(RareDataKind::GridTemplateAreas) = areas;
}

void ComputedStyle::setBorderImageWidths(const BorderImageLength widths[4])
{
    // The border record and its image part are both created on demand. The array parameter is
    // really a pointer, so nothing checks that the caller passes four widths.
    BorderImageData* image = BorderData::ensureImage(ensureBorder()->image);
    for (int i = 0; i < 4; ++i)
        image->widths[i] = widths[i];
}

void ComputedStyle::setBorderImageOutsets(const BorderImageLength outsets[4])
{
    BorderImageData* image = BorderData::ensureImage(ensureBorder()->image);
    for (int i = 0; i < 4; ++i)
        image->outset[i] = outsets[i];
}

void ComputedStyle::addContentText(String* text)
{
    // A text item refers to a small cell that holds the string pointer, not to the string itself,
    // so a reader has to dereference twice. The cell is scanned by the collector, which keeps the
    // string reachable.
    auto** cell = static_cast<String**>(GC_MALLOC(sizeof(String*)));
    RELEASE_ASSERT(cell);
    *cell = text;
    // Items are appended, so the order of calls is the order of the content, and earlier items
    // remain.
    ensureRecord<ContentData>(RareDataKind::Content)->items.append({ ContentItem::Text, cell });
}

void ComputedStyle::addContentCounter(String* name, CounterStyle* counterStyle)
{
    auto* counter = new ContentCounter;
    counter->name = name;
    counter->style = counterStyle;
    ensureRecord<ContentData>(RareDataKind::Content)->items.append({ ContentItem::Counter, counter });
}

LogicalBorderSide ComputedStyle::logicalBorderSide(RareDataKind kind) const
{
    const auto* side = rareRecord<LogicalBorderSide>(kind);
    // Returned by value, so changing the result does not change the style. The record may exist
    // merely because a physical side marked it; the specified flags say whether a value was given.
    return side ? *side : LogicalBorderSide();
}

Color ComputedStyle::textDecorationColor() const
{
    const ComputedStyleRareDataEntry* entry = findRareData(RareDataKind::TextDecorationColor);
    // Opaque black stands in when no colour was set, so the result alone does not show whether one
    // was.
    return entry ? Color::fromPayload(entry->payload.payloadWord()) : Color(0, 0, 0, 255);
}

Length ComputedStyle::insetSide(int side) const
{
    const auto* inset = rareRecord<InsetBox>(RareDataKind::Inset);
    // An unset inset is the default Length, while padding and margin below give a fixed 0. None of
    // the three checks side, which must be one of the BoxLengths indexes.
    return inset ? inset->sides[side] : Length();
}

Length ComputedStyle::paddingSide(int side) const
{
    const auto* padding = rareRecord<PaddingBox>(RareDataKind::Padding);
    return padding ? padding->sides[side] : Length(0, Length::Fixed);
}

Length ComputedStyle::marginSide(int side) const
{
    const auto* margin = rareRecord<MarginBox>(RareDataKind::Margin);
    return margin ? margin->sides[side] : Length(0, Length::Fixed);
}

// ---- Physical and logical sides ----------------------------------------------------

BorderData* ComputedStyle::ensureBorder() { return ensureRecord<BorderData>(RareDataKind::Border); }

LogicalBorderSide* ComputedStyle::ensureLogicalSide(RareDataKind kind) { return ensureRecord<LogicalBorderSide>(kind); }

// A marker of 1 says that a physical side was written after any logical value in that record. Both
// sides of the pair are marked because which of them falls on the physical side depends on the
// text direction. Marking creates the two records if they are missing, with no value specified.
void ComputedStyle::markLogicalPair(RareDataKind first, RareDataKind second, int marker)
{
    ensureLogicalSide(first)->markers[marker] = 1;
    ensureLogicalSide(second)->markers[marker] = 1;
}

// The same for margins and paddings. Marker 0 stands for the top or left side, marker 1 for the
// bottom or right, and isSet is left alone.
void ComputedStyle::markLogicalLengthPair(RareDataKind first, RareDataKind second, int marker)
{
    ensureRecord<LogicalLengthData>(first)->markers[marker] = 1;
    ensureRecord<LogicalLengthData>(second)->markers[marker] = 1;
}

namespace {

void writeColor(BorderSide& side, const Color& color)
{
    side.color = color;
    side.setHasColor();
}

} // namespace

// The pairing is fixed in this and the following setters: top and bottom are First and Second of
// the block pair, left and right of the inline pair, whatever the writing mode.
void ComputedStyle::setBorderTopColor(const Color& color)
{
    writeColor(ensureBorder()->sides[BorderData::Top], color);
    markLogicalPair(RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd, LogicalBorderSide::FirstColor);
}

void ComputedStyle::setBorderBottomColor(const Color& color)
{
    writeColor(ensureBorder()->sides[BorderData::Bottom], color);
    markLogicalPair(RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd, LogicalBorderSide::SecondColor);
}

void ComputedStyle::setBorderLeftColor(const Color& color)
{
    writeColor(ensureBorder()->sides[BorderData::Left], color);
    markLogicalPair(RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd, LogicalBorderSide::FirstColor);
}

void ComputedStyle::setBorderRightColor(const Color& color)
{
    writeColor(ensureBorder()->sides[BorderData::Right], color);
    markLogicalPair(RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd, LogicalBorderSide::SecondColor);
}

// Colour, style and width have markers of their own, so a later border-top-style leaves an earlier
// logical width or colour of the same edge in force.
void ComputedStyle::setBorderTopStyle(uint8_t style)
{
    ensureBorder()->sides[BorderData::Top].setStyle(style);
    markLogicalPair(RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd, LogicalBorderSide::FirstStyle);
}

void ComputedStyle::setBorderBottomStyle(uint8_t style)
{
    ensureBorder()->sides[BorderData::Bottom].setStyle(style);
    markLogicalPair(RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd, LogicalBorderSide::SecondStyle);
}

void ComputedStyle::setBorderLeftStyle(uint8_t style)
{
    ensureBorder()->sides[BorderData::Left].setStyle(style);
    markLogicalPair(RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd, LogicalBorderSide::FirstStyle);
}

void ComputedStyle::setBorderRightStyle(uint8_t style)
{
    ensureBorder()->sides[BorderData::Right].setStyle(style);
    markLogicalPair(RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd, LogicalBorderSide::SecondStyle);
}

void ComputedStyle::setBorderTopWidth(const Length& width)
{
    ensureBorder()->sides[BorderData::Top].width = width;
    markLogicalPair(RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd, LogicalBorderSide::FirstWidth);
}

void ComputedStyle::setBorderBottomWidth(const Length& width)
{
    ensureBorder()->sides[BorderData::Bottom].width = width;
    markLogicalPair(RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd, LogicalBorderSide::SecondWidth);
}

void ComputedStyle::setBorderLeftWidth(const Length& width)
{
    ensureBorder()->sides[BorderData::Left].width = width;
    markLogicalPair(RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd, LogicalBorderSide::FirstWidth);
}

void ComputedStyle::setBorderRightWidth(const Length& width)
{
    ensureBorder()->sides[BorderData::Right].width = width;
    markLogicalPair(RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd, LogicalBorderSide::SecondWidth);
}

// margin-top and margin-bottom mark the block pair as every other physical
// side marks its pair, so that a later physical value is not overwritten by
// an earlier logical one at the fix-up.
void ComputedStyle::setMarginTop(const Length& value)
{
    ensureRecord<MarginBox>(RareDataKind::Margin)->sides[BoxLengths::Top] = value;
    markLogicalLengthPair(RareDataKind::MarginBlockStart, RareDataKind::MarginBlockEnd, 0);
}

void ComputedStyle::setMarginBottom(const Length& value)
{
    ensureRecord<MarginBox>(RareDataKind::Margin)->sides[BoxLengths::Bottom] = value;
    markLogicalLengthPair(RareDataKind::MarginBlockStart, RareDataKind::MarginBlockEnd, 1);
}

void ComputedStyle::setMarginLeft(const Length& value)
{
    ensureRecord<MarginBox>(RareDataKind::Margin)->sides[BoxLengths::Left] = value;
    // With margin-inline-start set first and margin-left after it, marker 0 becomes 1 in both
    // inline records, which shows that the physical value is the later one. In the opposite order
    // setLogicalLength puts it back to 0.
    markLogicalLengthPair(RareDataKind::MarginInlineStart, RareDataKind::MarginInlineEnd, 0);
}

void ComputedStyle::setMarginRight(const Length& value)
{
    ensureRecord<MarginBox>(RareDataKind::Margin)->sides[BoxLengths::Right] = value;
    markLogicalLengthPair(RareDataKind::MarginInlineStart, RareDataKind::MarginInlineEnd, 1);
}

void ComputedStyle::setPaddingTop(const Length& value)
{
    // Paddings follow the margins, with records of their own, so marking a padding does not affect
    // a margin.
    ensureRecord<PaddingBox>(RareDataKind::Padding)->sides[BoxLengths::Top] = value;
    markLogicalLengthPair(RareDataKind::PaddingBlockStart, RareDataKind::PaddingBlockEnd, 0);
}

void ComputedStyle::setPaddingBottom(const Length& value)
{
    ensureRecord<PaddingBox>(RareDataKind::Padding)->sides[BoxLengths::Bottom] = value;
    markLogicalLengthPair(RareDataKind::PaddingBlockStart, RareDataKind::PaddingBlockEnd, 1);
}

void ComputedStyle::setPaddingLeft(const Length& value)
{
    ensureRecord<PaddingBox>(RareDataKind::Padding)->sides[BoxLengths::Left] = value;
    markLogicalLengthPair(RareDataKind::PaddingInlineStart, RareDataKind::PaddingInlineEnd, 0);
}

void ComputedStyle::setPaddingRight(const Length& value)
{
    ensureRecord<PaddingBox>(RareDataKind::Padding)->sides[BoxLengths::Right] = value;
    markLogicalLengthPair(RareDataKind::PaddingInlineStart, RareDataKind::PaddingInlineEnd, 1);
}

namespace {

// Clearing both markers makes this logical value the latest for its own side. The other side of
// the pair keeps its markers, since its value has not changed.
void writeLogicalColor(LogicalBorderSide* side, const Color& color)
{
    side->side.color = color;
    side->side.setHasColor();
    side->colorIsValue = 1;
    side->colorSpecified = 1;
    side->markers[LogicalBorderSide::FirstColor] = 0;
    side->markers[LogicalBorderSide::SecondColor] = 0;
}

void writeLogicalWidth(LogicalBorderSide* side, const Length& width)
{
    side->side.width = width;
    side->widthSpecified = 1;
    side->markers[LogicalBorderSide::FirstWidth] = 0;
    side->markers[LogicalBorderSide::SecondWidth] = 0;
}

} // namespace

void ComputedStyle::setBorderBlockStartColor(const Color& color)
{
    writeLogicalColor(ensureLogicalSide(RareDataKind::BorderBlockStart), color);
}
void ComputedStyle::setBorderBlockEndColor(const Color& color)
{
    writeLogicalColor(ensureLogicalSide(RareDataKind::BorderBlockEnd), color);
}
void ComputedStyle::setBorderInlineStartColor(const Color& color)
{
    writeLogicalColor(ensureLogicalSide(RareDataKind::BorderInlineStart), color);
}
void ComputedStyle::setBorderInlineEndColor(const Color& color)
{
    writeLogicalColor(ensureLogicalSide(RareDataKind::BorderInlineEnd), color);
}

void ComputedStyle::setLogicalBorderCurrentColor(RareDataKind kind)
{
    LogicalBorderSide* side = ensureLogicalSide(kind);
    // The colour stored before stays in the side but no longer counts: colorIsValue 0 together
    // with colorSpecified 1 means the current colour, while both at 0 would mean that nothing was
    // given.
    side->colorIsValue = 0;
    side->colorSpecified = 1;
    side->markers[LogicalBorderSide::FirstColor] = 0;
    side->markers[LogicalBorderSide::SecondColor] = 0;
}

void ComputedStyle::setLogicalBorderStyle(RareDataKind kind, uint8_t style)
{
    LogicalBorderSide* side = ensureLogicalSide(kind);
    side->side.setStyle(style);
    side->styleSpecified = 1;
    side->markers[LogicalBorderSide::FirstStyle] = 0;
    side->markers[LogicalBorderSide::SecondStyle] = 0;
}

void ComputedStyle::setBorderBlockStartWidth(const Length& width)
{
    writeLogicalWidth(ensureLogicalSide(RareDataKind::BorderBlockStart), width);
}
void ComputedStyle::setBorderBlockEndWidth(const Length& width)
{
    writeLogicalWidth(ensureLogicalSide(RareDataKind::BorderBlockEnd), width);
}
void ComputedStyle::setBorderInlineStartWidth(const Length& width)
{
    writeLogicalWidth(ensureLogicalSide(RareDataKind::BorderInlineStart), width);
}
void ComputedStyle::setBorderInlineEndWidth(const Length& width)
{
    writeLogicalWidth(ensureLogicalSide(RareDataKind::BorderInlineEnd), width);
}

void ComputedStyle::setLogicalLength(RareDataKind kind, const Length& value)
{
    auto* logical = ensureRecord<LogicalLengthData>(kind);
    // Tells a value that was really given from a record that exists just because a physical setter
    // marked it.
    logical->isSet = 1;
    logical->value = value;
    logical->markers[0] = 0;
    logical->markers[1] = 0;
}

// ---- Queries ------------------------------------------------------------------------------

bool ComputedStyle::hasFilter() const
{
    const ComputedStyleRareDataEntry* entry = findRareData(RareDataKind::Filter);
    auto* list = entry ? static_cast<FilterFunctionList*>(entry->record()) : nullptr;
    // An entry with an empty list counts as no filter.
    return list && !list->empty();
}

bool ComputedStyle::hasEffectiveFilter() const
{
    if (!hasFilter())
        return false;
    // hasFilter has already shown that the entry and its list exist, so neither is tested again
    // here.
    for (FilterFunction* function : *static_cast<FilterFunctionList*>(findRareData(RareDataKind::Filter)->record())) {
        // Any function other than a blur counts as effective without a look at its amount. The
        // check also makes the cast to the blur type below valid.
        if (function->kind() != FilterBlur)
            return true;
        const Length& radius = static_cast<BlurFilterFunction*>(function)->radius();
        // The range test relies on the order of the Length types. A type outside it, whose number
        // may not be a plain amount, counts as not zero, so the answer errs towards having an
        // effect. A list made up entirely of zero blurs gives false.
        bool zero = radius.type() >= Length::Percent && radius.type() <= Length::Vmax && radius.value() == 0;
        if (!zero)
            return true;
    }
    return false;
}

bool ComputedStyle::hasAllSolidBorders() const
{
    const auto* border = rareRecord<BorderData>(RareDataKind::Border);
    // No border record means no side has a style, so the answer is false. Widths are not looked
    // at.
    if (!border)
        return false;
    for (const BorderSide& side : border->sides) {
        if (side.style() != 2)
            return false;
    }
    return true;
}

// ---- Layered lists ----------------------------------------------------------------------

BackgroundData* ComputedStyle::backgroundData() const { return rareRecord<BackgroundData>(RareDataKind::Background); }
// The plain getters return null when nothing was set, while the ensure variants add an entry. Use
// the getter for reading, so that a query does not grow the list.
BackgroundData* ComputedStyle::ensureBackgroundData() { return ensureRecord<BackgroundData>(RareDataKind::Background); }
BackgroundLayerList* ComputedStyle::maskLayers() const { return rareRecord<BackgroundLayerList>(RareDataKind::MaskLayers); }
BackgroundLayerList* ComputedStyle::ensureMaskLayers() { return ensureRecord<BackgroundLayerList>(RareDataKind::MaskLayers); }

String* ComputedStyle::clipPathURL() const
{
    auto* reference = rareRecord<String>(RareDataKind::ClipPath);
    // An empty reference is reported as null, so callers need to test for one case only.
    return reference && reference->length() ? reference : nullptr;
}
TransitionList* ComputedStyle::transitions() const { return rareRecord<TransitionList>(RareDataKind::Transitions); }
TransitionList* ComputedStyle::ensureTransitions() { return ensureRecord<TransitionList>(RareDataKind::Transitions); }
AnimationList* ComputedStyle::animations() const { return rareRecord<AnimationList>(RareDataKind::Animations); }
AnimationList* ComputedStyle::ensureAnimations() { return ensureRecord<AnimationList>(RareDataKind::Animations); }

// ---- Comparison ---------------------------------------------------------------------------

} // namespace Quendril
