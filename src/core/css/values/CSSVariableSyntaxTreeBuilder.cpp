/*
 * Finds var() references in a value text, parses each into a tree and resolves the trees against
 * custom properties. build records the byte ranges of the outermost references, then parses each
 * range into nested blocks whose first child is read as the name. resolve walks the trees in order
 * and stops at the first that yields text. It needs a builder that has run build with an atom
 * table, because item nodes are created only with one; hasVariableReference passes null since it
 * wants just the verdict.
 */
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"

#include "core/css/om/CustomPropertyMap.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "platform/logging/Assertions.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>
#include <new>

namespace Quendril {

namespace {

bool isTrimmedSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool startsWithVar(const char* text, size_t length)
{
    return length >= 4 && !std::memcmp(text, "var(", 4);
}

} // namespace

// Bytes stay in m_inline up to 256 in total and live in m_heap beyond that, the same test data()
// makes. The append that crosses the limit first copies the inline bytes over: with 250 held and
// 10 added, m_heap gets the 250, then the 10. After that m_length is above 256, so the copy is not
// repeated.
void ResolvedText::append(const char* bytes, size_t length)
{
    if (m_length + length <= inlineCapacity) {
        std::memcpy(m_inline + m_length, bytes, length);
    } else {
        if (m_length <= inlineCapacity)
            m_heap.assign(m_inline, m_length);
        m_heap.append(bytes, length);
    }
    m_length += length;
}

// Returns a view into text, not a copy, so it lives only as long as text does. White space alone
// gives length 0.
std::pair<const char*, size_t> trimWhitespace(const char* text, size_t length)
{
    size_t start = 0;
    while (start < length && isTrimmedSpace(static_cast<unsigned char>(text[start])))
        ++start;
    size_t end = length;
    while (end > start && isTrimmedSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return { text + start, end - start };
}

CSSVariableSyntaxTreeBuilder::Variable* CSSVariableSyntaxTreeBuilder::Variable::create(String* text)
{
    void* memory = GC_MALLOC(sizeof(Variable));
    RELEASE_ASSERT(memory);
    Variable* variable = new (memory) Variable();
    variable->text = text;
    return variable;
}

CSSVariableSyntaxTreeBuilder::VariableBlock* CSSVariableSyntaxTreeBuilder::VariableBlock::create()
{
    void* memory = GC_MALLOC(sizeof(VariableBlock));
    RELEASE_ASSERT(memory);
    return new (memory) VariableBlock();
}

// The thirteenth reference copies the first twelve into m_moreReferences, so that vector holds the
// whole list and one index serves either store. The root stays null until parseReference fills it.
void CSSVariableSyntaxTreeBuilder::recordReference(uint64_t start, uint64_t end)
{
    Reference reference { start, end, nullptr };
    if (m_referenceCount < inlineReferenceCount) {
        m_inlineReferences[m_referenceCount++] = reference;
        return;
    }
    if (m_referenceCount == inlineReferenceCount)
        m_moreReferences.assign(m_inlineReferences, m_inlineReferences + inlineReferenceCount);
    m_moreReferences.push_back(reference);
    ++m_referenceCount;
}

void CSSVariableSyntaxTreeBuilder::build(const char* text, size_t length)
{
    if (!startsWithVar(text, length)) {
        m_isValid = 0;
        return;
    }
    int64_t depth = 0;
    uint64_t start = 0;
    size_t i = 0;
    while (i < length) {
        // An opener counts as one open parenthesis, and only one met at depth 0 sets the start. In
        // "var(--a) var(--b)" the ranges 0 to 7 and 9 to 16 are recorded, both ends included.
        while (i + 4 < length && !std::memcmp(text + i, "var(", 4)) {
            if (!depth)
                start = i;
            ++depth;
            i += 4;
        }
        if (i >= length)
            break;
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')') {
            --depth;
            if (depth < 0) {
                m_isValid = 0;
                return;
            }
            if (!depth)
                recordReference(start, i);
        }
        ++i;
    }
    if (!m_referenceCount) {
        m_isValid = 0;
        return;
    }
    // Stops after the first malformed reference; later ones keep a null root.
    for (uint64_t index = 0; index < m_referenceCount && m_isValid; ++index) {
        Reference& reference = m_referenceCount <= inlineReferenceCount ? m_inlineReferences[index] : m_moreReferences[index];
        parseReference(text, reference);
    }
}

// Reads one range with a token that grows a byte at a time until its last byte decides what it is.
// For "var(--a,var(--b))" the token "--a," gives the item --a, "var(" opens a child block, "--b)"
// gives the item --b, and the two closers pop both blocks.
void CSSVariableSyntaxTreeBuilder::parseReference(const char* text, Reference& reference)
{
    struct OpenBlock {
        VariableBlock* block;
        uint64_t childCount;
    };
    std::vector<OpenBlock> stack;
    reference.root = VariableBlock::create();
    stack.push_back({ reference.root, 0 });

    // One past the closing parenthesis, which must itself be consumed to empty the stack.
    const size_t rangeEnd = reference.end + 1;
    size_t tokenStart = reference.start + 4;
    size_t tokenLength = 1;
    int depth = 0;
    bool sawParenthesis = false;
    // Whether every byte of the token after its first is white space, and
    // how many bytes that answer covers: a token that begins with "," is a
    // separator exactly while this holds, and keeping the answer as the
    // token grows avoids re-reading the token at every length.
    bool restIsSpace = true;
    size_t restChecked = 1;
    auto startToken = [&](size_t at, size_t initialLength) {
        tokenStart = at;
        tokenLength = initialLength;
        depth = 0;
        sawParenthesis = false;
        restIsSpace = true;
        restChecked = 1;
    };
    auto item = [&](const char* bytes, size_t length) {
        OpenBlock& top = stack.back();
        if (m_atomTable) {
            auto trimmed = trimWhitespace(bytes, length);
            String* atom = createAtomicStringFromUTF8(*m_atomTable, trimmed.first, trimmed.second);
            top.block->children.push_back(Variable::create(atom));
        }
        // Counted even without an atom table, so a syntax check rejects the same texts as a full
        // parse.
        ++top.childCount;
    };

    while (tokenStart + tokenLength <= rangeEnd) {
        // Text after the reference's closing parenthesis cannot belong to it.
        if (stack.empty()) {
            m_isValid = 0;
            return;
        }
        const char* token = text + tokenStart;
        char last = token[tokenLength - 1];
        if (tokenLength == 4 && !std::memcmp(token, "var(", 4)) {
            OpenBlock& top = stack.back();
            // A reference cannot stand where the name belongs: "var(var(--a))" is rejected.
            if (!top.childCount) {
                m_isValid = 0;
                return;
            }
            VariableBlock* block = VariableBlock::create();
            top.block->children.push_back(block);
            ++top.childCount;
            // This comes last because push_back may reallocate the stack and leave top dangling.
            stack.push_back({ block, 0 });
            startToken(tokenStart + 4, 1);
            continue;
        }
        if (tokenLength == 1 && last == ')' && !depth) {
            stack.pop_back();
            startToken(tokenStart + 1, 1);
            continue;
        }
        if (token[0] == ',' && !depth) {
            for (; restIsSpace && restChecked < tokenLength; ++restChecked)
                restIsSpace = isTrimmedSpace(static_cast<unsigned char>(token[restChecked]));
            if (restIsSpace) {
                startToken(tokenStart + tokenLength, 1);
                continue;
            }
        }
        if (last == '(') {
            ++depth;
            sawParenthesis = true;
            ++tokenLength;
            continue;
        }
        // At depth 0 this parenthesis closes the enclosing block; otherwise it may close a
        // function opened inside the token. For "rgb(0,0,0)" depth falls from 1 to 0 and the item
        // keeps its parenthesis. For "red)" nothing was opened, so the item is "red" and the next
        // token starts on the parenthesis, which pops the block.
        if (last == ')' && (!depth || !--depth)) {
            if (sawParenthesis) {
                item(token, tokenLength);
                startToken(tokenStart + tokenLength, 1);
            } else {
                item(token, tokenLength - 1);
                startToken(tokenStart + tokenLength - 1, 1);
            }
            continue;
        }
        if (last == ',' && !depth) {
            item(token, tokenLength - 1);
            startToken(tokenStart + tokenLength, 2);
            continue;
        }
        ++tokenLength;
    }
    if (!stack.empty())
        m_isValid = 0;
}

ResolvedText CSSVariableSyntaxTreeBuilder::resolve(const CustomPropertyMap* ownProperties,
    const CustomPropertyMap* const* ancestorProperties, size_t ancestorCount,
    CustomPropertyValueExpander* expander) const
{
    // A reference that resolves to nothing leaves out empty for the next.
    ResolvedText out;
    bool undefinedName = false;
    for (uint64_t index = 0; index < m_referenceCount; ++index) {
        if (!resolveReference(reference(index), ownProperties, ancestorProperties, ancestorCount, expander, out))
            undefinedName = true;
        if (!out.empty() || (expander && expander->stopped()))
            return out;
    }
    if (undefinedName)
        out.setNamesAnUndefinedProperty();
    return out;
}

// Walks the tree depth first with an explicit stack. A block's first item is looked up as a name;
// a value found ends the whole reference, otherwise the items after it are gathered as fallback
// text. out is empty on entry, since resolve returns as soon as it is not.
bool CSSVariableSyntaxTreeBuilder::resolveReference(const Reference& reference, const CustomPropertyMap* own,
    const CustomPropertyMap* const* ancestors, size_t ancestorCount, CustomPropertyValueExpander* expander,
    ResolvedText& out) const
{
    // build left this one unparsed after an earlier malformed reference; it names nothing, so it
    // is not reported as undefined.
    if (!reference.root)
        return true;
    auto lookUp = [&](String* name) -> String* {
        AtomicString atom(name);
        if (own) {
            if (String* value = own->get(atom))
                return value;
        }
        for (size_t i = 0; i < ancestorCount; ++i) {
            if (!ancestors[i])
                continue;
            if (String* value = ancestors[i]->get(atom))
                return value;
        }
        return nullptr;
    };

    struct Position {
        const VariableBlock* block;
        size_t next;
    };
    std::vector<Position> stack { { reference.root, 0 } };
    bool namePosition = true;
    // A name looked up in vain, and no fallback item taken since.
    bool undefinedName = false;
    while (!stack.empty()) {
        Position& top = stack.back();
        if (top.next >= top.block->children.size()) {
            stack.pop_back();
            namePosition = true;
            continue;
        }
        const Block* child = top.block->children[top.next++];
        if (child->isVariableBlock()) {
            stack.push_back({ static_cast<const VariableBlock*>(child), 0 });
            namePosition = true;
            continue;
        }
        String* text = static_cast<const Variable*>(child)->text;
        if (namePosition) {
            if (String* value = lookUp(text)) {
                if (!expander) {
                    out.append(value->toUTF8String());
                    return true;
                }
                if (expander->appendValue(text, value, out))
                    return true;
                if (expander->stopped())
                    return false;
            }
            undefinedName = true;
            namePosition = false;
            continue;
        }
        // Taking an item clears the mark even if its text is empty, so "var(--a, )" with --a
        // undefined gives an empty result that is not marked undefined.
        undefinedName = false;
        // Puts back the commas dropped in parsing: the fallback items a and b give "a ,b".
        if (!out.empty())
            out.append(" ,", 2);
        out.append(text->toUTF8String());
    }
    return !undefinedName || !out.empty();
}

bool hasVariableReference(const char* word, size_t length)
{
    for (size_t i = 0; i + 4 <= length; ++i) {
        if (std::memcmp(word + i, "var(", 4))
            continue;
        // "var(" must start a function name, not end one ("avar(").
        if (i) {
            char before = word[i - 1];
            bool nameByte = (before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z')
                || (before >= '0' && before <= '9') || before == '-' || before == '_';
            if (nameByte)
                continue;
        }
        // The reference runs to its matching parenthesis.
        int depth = 0;
        // end starts on the opening parenthesis, which brings depth to 1. In "1px var(--a)" i is 4
        // and end stops at 11, so the builder gets 8 bytes, the closing parenthesis included.
        size_t end = i + 3;
        for (; end < length; ++end) {
            if (word[end] == '(')
                ++depth;
            else if (word[end] == ')' && !--depth)
                break;
        }
        // An unclosed reference ends the search, without trying openers further on.
        if (end >= length)
            return false;
        CSSVariableSyntaxTreeBuilder builder(nullptr);
        builder.build(word + i, end - i + 1);
        if (builder.isValid())
            return true;
        // Goes on behind the rejected reference; those nested in it are not tried alone.
        i = end;
    }
    return false;
}

bool tokensHaveVariableReference(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    for (size_t i = 0; i < words.size(); ++i) {
        if (hasVariableReference(words[i].data(), words[i].size())) {
            pair.valueKind = CSSStyleValuePair::kVariableReference;
            return true;
        }
    }
    return false;
}

} // namespace Quendril

