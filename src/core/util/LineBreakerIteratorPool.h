// ICU line-break iterators are costly to open, so the engine instance keeps a
// few open ones keyed by locale and line-break strictness; inline layout takes
// one per text run it breaks.
#pragma once

#include "platform/text/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RuntimeICUBinder {
struct UBreakIterator;
}

namespace Quendril {

using RuntimeICUBinder::UBreakIterator;

class LineBreakerIteratorPool {
public:
    // Strictness values; automatic is the one callers use.
    enum Strictness : int32_t {
        LineBreakAuto = 0,
        LineBreakLoose = 1,
        LineBreakNormal = 2,
        LineBreakStrict = 3,
    };

    struct Entry {
        std::string locale; // an ICU locale ID such as en_US
        int32_t strictness { LineBreakAuto };
        UBreakIterator* iterator { nullptr };
    };

    static constexpr size_t capacity = 4;

    using CloseFunction = void (*)(UBreakIterator*);
    // closeIterator closes every iterator the pool lets go of; callers other
    // than tests keep the default.
    explicit LineBreakerIteratorPool(CloseFunction closeIterator = nullptr);
    // Closes every pooled iterator (engine shutdown).
    ~LineBreakerIteratorPool();
    LineBreakerIteratorPool(const LineBreakerIteratorPool&) = delete;
    LineBreakerIteratorPool& operator=(const LineBreakerIteratorPool&) = delete;

    // The pooled iterator for the locale and strictness, opened on a miss.
    // A new entry evicts (and closes) the oldest when the pool is full. The
    // iterator stays owned by the pool; null when ICU cannot open one.
    UBreakIterator* take(const std::string& locale, int32_t strictness = LineBreakAuto);

    // ICU's base name of the key's locale followed by "@break=" and, unless
    // the strictness is automatic, its name (loose, normal, strict).
    static String* localeWithBreakType(const Entry& key);

    // Closes every pooled iterator and empties the pool.
    void clear();

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    CloseFunction m_closeIterator;
    std::vector<Entry> m_entries;
};

// Opens a line-break iterator for the key's locale with its break type, else
// for the key's locale as given; logs and answers null when neither opens.
UBreakIterator* openLineBreakIterator(const LineBreakerIteratorPool::Entry& key);
void closeLineBreakIterator(UBreakIterator*);

} // namespace Quendril
