// Name checks of the DOM (createElement, setAttribute, createElementNS and
// their kin reject invalid names) and the matcher that finds an attribute or
// element name equal to a QualifiedName.
#pragma once

#include "core/dom/QualifiedName.h"
#include "platform/text/String.h"

#include <cstdint>

namespace Quendril {

// A letter-like character that may begin an XML name: ':', '_', a few
// modifier letters, and characters of categories Lu, Ll, Lt, Lo and Nl outside
// the compatibility block U+F900..U+FFFD whose decomposition is neither
// compatibility nor font.
bool isXMLNameStartChar(char32_t);
// A start character, or '-', '.', U+00B7, U+0387, or a character of
// categories Lm, Mn, Me, Mc and Nd under the same two conditions.
bool isXMLNameChar(char32_t);

// Not empty, a start character first and name characters after it.
bool isValidXMLName(const String*);
// A valid name with at most one ':', which is neither first nor last and is
// followed by a start character.
bool isValidQualifiedXMLName(const String*);

class QualifiedNameQuery {
public:
    enum Kind : int32_t {
        // The prefix:local text of a prefixed candidate equals the query's;
        // an unprefixed candidate's local name is the query's.
        MatchQualifiedNameText = 0,
        // Same namespace URI and local name.
        MatchNamespaceAndLocalName = 1,
        // Same prefix, namespace URI and local name.
        MatchAllParts = 2,
    };

    QualifiedNameQuery(const QualifiedName& name, int32_t kind)
        : m_kind(kind)
        , m_name(name)
    {
    }

    // Any other kind matches nothing. Inline for the common case, an
    // unprefixed attribute against a text query: one atom comparison.
    bool matches(const QualifiedName& candidate) const
    {
        if (m_kind == MatchQualifiedNameText && !candidate.prefix())
            return candidate.localName() == m_name.localName();
        return matchesOtherCase(candidate);
    }

    int32_t kind() const { return m_kind; }
    const QualifiedName& name() const { return m_name; }

private:
    bool matchesOtherCase(const QualifiedName& candidate) const;

    int32_t m_kind;
    QualifiedName m_name;
};

} // namespace Quendril
