// The grid data of a computed style: the named areas of
// grid-template-areas and the track lists of grid-template-columns and
// grid-template-rows, with their texts, equality and length conversion.
#pragma once

#include "core/style/Length.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/text/String.h"

#include <tsl/robin_map.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Quendril {

// Grid lines count from 1; the end lines are exclusive.
struct GridAreaRect {
    uint64_t colStart;
    uint64_t colEnd;
    uint64_t rowStart;
    uint64_t rowEnd;

    bool covers(uint64_t row, uint64_t column) const
    {
        return rowStart <= row && row < rowEnd && colStart <= column && column < colEnd;
    }
    bool operator==(const GridAreaRect& other) const
    {
        return colStart == other.colStart && colEnd == other.colEnd && rowStart == other.rowStart
            && rowEnd == other.rowEnd;
    }
};

class GridTemplateAreas : public Collected {
public:
    using Rects = std::vector<GridAreaRect, GCAllocator<GridAreaRect>>;
    using AreaMap = tsl::robin_map<String*, Rects, StringHash, StringEqual, GCAllocator<std::pair<String*, Rects>>>;

    GridTemplateAreas();

    // One name may own several rectangles.
    void addArea(String* name, const GridAreaRect&);
    void clear();
    const AreaMap& areaMap() const { return m_areas; }

    uint64_t minRowStart() const { return m_minRowStart; }
    uint64_t maxRowEnd() const { return m_maxRowEnd; }
    uint64_t minColStart() const { return m_minColStart; }
    uint64_t maxColEnd() const { return m_maxColEnd; }

    // One quoted row per grid row, the names of the areas covering each
    // cell; "" without areas.
    String* toString() const;
    bool equals(const GridTemplateAreas* other) const;

private:
    uint64_t m_minRowStart;
    uint64_t m_maxRowEnd;
    uint64_t m_minColStart;
    uint64_t m_maxColEnd;
    AreaMap m_areas;
};

// A track size: a length (auto, percent, fixed, relative or calc) or a flex
// factor.
struct GridTrackBreadth {
    enum Kind : int32_t {
        LengthKind = 0,
        Flex = 1,
        // The min-content and max-content keywords, as minmax() ends.
        MinContentKind = 2,
        MaxContentKind = 3,
    };

    Length length;
    double flex { 0 };
    int32_t kind { LengthKind };

    GridTrackBreadth() = default;
    explicit GridTrackBreadth(const Length& value)
        : length(value)
    {
    }
    static GridTrackBreadth fromKind(Kind kind)
    {
        GridTrackBreadth breadth;
        breadth.kind = kind;
        return breadth;
    }
    static GridTrackBreadth fromFlex(double factor)
    {
        GridTrackBreadth breadth;
        breadth.flex = factor;
        breadth.kind = Flex;
        return breadth;
    }

    bool equals(const GridTrackBreadth& other) const;
    // "2.0fr", or the length's text.
    String* toString() const;
    void convertFontRelativeToFixed(const FontRelativeConversion&);
};

class GridTrackSize;
using GridTrackSizeVector = std::vector<GridTrackSize*, GCAllocator<GridTrackSize*>>;

class GridTrackSize : public Collected {
public:
    enum Kind : int32_t {
        LengthKind = 0,
        MinMax = 1,
        MinContent = 2,
        MaxContent = 3,
        FixedRepeat = 4,
        AutoRepeat = 5,
    };

    virtual ~GridTrackSize() = default;
    int32_t kind() const { return m_kind; }

    virtual void convertFontRelativeToFixed(const FontRelativeConversion&) { }
    // "100.0px", "minmax(100.0px, 1.0fr)", "min-content", "repeat(2, 1.0fr)".
    String* toString() const;
    // Lengths and minmax by their breadths, min-content and max-content by
    // kind, repeats by count or fill mode and their tracks.
    bool equals(const GridTrackSize* other) const;

protected:
    explicit GridTrackSize(int32_t kind)
        : m_kind(kind)
    {
    }

private:
    int32_t m_kind;
};

class GridTrackSizeLength final : public GridTrackSize {
public:
    explicit GridTrackSizeLength(const GridTrackBreadth& breadth)
        : GridTrackSize(LengthKind)
        , m_breadth(breadth)
    {
    }
    const GridTrackBreadth& breadth() const { return m_breadth; }
    void convertFontRelativeToFixed(const FontRelativeConversion& conversion) override
    {
        m_breadth.convertFontRelativeToFixed(conversion);
    }

private:
    GridTrackBreadth m_breadth;
};

class GridTrackSizeMinMax final : public GridTrackSize {
public:
    GridTrackSizeMinMax(const GridTrackBreadth& min, const GridTrackBreadth& max)
        : GridTrackSize(MinMax)
        , m_min(min)
        , m_max(max)
    {
    }
    const GridTrackBreadth& min() const { return m_min; }
    const GridTrackBreadth& max() const { return m_max; }
    void convertFontRelativeToFixed(const FontRelativeConversion& conversion) override
    {
        m_min.convertFontRelativeToFixed(conversion);
        m_max.convertFontRelativeToFixed(conversion);
    }

private:
    GridTrackBreadth m_min;
    GridTrackBreadth m_max;
};

class GridTrackSizeMinContent final : public GridTrackSize {
public:
    GridTrackSizeMinContent()
        : GridTrackSize(MinContent)
    {
    }
};

class GridTrackSizeMaxContent final : public GridTrackSize {
public:
    GridTrackSizeMaxContent()
        : GridTrackSize(MaxContent)
    {
    }
};

class GridTrackSizeRepeat : public GridTrackSize {
public:
    const GridTrackSizeVector& tracks() const { return m_tracks; }
    void convertFontRelativeToFixed(const FontRelativeConversion&) override;

protected:
    GridTrackSizeRepeat(int32_t kind, const GridTrackSizeVector& tracks);

private:
    GridTrackSizeVector m_tracks;
};

class GridTrackSizeFixedRepeat final : public GridTrackSizeRepeat {
public:
    GridTrackSizeFixedRepeat(const GridTrackSizeVector& tracks, int32_t count)
        : GridTrackSizeRepeat(FixedRepeat, tracks)
        , m_count(count)
    {
    }
    int32_t count() const { return m_count; }

private:
    int32_t m_count;
};

class GridTrackSizeAutoRepeat final : public GridTrackSizeRepeat {
public:
    enum FillMode : int32_t {
        AutoFit = 0,
        AutoFill = 1,
    };
    GridTrackSizeAutoRepeat(const GridTrackSizeVector& tracks, int32_t fillMode)
        : GridTrackSizeRepeat(AutoRepeat, tracks)
        , m_fillMode(fillMode)
    {
    }
    int32_t fillMode() const { return m_fillMode; }

private:
    int32_t m_fillMode;
};

// The tracks of grid-template-columns or grid-template-rows.
class GridTrackList : public Collected {
public:
    GridTrackSizeVector tracks;

    // The tracks' texts separated by single spaces.
    String* toString() const;
    bool equals(const GridTrackList& other) const;
    void convertFontRelativeToFixed(const FontRelativeConversion&);
};

} // namespace Quendril
