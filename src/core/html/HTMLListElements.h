// The list elements: ol and ul (list containers) and li. Layout numbers the
// markers: it asks a container for its start value and whether it counts
// down, and an item for its value attribute. The legacy type attributes
// become list-style-type declarations.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

// Reads a list number the way the value and start attributes are read
// (leading decimal digits, like strtol), saturating at the 32-bit limits.
int32_t parseListInteger(String*);

class HTMLListContainer : public HTMLElement {
public:
    bool isListElement() const override { return true; }
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

    // The number the first item gets.
    virtual int32_t startValue() const = 0;
    virtual bool reversedValue() const = 0;

protected:
    HTMLListContainer(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
        setFlag(ListensToInsertions);
    }
    // Asks for a fresh style and frame-tree pass with the numbering
    // refreshed.
    void requestListUpdate();
};

class HTMLOListElement final : public HTMLListContainer {
public:
    HTMLOListElement(Document* document, const QualifiedName& name)
        : HTMLListContainer(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLOListElement)
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue,
        bool attributeAdded, bool attributeRemoved) override;
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // The start attribute, else the item count when reversed, else 1.
    int32_t startValue() const override;
    bool reversedValue() const override { return reversed(); }

    // The start attribute as an integer, 1 when absent.
    int32_t start() const;
    void setStart(int32_t);
    bool reversed() const;
    void setReversed(bool);
    String* type() const;
    void setType(String*);
    // The li elements among the descendants, not counting those of nested
    // lists.
    int32_t itemCount() const;
};

class HTMLUListElement final : public HTMLListContainer {
public:
    HTMLUListElement(Document* document, const QualifiedName& name)
        : HTMLListContainer(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLUListElement)
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue,
        bool attributeAdded, bool attributeRemoved) override;
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    int32_t startValue() const override { return 1; }
    bool reversedValue() const override { return false; }
};

class HTMLLIElement final : public HTMLElement {
public:
    HTMLLIElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLLIElement)
    // An item joining or leaving a list anywhere below it renumbers the
    // list's other items.
    void didConnect() override;
    void willBeRemovedFromDocument() override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue,
        bool attributeAdded, bool attributeRemoved) override;
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    bool hasValue() const;
    // The value attribute as an integer, 0 when absent or not a number.
    int32_t value() const;
    void setValue(int32_t);
    String* type() const;
    void setType(String*);
};

} // namespace Quendril
