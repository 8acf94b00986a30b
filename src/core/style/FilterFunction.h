// The functions of the CSS filter property as a computed style keeps them.
// Only blur() has an effect; the other functions are kept, compared and
// written back, and applying them only logs that they are unsupported.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/Length.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class String;

// Filter function kinds: 0 blur ... 9 sepia, 10 a url() reference.
enum FilterFunctionKind : int32_t {
    FilterBlur = 0,
    FilterDropShadow = 1,
    FilterHueRotate = 2,
    FilterBrightness = 3,
    FilterContrast = 4,
    FilterGrayscale = 5,
    FilterInvert = 6,
    FilterOpacity = 7,
    FilterSaturate = 8,
    FilterSepia = 9,
    FilterUrl = 10,
};

// The function name of a kind ("blur" ... "sepia"); "" from 10 on. The CSS
// filter value parser and serialiser use the same table.
const char* filterFunctionName(int32_t kind);
// The kind of a function name (exact, lower case); -1 when unknown.
int32_t filterFunctionKindFromName(const char* bytes, size_t length);

// A parsed CSS filter function: its kind and the value of its argument (the
// payload of a kFilterFunction pair).
struct CSSFilterFunctionValue : public Collected {
    int32_t kind { 0 };
    CSSStyleValuePair argument;

    // name(argument); a url() reference prints its url value.
    String* toString() const;
    bool equals(const CSSFilterFunctionValue& other) const;
};

class FilterFunction : public Collected {
public:
    virtual ~FilterFunction() = default;

    int32_t kind() const { return m_kind; }

    virtual void convertFontRelativeToFixed(const FontRelativeConversion&) = 0;
    virtual bool isTrivial() const = 0;
    // "blur(5.0px) ", "grayscale(not supported) ".
    virtual String* toString() const = 0;
    virtual CSSFilterFunctionValue* toCSSValue() const = 0;
    // False for null.
    virtual bool equals(const FilterFunction* other) const = 0;
    // Filters a pixel buffer (4 bytes a pixel) in place.
    virtual void apply(uint8_t* pixels, size_t stride, int32_t width, int32_t height) const = 0;

protected:
    explicit FilterFunction(int32_t kind)
        : m_kind(kind)
    {
    }

private:
    int32_t m_kind;
};

class BlurFilterFunction final : public FilterFunction {
public:
    explicit BlurFilterFunction(const Length& radius)
        : FilterFunction(FilterBlur)
        , m_radius(radius)
    {
    }

    const Length& radius() const { return m_radius; }

    void convertFontRelativeToFixed(const FontRelativeConversion&) override;
    bool isTrivial() const override;
    String* toString() const override;
    CSSFilterFunctionValue* toCSSValue() const override;
    bool equals(const FilterFunction* other) const override;
    void apply(uint8_t* pixels, size_t stride, int32_t width, int32_t height) const override;

private:
    Length m_radius;
};

class UnsupportedFilterFunction final : public FilterFunction {
public:
    explicit UnsupportedFilterFunction(int32_t kind)
        : FilterFunction(kind)
    {
    }

    void convertFontRelativeToFixed(const FontRelativeConversion&) override { }
    bool isTrivial() const override { return true; }
    String* toString() const override;
    CSSFilterFunctionValue* toCSSValue() const override;
    bool equals(const FilterFunction* other) const override;
    void apply(uint8_t* pixels, size_t stride, int32_t width, int32_t height) const override;
};

using FilterFunctionList = std::vector<FilterFunction*, GCAllocator<FilterFunction*>>;

namespace FilterFunctions {

// One function from a parsed CSS filter function; aborts for a kind the
// parser never makes.
FilterFunction* create(const CSSFilterFunctionValue&);
// The list of a filter value: a value list of filter functions; null for
// anything else (no filter).
FilterFunctionList* createList(const CSSStyleValuePair&);
// getComputedStyle: "none" for an empty list, else a list of functions.
void toCSSValueList(const FilterFunctionList&, CSSStyleValuePair& out);
// The radius of the first blur; false when the list has none.
bool blurRadius(const FilterFunctionList&, Length& out);

} // namespace FilterFunctions

} // namespace Quendril
