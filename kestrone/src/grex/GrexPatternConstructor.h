// The parser delegate that builds a GrexPattern: it turns the parser's events
// into terms, groups, lookarounds, references and classes, and then runs the
// rewriting passes (tail groups, dot-star spans, line starts) and the layout
// pass that gives every term its input position and frame slots. It records
// the first fault it raises itself; once that is set, every further event is
// ignored.
#pragma once

#include "grex/GrexClassConstructor.h"
#include "grex/GrexPattern.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace RUZ {
namespace Grex {

class GrexPatternConstructor {
public:
    // `stackLimit` is the lowest native stack address the recursive steps
    // may reach.
    GrexPatternConstructor(GrexPattern&, size_t stackLimit);

    ErrorCode error() const { return m_error; }

    // The parser's events.
    void addPatternCharacter(uint32_t);
    void addBuiltInClass(uint32_t classId, bool inverted);
    void addLineStartAssertion();
    void addLineEndAssertion();
    void addWordBoundaryAssertion(bool inverted);
    void addBackReference(uint32_t groupNumber);
    void addNamedBackReference(const std::u16string& name);
    void addNamedForwardReference(const std::u16string& name);
    void beginGroup(bool capturing, bool hasName, const std::u16string& name);
    void beginLookaround(bool inverted, bool backward);
    void endGroup();
    void quantifyLastAtom(uint32_t minimum, uint32_t maximum, bool greedy);
    void addAlternative(bool topLevel);
    void beginCharacterClass(bool inverted);
    void addClassCharacter(uint32_t);
    void addClassRange(uint32_t first, uint32_t last);
    void addClassBuiltIn(uint32_t classId, bool inverted);
    void addClassStrings(const std::vector<std::u32string>& strings);
    void setClassSetOperation(ClassSetOperation);
    void beginNestedClass();
    void endNestedClass(bool inverted);
    void endCharacterClass();
    void resetForReparse();

    // After a successful parse: the rewriting passes, then the layout.
    // `checkBudget` turns an exceeded cap into RegExpTooLarge.
    void checkBudget();
    void rewrite();
    ErrorCode layout();

    GrexTerm cloneTerm(const GrexTerm&, bool dropLineStarts);
    GrexDisjunction* cloneDisjunction(const GrexDisjunction&, bool dropLineStarts);
    bool hasCapturingTerms(const GrexAlternative&, size_t first, size_t end) const;
    ErrorCode computeDisjunctionLayout(GrexDisjunction&, uint32_t frame, uint32_t position, uint32_t& frameAfter);
    ErrorCode computeAlternativeLayout(GrexAlternative&, uint32_t frame, uint32_t start, uint32_t& frameAfter);

private:
    // A reference made inside a lookbehind, resolved when the outermost
    // lookbehind ends; it names its term by alternative and index.
    struct PendingReference {
        GrexAlternative* alternative;
        size_t termIndex;
        bool named;
        std::u16string name;
    };
    struct LookaroundState {
        bool inNegativeLookaround;
        Direction direction;
    };

    bool building();
    bool stackExhausted() const;
    bool isUnicode() const;
    GrexTerm& appendTerm(GrexTermKind);
    void appendClassTerm(GrexCharacterClass*, bool inverted, bool backward);
    GrexAlternative* startAlternative(GrexDisjunction*);
    void startBody();
    void addCaseVariantClass(uint32_t c);
    void expandClassWithStrings(const GrexCharacterClass& strings, GrexCharacterClass* codePoints, bool inverted);
    bool referenceIsInsideItsGroup(uint32_t groupNumber) const;
    void removeLastTerm();
    void resolvePendingReferences();
    // The name's string, made when its first group begins.
    Kestrone::String* nameString(const std::u16string&);
    // The numbers of the groups of a name, null when no group bears it yet.
    const NamedGroupNumbers* groupsNamed(const std::u16string&) const;
    GrexCharacterClass* builtInClass(uint32_t classId, bool inverted, bool insideClass);

    GrexPattern& m_pattern;
    GrexAlternative* m_currentAlternative = nullptr;
    GrexClassConstructor m_rootClassConstructor;
    GrexClassConstructor* m_currentClassConstructor;
    std::vector<std::unique_ptr<GrexClassConstructor>> m_nestedClassConstructors;
    std::vector<PendingReference> m_pendingReferences;
    size_t m_stackLimit;
    ErrorCode m_error = ErrorCode::NoError;
    bool m_classInverted = false;
    std::vector<LookaroundState> m_savedLookaroundStates;
    uint32_t m_groupDepth = 0;
    bool m_inNegativeLookaround = false;
    Direction m_direction = Direction::Forward;
    std::unordered_map<std::u16string, Kestrone::String*> m_names;
};

} // namespace Grex
} // namespace RUZ
