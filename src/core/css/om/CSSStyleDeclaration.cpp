/*
 * Stores a block of declarations as an ordered array of key and value pairs, with custom
 * properties in a separate map under their interned names. A script write turns the name into a
 * key, goes through setPropertyInternal to a parser for that kind of property, and ends in
 * setValuePair, which announces real changes through notifyOwnerChanged; for an element's inline
 * style this also reaches the style attribute. Setters look a key up before appending, and array
 * order matters because the serializers and the logical/physical handling depend on it. The
 * array's memory is not scanned by the collector, so each change to a pair must also update
 * m_heapPointers.
 */
#include "core/css/om/CSSStyleDeclaration.h"

#include "core/css/om/CustomPropertyMap.h"
#include "core/dom/CollectedArray.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/css/parser/CSSParser.h"
#include "core/dom/Element.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/style/Length.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <gc.h>

#include <cstring>
#include <new>
#include <string>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;

namespace {

// Longest name, in bytes, that lookupKeyKind lower-cases on the stack; longer ones get a heap
// buffer.
constexpr size_t kStackNameBuffer = 4095;

// Both ends are included, so a group of keys has to stay contiguous in the KeyKind enum for these
// tests to hold.
bool inRange(KeyKind key, uint32_t first, uint32_t last)
{
    uint32_t number = static_cast<uint32_t>(key);
    return number >= first && number <= last;
}

bool isShorthand(KeyKind key)
{
    return inRange(key, CSSStyleValuePair::firstShorthand, CSSStyleValuePair::lastShorthand);
}

bool isSticky(KeyKind key)
{
    return inRange(key, CSSStyleValuePair::firstSticky, CSSStyleValuePair::lastSticky);
}

std::string utf8(String* string)
{
    return string ? string->toUTF8String() : std::string();
}

// Looks at the first four bytes only, in any case: "CALC(1px)" matches by mapping 'C' (67) to 'c'
// (99), and a text shorter than four bytes never does.
bool startsWithCalc(const char* text, size_t length)
{
    static const char calc[] = "calc";
    if (length < 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != calc[i])
            return false;
    }
    return true;
}

} // namespace

CSSStyleDeclaration::CSSStyleDeclaration(Node* owner)
    : m_owner(owner)
{
}

CSSStyleDeclaration::~CSSStyleDeclaration()
{
    releaseStorage();
}

CSSStyleDeclaration* CSSStyleDeclaration::create(Node* owner)
{
    // Unlike the pair array, the object lives in scanned memory, so its pointer members keep what
    // they point at alive.
    void* memory = GC_MALLOC(sizeof(CSSStyleDeclaration));
    RELEASE_ASSERT(memory);
    return new (memory) CSSStyleDeclaration(owner);
}

InlineCSSStyleDeclaration* InlineCSSStyleDeclaration::create(Node* owner)
{
    void* memory = GC_MALLOC(sizeof(InlineCSSStyleDeclaration));
    RELEASE_ASSERT(memory);
    return new (memory) InlineCSSStyleDeclaration(owner);
}

// Drops the pairs together with the pointers registered for them, and leaves the object ready for
// appendPair to start again from zero capacity. Custom properties stay; clear() empties those too.
void CSSStyleDeclaration::releaseStorage()
{
    if (m_pairs)
        GC_FREE(m_pairs);
    m_pairs = nullptr;
    m_count = m_capacity = 0;
    m_heapPointers.clear();
}

void CSSStyleDeclaration::clear()
{
    releaseStorage();
    if (m_customProperties)
        m_customProperties->clear();
}

Document* CSSStyleDeclaration::ownerDocument() const
{
    // A declaration without a node falls back on the document stored in it, which may be null.
    return m_owner ? m_owner->ownerDocument() : m_ownerDocument;
}

AtomicStringTable& CSSStyleDeclaration::atomTable() const
{
    return AtomicStringTable::current();
}

void CSSStyleDeclaration::notifyOwnerChanged()
{
    // The count lets callers see that a change was announced; an element's
    // inline declaration also brings its style attribute in step.
    ++m_ownerChangeCount;
    // Runs for every declaration, with or without an owner, before the inline-only part below.
    declarationChanged();
    if (!m_owner || !isInlineStyleDeclaration() || !m_owner->isElement())
        return;
    // Text that came from the attribute must not be written back to it while it is still being
    // parsed.
    if (static_cast<InlineCSSStyleDeclaration*>(this)->isUpdatingFromAttribute())
        return;
    static_cast<Element*>(m_owner)->inlineStyleChanged();
}

void InlineCSSStyleDeclaration::parseText(String* text)
{
    // Old declarations go first, so null or empty text leaves an empty declaration and new text
    // never mixes with what was there.
    clear();
    if (text && text->length()) {
        CSSParser parser(ownerDocument());
        parser.parseDeclarationList(text, this);
    }
}

void InlineCSSStyleDeclaration::setCssText(String* text)
{
    // The attribute takes the text as it is; its change parses it back.
    if (owner() && owner()->isElement()) {
        static_cast<Element*>(owner())->setAttribute("style", text ? text : String::emptyString);
        return;
    }
    // With no element there is no attribute to go through, so the text is parsed straight into
    // this declaration.
    parseText(text);
}

void InlineCSSStyleDeclaration::replaceFromAttribute(String* text)
{
    // The flag has to cover the whole parse, since any setter that runs during it may call
    // notifyOwnerChanged.
    m_updatingFromAttribute = true;
    parseText(text);
    m_updatingFromAttribute = false;
}

// Linear search that gives the position in declaration order, or -1 when the key is absent. The
// result is signed for that reason and must be tested before it is used as an index.
int64_t CSSStyleDeclaration::indexOf(KeyKind key) const
{
    for (uint64_t i = 0; i < m_count; ++i) {
        if (m_pairs[i].key() == key)
            return static_cast<int64_t>(i);
    }
    return -1;
}

bool CSSStyleDeclaration::hasProperty(KeyKind key) const
{
    return indexOf(key) >= 0;
}

CSSStyleValuePair CSSStyleDeclaration::getCSSValuePair(KeyKind key) const
{
    // The key must be present: a missing one is logged and ends the process, so a caller that is
    // unsure has to ask hasProperty first.
    int64_t index = indexOf(key);
    if (index < 0) {
        logWithLocation(LogPriorityError, sourceBaseName(__FILE__), "getCSSValuePair", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    }
    return m_pairs[index];
}

String* CSSStyleDeclaration::item(uint32_t index) const
{
    // An index past the end gives an empty string, not null.
    if (index >= m_count)
        return String::emptyString;
    return CSSStyleValuePair::keyName(m_pairs[index]);
}

// Adds at the end without looking for the key, so callers must have made sure it is not there yet.
// The pair must not refer into this declaration's own array, because growing frees the old block
// before the pair is copied.
void CSSStyleDeclaration::appendPair(const CSSStyleValuePair& pair)
{
    if (m_count == m_capacity) {
        uint64_t capacity = cssGrowthCapacity(m_count + 1);
        // Atomic memory is not scanned by the collector. Strings and other heap objects held as
        // integers in the pairs stay alive through m_heapPointers, which is why the new pair is
        // registered below.
        auto* pairs = static_cast<CSSStyleValuePair*>(GC_MALLOC_ATOMIC(capacity * sizeof(CSSStyleValuePair)));
        RELEASE_ASSERT(pairs);
        if (m_pairs) {
            std::memcpy(static_cast<void*>(pairs), m_pairs, m_count * sizeof(CSSStyleValuePair));
            GC_FREE(m_pairs);
        }
        m_pairs = pairs;
        m_capacity = capacity;
    }
    new (&m_pairs[m_count++]) CSSStyleValuePair(pair);
    CSSStyleValuePair::registerHeapPointers(pair, m_heapPointers);
}

// Stores a value under key, whatever key the pair itself carries, and announces the change. An
// existing entry is overwritten where it stands, so its place in the order does not change; a
// caller that needs it last must remove it first.
void CSSStyleDeclaration::setValuePair(KeyKind key, const CSSStyleValuePair& pair)
{
    int64_t index = indexOf(key);
    if (index < 0) {
        // Works on a copy because the caller's pair is const and may carry another key.
        CSSStyleValuePair stored = pair;
        stored.setKey(key);
        appendPair(stored);
        notifyOwnerChanged();
        return;
    }
    CSSStyleValuePair& stored = m_pairs[index];
    // In a rule an important value is not replaced by an unimportant one.
    if (!isInlineStyleDeclaration() && !pair.important && stored.important)
        return;
    // Writing the same value again is not a change, so the owner is not told and no attribute
    // update follows.
    if (CSSStyleValuePair::valueEquals(stored, pair) && stored.important == pair.important)
        return;
    // This reads the old value to find its pointers, so it has to come before the fields are
    // overwritten; registering comes after.
    CSSStyleValuePair::unregisterHeapPointers(stored, m_heapPointers);
    stored.valueKind = pair.valueKind;
    stored.secondaryValueKind = pair.secondaryValueKind;
    stored.value = pair.value;
    stored.value2 = pair.value2;
    stored.important = pair.important;
    CSSStyleValuePair::registerHeapPointers(stored, m_heapPointers);
    notifyOwnerChanged();
}

// The quiet way in: unlike setValuePair it announces nothing and lets the new pair win even over
// an important one. A replaced entry keeps its position.
void CSSStyleDeclaration::addOrReplacePair(const CSSStyleValuePair& pair)
{
    int64_t index = indexOf(pair.key());
    if (index < 0) {
        appendPair(pair);
        return;
    }
    CSSStyleValuePair::unregisterHeapPointers(m_pairs[index], m_heapPointers);
    m_pairs[index] = pair;
    CSSStyleValuePair::registerHeapPointers(pair, m_heapPointers);
}

void addOrReplacePair(CSSStyleDeclaration* declaration, const CSSStyleValuePair& pair)
{
    declaration->addOrReplacePair(pair);
}

void CSSStyleDeclaration::removeValuePair(KeyKind key)
{
    int64_t found = indexOf(key);
    if (found < 0)
        return;
    uint64_t index = static_cast<uint64_t>(found);
    CSSStyleValuePair::unregisterHeapPointers(m_pairs[index], m_heapPointers);
    // Closes the gap and keeps the order of the rest. Removing index 1 of 5 moves 5 - 1 - 1 = 3
    // pairs down; removing the last moves none.
    std::memmove(static_cast<void*>(m_pairs + index), m_pairs + index + 1, (m_count - index - 1) * sizeof(CSSStyleValuePair));
    --m_count;
    if (!m_count) {
        // The last pair is gone, so the block goes as well; the null pointer and zero capacity
        // make the next append allocate afresh.
        GC_FREE(m_pairs);
        m_pairs = nullptr;
        m_capacity = 0;
    } else if (m_count < m_capacity / 2) {
        // Less than half of the room is in use, for example 3 pairs in a capacity of 8, so the
        // pairs move to a smaller block. Registered pointers are untouched, since the values
        // themselves do not change.
        uint64_t capacity = cssGrowthCapacity(m_count);
        auto* pairs = static_cast<CSSStyleValuePair*>(GC_MALLOC_ATOMIC(capacity * sizeof(CSSStyleValuePair)));
        RELEASE_ASSERT(pairs);
        std::memcpy(static_cast<void*>(pairs), m_pairs, m_count * sizeof(CSSStyleValuePair));
        GC_FREE(m_pairs);
        m_pairs = pairs;
        m_capacity = capacity;
    }
    notifyOwnerChanged();
}

// Maps a property name in any letter case to its key, or to None when it is unknown. Names
// starting with "--" are recognised before lower-casing, because custom property names are
// case-sensitive; the bare "--" is too short and goes to the normal lookup.
KeyKind CSSStyleDeclaration::lookupKeyKind(const char* name, size_t length)
{
    if (length >= 3 && name[0] == '-' && name[1] == '-')
        return KeyKind::Custom;
    // The lookup takes a 32-bit length, so a longer name is turned away instead of being cut short
    // by the cast below.
    if (length > UINT32_MAX)
        return KeyKind::None;
    char stackBuffer[kStackNameBuffer + 1];
    char* lowered = length <= kStackNameBuffer ? stackBuffer : static_cast<char*>(GC_MALLOC_ATOMIC(length + 1));
    RELEASE_ASSERT(lowered);
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return keyKindFromPropertyName(lowered, static_cast<uint32_t>(length));
}

void CSSStyleDeclaration::setProperty(String* name, String* value, String* priority)
{
    // Comes before any parsing or storing, so a refused write leaves the declaration as it was.
    refuseIfComputed("Computed property is read-only");
    bool important = priority && !priority->isEmpty() && !priority->equals("undefined")
        && priority->equalsWithoutCase("important");
    std::string nameBytes = utf8(name);
    KeyKind key = lookupKeyKind(nameBytes.data(), nameBytes.size());
    // An unknown property name is ignored without an error.
    if (key == KeyKind::None)
        return;
    if (key == KeyKind::Custom) {
        // The map is keyed by interned strings, so the name is interned here; the value is kept as
        // text and not parsed.
        String* atom = createAtomicStringFromUTF8(atomTable(), nameBytes.data(), nameBytes.size());
        std::string valueBytes = utf8(value);
        setCustomProperty(AtomicString(atom), String::fromUTF8(valueBytes));
        return;
    }
    std::string valueBytes = utf8(value);
    setPropertyInternal(key, valueBytes.data(), valueBytes.size(), important);
}

// Sets a property that is neither shorthand nor sticky. The text is split into words, then tried
// as a CSS-wide keyword, then by the property's own parser, and last as a value containing var().
// If none accepts it, the result is false and the old value stays, since nothing is removed or
// stored before that point.
template<>
bool CSSStyleDeclaration::setPropertyInternalFor<CSSStyleDeclaration::PropertyType::kAttributeBasic>(
    KeyKind key, const char* value, size_t length, bool important)
{
    // A pair needs a property: unknown names store nothing. The custom-
    // property key arrives only from a named write (style["--x"] = ...),
    // which keeps a CSS-wide keyword or a var() value under that key; the
    // custom properties themselves live in the map under their names.
    if (key == KeyKind::None)
        return false;
    // An empty value means removal, and counts as success even if the property was not set.
    if (!length) {
        removeValuePair(key);
        return true;
    }
    CSSValueTokenList words;
    // Counter names keep their case; a CSS-wide keyword among them is
    // still recognised in any case.
    bool counter = key == KeyKind::CounterReset || key == KeyKind::CounterIncrement;
    // The flag after the separator count keeps the letters' case, which content, transform and the
    // counter properties need. Content is also split without the comma as a separator.
    if (key == KeyKind::Content)
        tokenizeCSSValue(words, value, length, nullptr, 0, true, true);
    else
        tokenizeCSSValue(words, value, length, ",", 1, key == KeyKind::Transform || counter, false);
    CSSValueTokenList lowered;
    // Only a lone word can be a CSS-wide keyword, so the lower-cased copy is made just for that
    // case. For "INHERIT", words keeps the capitals and lowered holds "inherit", which the second
    // keyword test can match.
    if (counter && words.size() == 1)
        tokenizeCSSValue(lowered, value, length, ",", 1, false, false);

    // Asked while the declaration is still unchanged, and acted on only after the value has been
    // accepted.
    bool reinsert = needsReinsertion(key);
    CSSStyleValuePair pair;
    bool global = parseGlobalKeyword(pair, words) || (counter && parseGlobalKeyword(pair, lowered));
    if (!global && !updateValueForAttributeBasic(pair, ownerDocument(), key, words)) {
        // Starts again from a blank pair, so nothing the failed parser may have written to it
        // survives.
        pair = CSSStyleValuePair();
        if (!tokensHaveVariableReference(pair, words))
            return false;
        // The value is kept as its source text, held as an integer; setValuePair registers the
        // pointer so that the string stays alive.
        pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(value, length));
        if (startsWithCalc(value, length))
            pair.secondaryValueKind = CSSStyleValuePair::kCalc;
    } else if (pair.valueKind == CSSStyleValuePair::kVariableReference) {
        // A value parser kept a var() reference (inside calc(), min(), ...)
        // as the text of its word, which the word splitter has lower-cased.
        // Custom-property names keep their case, so the whole value text is
        // stored as written.
        pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(value, length));
    }
    pair.important = important;
    // Removing first makes setValuePair append, which moves the property behind its counterpart.
    // With margin-left and then margin-inline-start stored, a new margin-left has to end up last;
    // overwritten in place, it would still come before margin-inline-start and could lose to it.
    if (reinsert)
        removeValuePair(key);
    setValuePair(key, pair);
    return true;
}

// Common entry for writes that already have a key. It picks the setter by the key's range and
// passes on whether the value was accepted.
bool CSSStyleDeclaration::setPropertyInternal(KeyKind key, const char* value, size_t length, bool important)
{
    if (isShorthand(key))
        return setPropertyInternalFor<PropertyType::kShorthand>(key, value, length, important);
    if (isSticky(key))
        return setPropertyInternalFor<PropertyType::kSticky>(key, value, length, important);
    return setPropertyInternalFor<PropertyType::kAttributeBasic>(key, value, length, important);
}

bool CSSStyleDeclaration::needsReinsertion(KeyKind key) const
{
    // "all" acts on what stands before it, so setting it again must move it to the end. The first
    // time there is nothing to remove, as it is appended anyway.
    if (key == KeyKind::All)
        return hasProperty(KeyKind::All);
    return hasPhysicalLogicalCounterpart(key);
}

// Tells whether a property on the other side of the physical/logical divide is already set, in
// which case their order decides which one wins. For PaddingTop the two looked up are
// PaddingBlockStart and PaddingBlockEnd.
bool CSSStyleDeclaration::hasPhysicalLogicalCounterpart(KeyKind key) const
{
    KeyKind first;
    KeyKind second;
    switch (key) {
#define COUNTERPARTS(a, b, x, y) \
    case KeyKind::a:             \
    case KeyKind::b:             \
        first = KeyKind::x;      \
        second = KeyKind::y;     \
        break;
        // Top and bottom are matched with the block axis, right and left with the inline axis.
        // Each relation needs a row in both directions, or only one of the two writes would be
        // reordered.
        COUNTERPARTS(PaddingTop, PaddingBottom, PaddingBlockStart, PaddingBlockEnd)
        COUNTERPARTS(PaddingRight, PaddingLeft, PaddingInlineStart, PaddingInlineEnd)
        COUNTERPARTS(PaddingBlockStart, PaddingBlockEnd, PaddingTop, PaddingBottom)
        COUNTERPARTS(PaddingInlineStart, PaddingInlineEnd, PaddingLeft, PaddingRight)
        COUNTERPARTS(MarginTop, MarginBottom, MarginBlockStart, MarginBlockEnd)
        COUNTERPARTS(MarginRight, MarginLeft, MarginInlineStart, MarginInlineEnd)
        COUNTERPARTS(MarginBlockStart, MarginBlockEnd, MarginTop, MarginBottom)
        COUNTERPARTS(MarginInlineStart, MarginInlineEnd, MarginLeft, MarginRight)
        COUNTERPARTS(BorderTopColor, BorderBottomColor, BorderBlockStartColor, BorderBlockEndColor)
        COUNTERPARTS(BorderRightColor, BorderLeftColor, BorderInlineStartColor, BorderInlineEndColor)
        COUNTERPARTS(BorderBlockStartColor, BorderBlockEndColor, BorderTopColor, BorderBottomColor)
        COUNTERPARTS(BorderInlineStartColor, BorderInlineEndColor, BorderLeftColor, BorderRightColor)
        COUNTERPARTS(BorderTopStyle, BorderBottomStyle, BorderBlockStartStyle, BorderBlockEndStyle)
        COUNTERPARTS(BorderRightStyle, BorderLeftStyle, BorderInlineStartStyle, BorderInlineEndStyle)
        COUNTERPARTS(BorderBlockStartStyle, BorderBlockEndStyle, BorderTopStyle, BorderBottomStyle)
        COUNTERPARTS(BorderInlineStartStyle, BorderInlineEndStyle, BorderLeftStyle, BorderRightStyle)
        COUNTERPARTS(BorderTopWidth, BorderBottomWidth, BorderBlockStartWidth, BorderBlockEndWidth)
        COUNTERPARTS(BorderRightWidth, BorderLeftWidth, BorderInlineStartWidth, BorderInlineEndWidth)
        COUNTERPARTS(BorderBlockStartWidth, BorderBlockEndWidth, BorderTopWidth, BorderBottomWidth)
        COUNTERPARTS(BorderInlineStartWidth, BorderInlineEndWidth, BorderLeftWidth, BorderRightWidth)
#undef COUNTERPARTS
    default:
        return false;
    }
    // Either end is enough, because the text direction decides whether, say, the left side is the
    // inline start or the inline end.
    return hasProperty(first) || hasProperty(second);
}

String* CSSStyleDeclaration::getPropertyValue(String* name)
{
    std::string nameBytes = utf8(name);
    KeyKind key = lookupKeyKind(nameBytes.data(), nameBytes.size());
    if (key == KeyKind::Custom) {
        updateValue(key, name);
        return getCustomProperty(name);
    }
    return getPropertyValueInternal(key);
}

String* CSSStyleDeclaration::getPropertyValueInternal(KeyKind key)
{
    // A shorthand's value is put together by getShorthandValue rather than read from a single
    // pair.
    if (isShorthand(key))
        return getShorthandValue(key);
    // The index is looked up only after this call, since one taken earlier would be wrong if the
    // update changes the pairs.
    updateValue(key, nullptr);
    int64_t index = indexOf(key);
    if (index < 0)
        return String::emptyString;
    return CSSStyleValuePair::toString(m_pairs[index]);
}

String* CSSStyleDeclaration::getPropertyPriority(String* name)
{
    std::string nameBytes = utf8(name);
    int64_t index = indexOf(lookupKeyKind(nameBytes.data(), nameBytes.size()));
    if (index >= 0 && m_pairs[index].important)
        return String::fromASCII("important");
    return String::emptyString;
}

String* CSSStyleDeclaration::removeProperty(String* name)
{
    refuseIfComputed("Computed property is read-only");
    std::string nameBytes = utf8(name);
    KeyKind key = lookupKeyKind(nameBytes.data(), nameBytes.size());
    if (key == KeyKind::Custom) {
        // The old value is the return value, so it is read before the removal.
        String* old = getCustomProperty(name);
        removeCustomProperty(name);
        return old;
    }
    return removePropertyInternal(key);
}

String* CSSStyleDeclaration::removePropertyInternal(KeyKind key)
{
    // Has to come first: once the pair or the shorthand's parts are removed, there is no value
    // left to report.
    String* old = getPropertyValueInternal(key);
    if (isShorthand(key))
        removeShorthand(key);
    else
        removeValuePair(key);
    return old;
}

// Makes this declaration hold the other's pairs in the same order, along with its own copy of the
// custom properties. It does not call notifyOwnerChanged, so a caller whose owner must know has to
// announce the change.
void CSSStyleDeclaration::copyFrom(const CSSStyleDeclaration& other)
{
    // Copying onto itself would free the pairs before they are read.
    if (&other == this)
        return;
    releaseStorage();
    for (uint64_t i = 0; i < other.m_count; ++i)
        appendPair(other.m_pairs[i]);
    // The map is replaced outright, even by null, which is why releaseStorage is enough above and
    // clear is not needed.
    m_customProperties = other.m_customProperties ? CustomPropertyMap::createCopy(*other.m_customProperties) : nullptr;
}

// Same storing step as setCustomProperty, but without telling the owner.
void CSSStyleDeclaration::storeCustomProperty(AtomicString name, String* value)
{
    if (!m_customProperties)
        m_customProperties = CustomPropertyMap::create();
    m_customProperties->set(name, value);
}

void CSSStyleDeclaration::refuseIfComputed(const char* message) const
{
    // Other declarations pass through; for a computed one the throw ends the calling setter. The
    // exception is thrown as a pointer, so handlers have to catch DOMException*.
    if (!isComputedStyleDeclaration())
        return;
    throw new DOMException(m_owner ? m_owner->executionContext() : nullptr, DOMException::NoModificationAllowedError,
        message);
}

void CSSStyleDeclaration::setCustomProperty(AtomicString name, String* value)
{
    // The map is made on the first write, so a null map simply means no custom properties yet.
    if (!m_customProperties)
        m_customProperties = CustomPropertyMap::create();
    m_customProperties->set(name, value);
    notifyOwnerChanged();
}

String* CSSStyleDeclaration::getCustomProperty(String* name)
{
    if (!m_customProperties || !name)
        return String::emptyString;
    // A name that was never interned cannot be in the map; looking it up
    // must not intern it.
    std::string bytes = utf8(name);
    String* atom = findAtomicStringFromUTF8(atomTable(), bytes.data(), bytes.size());
    String* value = atom ? m_customProperties->get(AtomicString(atom)) : nullptr;
    return value ? value : String::emptyString;
}

void CSSStyleDeclaration::removeCustomProperty(String* name)
{
    if (!m_customProperties || !name)
        return;
    std::string bytes = utf8(name);
    // As in getCustomProperty, the name is only looked up and not interned: a name without an atom
    // has no entry to remove.
    if (String* atom = findAtomicStringFromUTF8(atomTable(), bytes.data(), bytes.size()))
        m_customProperties->remove(AtomicString(atom));
    notifyOwnerChanged();
}

namespace {

// Writes one declaration with its separator, such as "color: red !important; ". The trailing space
// is left for the caller to deal with.
void appendEntry(std::string& text, const CSSStyleValuePair& pair)
{
    text += CSSStyleValuePair::keyName(pair)->toUTF8String();
    text += ": ";
    text += CSSStyleValuePair::toString(pair)->toUTF8String();
    if (pair.important)
        text += " !important";
    text += "; ";
}

} // namespace

// Serializes the pairs in order, with special handling once "all" is present: depending on its
// importance and position, the text holds a filtered list, "all" alone, or a full expansion with
// each property written out.
String* CSSStyleDeclaration::generateCSSText() const
{
    int64_t allIndex = indexOf(KeyKind::All);
    std::string text;
    if (allIndex < 0) {
        for (uint64_t i = 0; i < m_count; ++i)
            appendEntry(text, m_pairs[i]);
    } else if (m_pairs[allIndex].important) {
        // Entries before an important "all" and later ones that are not important are left out.
        // From color: red; all: unset !important; top: 0 !important, only the last two remain.
        for (uint64_t i = static_cast<uint64_t>(allIndex); i < m_count; ++i) {
            if (m_pairs[i].important)
                appendEntry(text, m_pairs[i]);
        }
    } else if (static_cast<uint64_t>(allIndex) == m_count - 1) {
        // Nothing follows "all", so it stands for everything before it. The subtraction in the
        // test cannot wrap, because a found index means there is at least one pair.
        appendEntry(text, m_pairs[allIndex]);
    } else {
        return generateAllExpansionText(static_cast<uint64_t>(allIndex));
    }
    // Trimming takes off the space after the last entry: "color: red; " becomes "color: red;".
    return String::fromUTF8(text)->trim();
}

// Used when an unimportant "all" has entries after it. Each property is written out by number,
// with its own value if it was set after "all" and with the keyword of "all" otherwise.
String* CSSStyleDeclaration::generateAllExpansionText(uint64_t allIndex) const
{
    const char* keyword = "";
    switch (m_pairs[allIndex].valueKind) {
    case CSSStyleValuePair::kInherit:
        keyword = "inherit";
        break;
    case CSSStyleValuePair::kUnset:
        keyword = "unset";
        break;
    case CSSStyleValuePair::kInitial:
        keyword = "initial";
        break;
    default:
        break;
    }
    std::string text;
    for (uint32_t number = 1; number <= CSSStyleValuePair::lastShorthand; ++number) {
        KeyKind key = static_cast<KeyKind>(number);
        // CSS leaves direction and unicode-bidi out of what "all" covers, and "all" itself is what
        // is being spelled out.
        if (key == KeyKind::Direction || key == KeyKind::UnicodeBidi || key == KeyKind::All)
            continue;
        text += CSSStyleValuePair::keyKindName(key);
        text += ": ";
        const CSSStyleValuePair* found = nullptr;
        // The search starts at "all" because earlier values were overridden by it. For color: red;
        // all: unset; top: 0, color comes out as unset while top keeps its 0.
        for (uint64_t i = allIndex; i < m_count && !found; ++i) {
            if (m_pairs[i].key() == key)
                found = &m_pairs[i];
        }
        text += found ? CSSStyleValuePair::toString(*found)->toUTF8String() : keyword;
        if (found && found->important)
            text += " !important";
        text += "; ";
    }
    return String::fromUTF8(text);
}

namespace {

// Accepts both spellings scripts use, backgroundColor first and then background-color. Unlike
// lookupKeyKind, it does not lower-case the name before the lookup.
KeyKind namedPropertyKey(const std::string& name)
{
    uint32_t length = static_cast<uint32_t>(name.size());
    if (name.size() > UINT32_MAX)
        return KeyKind::None;
    KeyKind key = keyKindFromCamelCaseName(name.data(), length);
    if (key == KeyKind::None)
        key = keyKindFromPropertyName(name.data(), length);
    return key;
}

} // namespace

String* CSSStyleDeclaration::getNamedProperty(String* name)
{
    std::string bytes = utf8(name);
    KeyKind key = namedPropertyKey(bytes);
    // Null says that the name is no CSS property at all, while a known property that is not set
    // gives an empty string.
    if (key == KeyKind::None)
        return nullptr;
    // A custom name reads the pair kept under the custom-property key (see
    // setNamedProperty), never the custom-property map.
    return getPropertyValueInternal(key);
}

bool CSSStyleDeclaration::setNamedProperty(String* name, String* value)
{
    std::string bytes = utf8(name);
    KeyKind key = namedPropertyKey(bytes);
    if (key == KeyKind::None)
        return false;
    // Comes after the name check, so an unknown name on a computed style returns false instead of
    // throwing.
    refuseIfComputed("Computed property is read-only");
    // A custom name goes to the plain setter under the custom-property key
    // like any other name; setProperty is the way into the map.
    std::string valueBytes = utf8(value);
    // The result is dropped on purpose of the return value's meaning: true says the name was a CSS
    // property, even if its value was not accepted. A named write is never important.
    setPropertyInternal(key, valueBytes.data(), valueBytes.size(), false);
    return true;
}

// Builds the script names from the dashed ones in key order, skipping the keys listed below.
void CSSStyleDeclaration::collectPropertyNames(StringVector& out)
{
    for (uint32_t number = 1; number <= CSSStyleValuePair::lastShorthand; ++number) {
        switch (static_cast<KeyKind>(number)) {
        // Properties without a script-visible name.
        case KeyKind::CaptionSide:
        case KeyKind::EmptyCells:
        case KeyKind::TextAlign:
        case KeyKind::X:
        case KeyKind::Y:
        case KeyKind::X1:
        case KeyKind::Y1:
        case KeyKind::X2:
        case KeyKind::Y2:
        case KeyKind::R:
        case KeyKind::Rx:
        case KeyKind::Ry:
        case KeyKind::Cx:
        case KeyKind::Cy:
        case KeyKind::Fx:
        case KeyKind::Fy:
        case KeyKind::Fr:
        case KeyKind::OutlineColor:
        case KeyKind::OutlineStyle:
        case KeyKind::OutlineWidth:
        case KeyKind::FontFamily:
        case KeyKind::AnimationTimingFunction:
        case KeyKind::AnimationDelay:
        case KeyKind::BorderBottom:
        case KeyKind::BorderImage:
        case KeyKind::BorderStyle:
        case KeyKind::BorderWidth:
        case KeyKind::BorderColor:
            continue;
        default:
            break;
        }
        std::string camel;
        bool upperNext = false;
        for (const char* p = CSSStyleValuePair::keyKindName(number); *p; ++p) {
            if (*p == '-') {
                upperNext = true;
                continue;
            }
            // A letter after a dash is raised by subtracting 32, so "margin-top" gives "marginTop"
            // ('t' 116 to 'T' 84). The dash itself is dropped, also at the start of a name.
            camel += upperNext && *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 32) : *p;
            upperNext = false;
        }
        out.push_back(String::fromASCII(camel));
    }
}

void CSSStyleDeclaration::supportedPropertyNames(CollectedArray<String*>& out) const
{
    StringVector names;
    collectPropertyNames(names);
    for (String* name : names)
        out.append(name);
}

// "float" was a reserved word in scripts, hence the separate accessor; both directions go through
// the ordinary property path.
String* CSSStyleDeclaration::cssFloat() { return getPropertyValue(String::fromASCII("float")); }

void CSSStyleDeclaration::setCssFloat(String* value) { setProperty(String::fromASCII("float"), value, String::emptyString); }

ScriptBindingInstance* CSSStyleDeclaration::scriptBindingInstance()
{
    // The node takes precedence over the stored document; with neither, the result is null.
    if (m_owner)
        return m_owner->scriptBindingInstance();
    return m_ownerDocument ? m_ownerDocument->scriptBindingInstance() : nullptr;
}

// Turns a computed Length into a pair without a key, which the caller has to supply. Units become
// a CSSLength payload, so a Fixed length of 12 gives 12px, while percentages and plain numbers are
// stored as a bare float.
CSSStyleValuePair CSSStyleDeclaration::lengthToCSSStyleValue(const Length& length)
{
    CSSStyleValuePair pair;
    auto setLength = [&](CSSLength::Unit unit) {
        pair.valueKind = CSSStyleValuePair::kLength;
        pair.value = CSSLength(unit, length.value()).toPayload();
    };
    switch (length.type()) {
    case Length::Auto:
        pair.valueKind = CSSStyleValuePair::kAuto;
        break;
    case Length::Percent:
        pair.valueKind = CSSStyleValuePair::kPercentage;
        pair.setFloatValue(length.value());
        break;
    case Length::Fixed:
        setLength(CSSLength::Px);
        break;
    case Length::Ex:
        setLength(CSSLength::Ex);
        break;
    case Length::Em:
        setLength(CSSLength::Em);
        break;
    case Length::Rem:
        setLength(CSSLength::Rem);
        break;
    case Length::Ch:
        setLength(CSSLength::Ch);
        break;
    case Length::Vw:
        setLength(CSSLength::Vw);
        break;
    case Length::Vh:
        setLength(CSSLength::Vh);
        break;
    case Length::Vmin:
        setLength(CSSLength::Vmin);
        break;
    case Length::Vmax:
        setLength(CSSLength::Vmax);
        break;
    case Length::Number:
        pair.valueKind = CSSStyleValuePair::kNumber;
        pair.setFloatValue(length.value());
        break;
    case Length::Calc:
        pair.valueKind = CSSStyleValuePair::kCalc;
        // Only the pointer is stored, and it is not registered here; that happens when the pair is
        // put into a declaration.
        pair.value = reinterpret_cast<uintptr_t>(length.calc());
        break;
    default:
        // A Length type without a case above ends the process, so a new type needs its own case
        // here.
        RELEASE_ASSERT_NOT_REACHED();
    }
    return pair;
}

} // namespace Quendril
