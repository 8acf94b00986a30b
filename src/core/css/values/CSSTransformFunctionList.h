// The payload of a transform value: the functions in order, each with its
// kind and its argument list.
#pragma once

#include <cstdint>

namespace Quendril {

class CSSStyleValueList;
class String;

class CSSTransformFunctionList {
public:
    enum FunctionKind : uint32_t {
        NoFunction = 0,
        Matrix,
        Matrix3d,
        Translate,
        Translate3d,
        TranslateX,
        TranslateY,
        TranslateZ,
        Scale,
        Scale3d,
        ScaleX,
        ScaleY,
        ScaleZ,
        Rotate,
        Rotate3d,
        Skew,
        SkewX,
        SkewY,
        Perspective,
    };
    static constexpr uint32_t functionKindCount = 19;

    struct Entry {
        uint32_t kind;
        CSSStyleValueList* arguments;
    };

    // A new empty list in scanned collected memory.
    static CSSTransformFunctionList* create();
    // Appends a function; arguments may be null (no arguments).
    void append(uint32_t kind, CSSStyleValueList* arguments);

    uint64_t size() const { return m_count; }
    const Entry& at(uint64_t index) const { return m_entries[index]; }

    // The name of a function kind ("" for 0 and for numbers outside the
    // table).
    static const char* functionName(uint32_t kind);
    // Each function as name(arguments joined by ", "), one space between
    // two functions: "translate(10px) rotate(45deg)".
    String* toString() const;
    // Same functions with the same arguments (important bits included).
    bool equals(const CSSTransformFunctionList& other) const;

private:
    CSSTransformFunctionList() = default;
    Entry* m_entries { nullptr };
    uint64_t m_count { 0 };
    uint64_t m_capacity { 0 };
};

} // namespace Quendril
