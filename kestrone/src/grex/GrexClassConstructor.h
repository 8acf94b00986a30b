// Builds one character class from the pieces found between brackets: code
// points, ranges, built-in and property classes and, under the v flag, class
// strings and the set operations. Under the i flag every addition is closed
// under the pattern's case folding. Additions are collected unsorted and
// sorted and merged once, when the class is taken or an operation needs
// sorted lists; the set operations go through bit maps, 128 bits for the
// ASCII half and windows of 2048 code points above it.
#pragma once

#include "grex/GrexCanonicalize.h"
#include "grex/GrexCharacterClass.h"
#include "grex/GrexParser.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace RUZ {
namespace Grex {

class GrexClassConstructor {
public:
    // `memberCount`, when given, is raised by every member added, so that a
    // pattern can cap what its classes hold.
    GrexClassConstructor(bool ignoreCase, ParseMode, size_t* memberCount = nullptr);

    bool ignoreCase() const { return m_ignoreCase; }
    ParseMode parseMode() const { return m_parseMode; }
    CaseFoldMode caseFoldMode() const { return m_caseFoldMode; }
    ClassSetOperation operation() const { return m_operation; }
    void setOperation(ClassSetOperation operation) { m_operation = operation; }
    bool negatedWithStrings = false;

    // A code point with its case forms, or combined under a pending
    // intersection or subtraction.
    void addCharacter(uint32_t);
    void combineCharacter(uint32_t);
    // An inclusive range with its case forms (first <= last).
    void addRange(uint32_t first, uint32_t last);
    // The strings of one \q{...}.
    void addStrings(std::vector<CodePointString>);
    // All members of a class, or combined with them under a pending operation.
    void appendClass(const GrexCharacterClass&);
    // The members of a nested class: combined under the pending operation
    // (none acts as union), optionally complemented first.
    void appendNested(GrexClassConstructor& nested, bool complemented);
    // The complement of a class's code points over U+0000-U+10FFFF; with
    // `fold`, each piece is added with its case forms.
    void appendComplementOf(const GrexCharacterClass&, bool fold);

    // A member without case forms.
    void addSortedSingle(uint32_t);
    void addSortedRange(uint32_t first, uint32_t last);

    // Hands the members to a new class and leaves the constructor empty (its
    // operation and flags stay).
    std::unique_ptr<GrexCharacterClass> takeClass();
    // Empties the lists and resets operation, flags and widths.
    void reset();

    // The members so far, sorted and merged.
    const GrexCharacterClass& members();

private:
    void addFoldedCharacter(uint32_t);
    void collectCaseForms(uint32_t, GrexCharacterClass& operand);
    void addFoldedSpan(uint32_t first, uint32_t last);
    void normalize();
    void combineWith(const GrexCharacterClass& operand);
    void combineAsciiPart(const std::vector<uint32_t>& singles, const std::vector<ClassRange>& ranges);
    void combineNonAsciiPart(const std::vector<uint32_t>& singles, const std::vector<ClassRange>& ranges);
    void combineStrings(const std::vector<CodePointString>& strings);
    void count(size_t members)
    {
        if (m_memberCount)
            *m_memberCount += members;
    }

    bool m_ignoreCase;
    ParseMode m_parseMode;
    CaseFoldMode m_caseFoldMode;
    ClassSetOperation m_operation = ClassSetOperation::None;
    bool m_unsorted = false;
    size_t* m_memberCount;
    GrexCharacterClass m_class;
};

// Longer strings first; strings of equal length by their code points.
bool compareStrings(const CodePointString&, const CodePointString&);

// Sorts and merges the lists of a class: maximal runs of two or more code
// points become ranges, lone code points singles, each half ascending.
void normalizeClassLists(GrexCharacterClass&);

} // namespace Grex
} // namespace RUZ
