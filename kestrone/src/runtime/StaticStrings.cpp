#include "runtime/StaticStrings.h"

#include "runtime/KestroneAssert.h"
#include "runtime/StringKinds.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

// The atom of `string`'s text, storing `string` itself when the text is new.
static AtomicString internOwned(AtomicStringMap& set, String* string)
{
    if (set.contains(string))
        return AtomicString(set, string);
    return AtomicString::registerStaticString(set, string);
}

StaticStrings::StaticStrings(AtomicStringMap* atomicStrings)
    : numberCacheLimit(5)
    , smallAtoms_(nullptr)
    , indexNumerals_(nullptr)
    , numberCacheEntries_(nullptr)
    , numberCacheCount_(0)
    , numberCacheCapacity_(0)
    , atomicStringSet(atomicStrings)
{
    // Every AtomicString member starts as the empty string.
}

StaticStrings::~StaticStrings()
{
    delete[] smallAtoms_;
}

void StaticStrings::initialize()
{
    AtomicStringMap& atoms = *atomicStringSet;
    // Room for every atom made here (a few of the texts coincide, so this
    // counts some twice) in one allocation: grown step by step, the set was
    // hashed over again ten times on the way to its 2048 buckets (a tenth of
    // an empty script's instructions) and left 32 KiB of old bucket arrays in
    // a start's heap.
#define KESTRONE_COUNT(identifier, text) +1
    constexpr size_t staticAtomCount = 1
        KESTRONE_FOR_EACH_STATIC_NAME_STRING(KESTRONE_COUNT) KESTRONE_FOR_EACH_STATIC_SPECIAL_STRING(KESTRONE_COUNT);
#undef KESTRONE_COUNT
    atoms.reservePinned(staticAtomCount);
    Kestrone::String* empty = Kestrone::String::emptyString();
    if (!atoms.contains(empty))
        atoms.insert(empty, true);

    // Names over the program's constant text, never copied.
#define KESTRONE_INTERN(identifier, text) identifier = AtomicString(atoms, text, sizeof(text) - 1, true);
    KESTRONE_FOR_EACH_STATIC_NAME_STRING(KESTRONE_INTERN)
    KESTRONE_FOR_EACH_STATIC_SPECIAL_STRING(KESTRONE_INTERN)
#undef KESTRONE_INTERN

#define KESTRONE_RESET_LAZY(identifier, text) identifier##Slot_ = AtomicString();
    KESTRONE_FOR_EACH_STATIC_LAZY_STRING(KESTRONE_RESET_LAZY)
#undef KESTRONE_RESET_LAZY
}

AtomicString& StaticStrings::smallAtomSlot(size_t index)
{
    // Every entry starts as the empty string, which marks it not interned yet.
    if (!smallAtoms_)
        smallAtoms_ = new AtomicString[numeralBase + numeralCount];
    return smallAtoms_[index];
}

AtomicString StaticStrings::internSingleCharString(unsigned unit)
{
    AtomicString& atom = smallAtomSlot(unit);
    if (unit < 128) {
        char character = static_cast<char>(unit);
        atom = AtomicString(*atomicStringSet, &character, 1);
    } else {
        LChar character = static_cast<LChar>(unit);
        atom = internOwned(*atomicStringSet, Latin1String::create(&character, 1));
    }
    return atom;
}

AtomicString StaticStrings::internNumeral(unsigned value)
{
    // Written digit by digit: formatting through the C library's printf
    // costs far more than the numeral.
    char digits[3];
    size_t count = 0;
    if (value >= 100)
        digits[count++] = static_cast<char>('0' + value / 100);
    if (value >= 10)
        digits[count++] = static_cast<char>('0' + value / 10 % 10);
    digits[count++] = static_cast<char>('0' + value % 10);
    AtomicString& atom = smallAtomSlot(numeralBase + value);
    atom = internOwned(*atomicStringSet, ASCIIString::create(digits, count));
    return atom;
}

AtomicString StaticStrings::internIndexNumeral(ExecutionState& state, uint32_t index)
{
    if (!indexNumerals_)
        indexNumerals_ = static_cast<IndexNumeral*>(GC_MALLOC(indexNumeralSlots * sizeof(IndexNumeral)));
    char digits[10];
    size_t start = sizeof(digits);
    for (uint32_t rest = index; start == sizeof(digits) || rest; rest /= 10)
        digits[--start] = static_cast<char>('0' + rest % 10);
    // A weak atom, as any key a script makes: the table holds it while the
    // entry lasts, and the structures that name it after that.
    AtomicString atom(state, ASCIIString::create(digits + start, sizeof(digits) - start));
    indexNumerals_[index & (indexNumeralSlots - 1)] = { index, atom };
    return atom;
}

#define KESTRONE_DEFINE_LAZY_GETTER(identifier, text)                                \
    AtomicString StaticStrings::identifier()                                         \
    {                                                                                \
        if (identifier##Slot_.string() == Kestrone::String::emptyString())                     \
            identifier##Slot_ = AtomicString(*atomicStringSet, text, sizeof(text) - 1, true); \
        return identifier##Slot_;                                                    \
    }
KESTRONE_FOR_EACH_STATIC_LAZY_STRING(KESTRONE_DEFINE_LAZY_GETTER)
#undef KESTRONE_DEFINE_LAZY_GETTER

Kestrone::String* StaticStrings::numberToString(double number)
{
    for (size_t i = 0; i < numberCacheCount_; i++) {
        if (numberCacheEntries_[i].number == number)
            return numberCacheEntries_[i].text;
    }
    Kestrone::String* text = Kestrone::String::fromDouble(number);

    if (numberCacheCount_ == numberCacheCapacity_) {
        size_t capacity = static_cast<size_t>((numberCacheCount_ + 1) * 1.25f);
        if (capacity < numberCacheCount_ + 1)
            capacity = numberCacheCount_ + 1;
        NumberCacheEntry* grown = static_cast<NumberCacheEntry*>(GC_MALLOC(capacity * sizeof(NumberCacheEntry)));
        if (numberCacheCount_)
            memcpy(grown, numberCacheEntries_, numberCacheCount_ * sizeof(NumberCacheEntry));
        if (numberCacheEntries_)
            GC_FREE(numberCacheEntries_);
        numberCacheEntries_ = grown;
        numberCacheCapacity_ = capacity;
    }
    memmove(numberCacheEntries_ + 1, numberCacheEntries_, numberCacheCount_ * sizeof(NumberCacheEntry));
    numberCacheEntries_[0] = { number, text };
    numberCacheCount_++;

    if (numberCacheCount_ > numberCacheLimit) {
        numberCacheCount_--;
        // Keep the array at exactly the entries in use.
        NumberCacheEntry* exact = static_cast<NumberCacheEntry*>(GC_MALLOC(numberCacheCount_ * sizeof(NumberCacheEntry)));
        memcpy(exact, numberCacheEntries_, numberCacheCount_ * sizeof(NumberCacheEntry));
        GC_FREE(numberCacheEntries_);
        numberCacheEntries_ = exact;
        numberCacheCapacity_ = numberCacheCount_;
    }
    return text;
}

} // namespace Kestrone
