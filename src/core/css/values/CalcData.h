// calc(), min(), max() and clamp() expressions as a tree: a sum of products
// of terms, kept until the percentage base and the fonts are known. Sums and
// products are collected objects; their vectors live in scanned collected
// memory.
#pragma once

#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSTime.h"
#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

class CalcSum;
class Element;
class String;
struct LengthResolutionContext;

// The unit category of a term, product or sum. Percentage also stands for a
// mixture of lengths and percentages.
enum CalcCategory : uint8_t {
    kCalcInvalid = 1,
    kCalcNumber = 2,
    kCalcLength = 3,
    kCalcAngle = 4,
    kCalcTime = 5,
    kCalcPercentage = 6,
};

// One term: a kind and its payload. Times keep their unit in the payload and
// their number in the second word.
struct CalcData {
    enum Kind : uint8_t {
        Number = 2,
        LengthTerm = 3,
        Angle = 4,
        Time = 5,
        Percentage = 6,
        Nested = 7,
    };

    uint8_t kind { Number };
    uint64_t payload { 0 };
    double number { 0 };

    static CalcData fromNumber(float);
    static CalcData fromLength(const CSSLength&);
    static CalcData fromAngle(const CSSAngle&);
    static CalcData fromTime(const CSSTime&);
    static CalcData fromPercentage(float fraction);
    static CalcData fromNested(CalcSum*);

    float floatValue() const;
    CSSLength length() const { return CSSLength::fromPayload(payload); }
    CSSAngle angle() const { return CSSAngle::fromPayload(payload); }
    CSSTime time() const;
    CalcSum* nested() const { return reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(payload)); }

    uint8_t category() const;
    LayoutUnit evaluate(const LayoutUnit* percentageBase, const LengthResolutionContext*) const;
    String* toString() const;
    bool equals(const CalcData& other) const;
};

class CalcProduct {
public:
    static CalcProduct* create();

    // One operator byte per term after the first.
    enum Operator : uint8_t {
        Divide = 0,
        Multiply = 1,
    };

    std::vector<uint8_t, GCAllocator<uint8_t>> operators;
    std::vector<CalcData, GCAllocator<CalcData>> terms;

    uint8_t resultCategory() const;
    LayoutUnit evaluate(const LayoutUnit* percentageBase, const LengthResolutionContext*) const;
    String* toString() const;
    bool equals(const CalcProduct& other) const;

private:
    CalcProduct() = default;
};

class CalcSum {
public:
    enum Function : uint8_t {
        Sum = 0,
        Max = 1,
        Min = 2,
        Clamp = 3,
    };

    // "max", "min" and "clamp" name their functions; any other name (calc,
    // the empty name of a parenthesised group) makes a sum.
    static CalcSum* create(const std::string& functionName = std::string());

    std::vector<CalcProduct*, GCAllocator<CalcProduct*>> products;
    // The index of the first product of every comma-separated argument.
    std::vector<uint64_t, GCAllocator<uint64_t>> argumentStarts;
    uint8_t function { Sum };
    // 0 when the whole expression is negated.
    uint8_t positive { 1 };

    // 1 for a sum, 2 for max and min, 3 for clamp.
    size_t argumentCount() const;
    uint8_t resultCategory() const;

    // Layout units against a percentage base (in layout units; null reads
    // as 0) and the fonts and viewport of the context (may be null).
    LayoutUnit evaluate(const LayoutUnit* percentageBase, const LengthResolutionContext* = nullptr) const;
    // For a font size of the element: percentages of the parent's font
    // size, font-relative terms of the parent's font.
    LayoutUnit evaluateForElement(const Element*) const;
    float numberValue() const;
    // Degrees, as an angle of unit None.
    CSSAngle angleValue() const;
    // Milliseconds.
    CSSTime timeValue() const;

    String* toString() const;
    bool equals(const CalcSum& other) const;

private:
    CalcSum() = default;
    // A nested group writes "(...)" (or its function name) instead of
    // "calc(...)", with a leading "-" when negated.
    void appendText(std::string& out, bool nested) const;
    friend struct CalcData;
    friend class CalcProduct;
};

// A float count of layout units (pixels times 64) as layout units:
// saturating at both ends, truncating toward zero, NaN as 0.
LayoutUnit calcLayoutUnitFromFloat(float units);

} // namespace Quendril
