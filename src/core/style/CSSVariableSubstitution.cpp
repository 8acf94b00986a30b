#include "core/style/CSSVariableSubstitution.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/util/AtomicStringTable.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace Quendril {

bool findVariableReference(const char* text, size_t length, int32_t from, int32_t& start, int32_t& end)
{
    start = end = -1;
    if (from < 0 || length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    for (size_t i = static_cast<size_t>(from); i + 4 <= length; ++i) {
        if (!std::memcmp(text + i, "var(", 4)) {
            start = static_cast<int32_t>(i);
            break;
        }
    }
    if (start < 0)
        return false;
    const void* close = std::memchr(text + start, ')', length - static_cast<size_t>(start));
    if (!close) {
        start = -1;
        return false;
    }
    end = static_cast<int32_t>(static_cast<const char*>(close) - text);
    return end > 0;
}

void splitValueTokens(CSSValueTokenList& out, const char* text, size_t length)
{
    std::string token;
    int depth = 0;
    bool inQuote = false;
    bool inFunction = false;
    bool skipSpace = false;
    auto emit = [&]() {
        bool blank = true;
        for (char c : token) {
            if (!isCSSValueWhiteSpace(static_cast<unsigned char>(c))) {
                blank = false;
                break;
            }
        }
        if (!blank)
            out.append(std::move(token));
        token.clear();
    };
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        bool space = isCSSValueWhiteSpace(static_cast<unsigned char>(c));
        if (!inQuote && c == '(') {
            ++depth;
            inFunction = true;
        } else if (!inQuote && c == ')') {
            if (depth > 0)
                --depth;
        } else if (c == '"' || c == '\'') {
            inQuote = !inQuote;
        } else if (space && skipSpace) {
            continue;
        }
        if (inFunction || inQuote) {
            skipSpace = true;
            if (space) {
                token += ' ';
            } else {
                token += c;
                if (c == ')' && !depth && !inQuote) {
                    emit();
                    inFunction = false;
                } else {
                    skipSpace = false;
                }
            }
            continue;
        }
        if (space || c == ',') {
            emit();
            skipSpace = true;
            if (c == ',') {
                out.append(std::string(1, ','));
                depth = 0;
                inFunction = false;
                inQuote = false;
            }
            continue;
        }
        token += c;
        skipSpace = false;
    }
    // The pending token, unless a parenthesis is still open or the text
    // ended in dropped white space.
    if (!depth && !skipSpace)
        emit();
}

namespace {

// The bounds of one substitution. A value that refers to others twice over,
// level upon level, doubles its text at each level: past these it is given
// up as invalid.
// No substituted text, of one custom property or of the whole value, may be
// longer than this.
constexpr size_t kMaxSubstitutedBytes = size_t(1) << 20;
// Nor may the texts written at every level, taken together: a long chain of
// properties each built on the one before writes the shared part once per
// level.
constexpr size_t kMaxSubstitutionWork = size_t(16) << 20;
// Custom properties substituted one inside another: each level takes about
// 2.5 KiB of the engine thread's stack (more in a sanitizer build).
constexpr size_t kMaxSubstitutionDepth = 128;
// Passes over a value, each substituting the references that the one before
// left as written (a fallback item that is itself a reference).
constexpr unsigned kMaxSubstitutionPasses = 32;

// One substitution of a value for one element: each custom property met is
// substituted once, depth first, and remembered, so that a property used
// many times costs its text each time and its substitution once. A property
// met again while its own value is still being substituted is in a cycle:
// it and every property substituted since are invalid, at once.
class VariableExpansion final : public CustomPropertyValueExpander {
public:
    explicit VariableExpansion(const CustomPropertyScope& scope)
        : m_scope(scope)
    {
    }

    // The text with every reference substituted; invalid is set when a
    // reference names a property that is defined nowhere or invalid, without
    // a fallback to take instead. Empty once stopped().
    std::string substitute(const char* text, size_t length, bool& invalid);

    // Substitutes the value of the custom property name as that property's
    // own: a reference back to it makes it invalid.
    std::string substituteProperty(String* name, const char* text, size_t length, bool& invalid);

    bool appendValue(String* name, String* value, ResolvedText& out) override;
    bool stopped() const override { return m_overBound || m_cycleFrom < m_depth; }

private:
    struct Expansion {
        enum State : uint8_t { Expanding, Valid, Invalid } state { Expanding };
        // While expanding: how many properties were being expanded before it.
        size_t depth { 0 };
        std::string text;
    };

    std::string pass(const char* text, size_t length, bool& invalid);
    bool appendReference(const char* text, size_t length, std::string& out, bool trailingSpace, bool& invalid);
    // Counts bytes written: false once past the bound of all levels.
    bool charge(size_t bytes);
    // False when a text of that length is past the bound of one text.
    bool withinBound(size_t bytes);
    // Past a bound: the substitution stops, with one warning.
    void giveUp();

    const CustomPropertyScope& m_scope;
    // By name (names are atoms: one string per name).
    std::unordered_map<const String*, Expansion> m_expansions;
    size_t m_depth { 0 };
    // The properties being expanded at this depth and deeper are in a cycle.
    size_t m_cycleFrom { SIZE_MAX };
    size_t m_work { 0 };
    bool m_overBound { false };
};

void VariableExpansion::giveUp()
{
    if (m_overBound)
        return;
    m_overBound = true;
    QUENDRIL_LOG_WARN("var() substitution past %zu bytes of text, %zu written in all or %zu custom properties one "
                      "inside another: the value is invalid",
        kMaxSubstitutedBytes, kMaxSubstitutionWork, kMaxSubstitutionDepth);
}

bool VariableExpansion::charge(size_t bytes)
{
    m_work += bytes;
    if (m_work > kMaxSubstitutionWork)
        giveUp();
    return !m_overBound;
}

bool VariableExpansion::withinBound(size_t bytes)
{
    if (bytes > kMaxSubstitutedBytes)
        giveUp();
    return !m_overBound;
}

bool VariableExpansion::appendValue(String* name, String* value, ResolvedText& out)
{
    if (m_overBound)
        return false;
    auto found = m_expansions.find(name);
    if (found == m_expansions.end()) {
        std::string text = value->toUTF8String();
        // Most values refer to nothing: taken as written, as the caller
        // splits and joins what it is given anyway.
        if (text.find("var(") == std::string::npos) {
            if (!charge(text.size()))
                return false;
            out.append(text);
            return true;
        }
        bool invalid = false;
        std::string expanded = substituteProperty(name, text.data(), text.size(), invalid);
        found = m_expansions.find(name);
        if (found->second.state == Expansion::Valid)
            found->second.text = std::move(expanded);
    }
    Expansion& expansion = found->second;
    switch (expansion.state) {
    case Expansion::Expanding:
        m_cycleFrom = std::min(m_cycleFrom, expansion.depth);
        return false;
    case Expansion::Invalid:
        return false;
    case Expansion::Valid:
        break;
    }
    if (!charge(expansion.text.size()))
        return false;
    out.append(expansion.text);
    return true;
}

std::string VariableExpansion::substituteProperty(String* name, const char* text, size_t length, bool& invalid)
{
    // The entry stays where it is while the substitution adds others.
    Expansion& expansion = m_expansions[name];
    if (m_depth >= kMaxSubstitutionDepth) {
        giveUp();
        expansion.state = Expansion::Invalid;
        invalid = true;
        return std::string();
    }
    expansion.state = Expansion::Expanding;
    expansion.depth = m_depth++;
    std::string expanded = substitute(text, length, invalid);
    --m_depth;
    bool inCycle = m_cycleFrom <= expansion.depth;
    if (m_cycleFrom == expansion.depth)
        m_cycleFrom = SIZE_MAX;
    if (inCycle || m_overBound)
        invalid = true;
    expansion.state = invalid ? Expansion::Invalid : Expansion::Valid;
    return invalid ? std::string() : expanded;
}

std::string VariableExpansion::substitute(const char* text, size_t length, bool& invalid)
{
    std::string current = pass(text, length, invalid);
    for (unsigned passes = 1; !stopped() && current.find("var(") != std::string::npos; ++passes) {
        std::string next = pass(current.data(), current.size(), invalid);
        if (next == current)
            break;
        // References that keep giving references without naming a property
        // twice (fallbacks written as references, level under level).
        if (passes == kMaxSubstitutionPasses) {
            invalid = true;
            return std::string();
        }
        current = std::move(next);
    }
    if (stopped() || !withinBound(current.size()))
        return std::string();
    return current;
}

// Substitutes one reference text and appends the tokens of the result
// separated by single spaces (and followed by one when trailingSpace). False
// when the text is no valid reference.
bool VariableExpansion::appendReference(
    const char* text, size_t length, std::string& out, bool trailingSpace, bool& invalid)
{
    CSSVariableSyntaxTreeBuilder builder(&AtomicStringTable::current());
    builder.build(text, length);
    if (!builder.isValid())
        return false;
    ResolvedText resolved = builder.resolve(m_scope.own, m_scope.ancestors, m_scope.ancestorCount, this);
    if (stopped())
        return true;
    if (resolved.namesAnUndefinedProperty())
        invalid = true;
    CSSValueTokenList tokens;
    splitValueTokens(tokens, resolved.data(), resolved.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i)
            out += ' ';
        out += tokens[i];
    }
    if (trailingSpace && tokens.size())
        out += ' ';
    return true;
}

// One pass: each reference of the text substituted once.
std::string VariableExpansion::pass(const char* text, size_t length, bool& invalid)
{
    CSSValueTokenList tokens;
    splitValueTokens(tokens, text, length);
    std::string out;
    for (size_t i = 0; i < tokens.size() && !stopped(); ++i) {
        const std::string& token = tokens[i];
        if (appendReference(token.data(), token.size(), out, true, invalid))
            continue;
        // References inside the token (calc(var(--a) + 1px)): each piece
        // from "var(" to the first ")" after it, up to the first invalid one.
        std::string rebuilt;
        bool valid = false;
        int32_t from = 0;
        int32_t start;
        int32_t end;
        while (findVariableReference(token.data(), token.size(), from, start, end)) {
            rebuilt.append(token, static_cast<size_t>(from), static_cast<size_t>(start - from));
            std::string substituted;
            // Inside a token the value joins the text around it without a
            // space of its own: calc(var(--a) + 1px) gives calc(2px + 1px).
            valid = appendReference(
                token.data() + start, static_cast<size_t>(end - start + 1), substituted, false, invalid);
            if (!valid)
                break;
            rebuilt += substituted;
            from = end + 1;
        }
        if (valid) {
            rebuilt.append(token, static_cast<size_t>(from), std::string::npos);
            out += rebuilt;
        } else {
            out += token;
        }
        out += ' ';
        if (out.size() > kMaxSubstitutedBytes && !withinBound(out.size()))
            break;
    }
    return stripWhitespace(out);
}

} // namespace

std::string resolveVariableReferences(
    const CustomPropertyScope& scope, const char* text, size_t length, bool* invalid)
{
    VariableExpansion expansion(scope);
    bool invalidValue = false;
    std::string resolved = expansion.substitute(text, length, invalidValue);
    invalidValue = invalidValue || expansion.stopped();
    if (invalid)
        *invalid = invalidValue;
    return invalidValue ? std::string() : resolved;
}

std::string resolveCustomPropertyValue(
    const CustomPropertyScope& scope, String* name, const char* text, size_t length, bool* invalid)
{
    VariableExpansion expansion(scope);
    bool invalidValue = false;
    std::string resolved = expansion.substituteProperty(name, text, length, invalidValue);
    invalidValue = invalidValue || expansion.stopped();
    if (invalid)
        *invalid = invalidValue;
    return invalidValue ? std::string() : resolved;
}

std::string resolveVariablePairText(
    const CustomPropertyScope& scope, const CSSStyleValuePair& pair, bool* invalid)
{
    String* stored = pair.valueKind == CSSStyleValuePair::kVariableReference
        ? reinterpret_cast<String*>(static_cast<uintptr_t>(pair.value))
        : nullptr;
    std::string text = stored ? stored->toUTF8String() : std::string();
    bool calc = pair.secondaryValueKind == CSSStyleValuePair::kCalc && text.size() >= 6;
    if (calc)
        text = text.substr(5, text.size() - 6);
    bool invalidValue = false;
    std::string resolved = resolveVariableReferences(scope, text.data(), text.size(), &invalidValue);
    if (invalid)
        *invalid = invalidValue;
    if (invalidValue)
        return std::string();
    return calc ? "calc(" + resolved + ")" : resolved;
}

} // namespace Quendril
