/*
 * Writes grid declarations as CSS text, compares them and fixes their font-relative lengths. Named
 * areas keep a running bounding box beside the map from names to rectangles, and addArea and clear
 * change both together. Track lists pass each operation down from list to track size to breadth,
 * and repeats recurse into their own tracks. Text and equality pick the subclass by the stored
 * kind, so the kind must match the class that carries it.
 */
#include "core/style/GridStyleData.h"
#include "platform/text/ShortestNumberText.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace Quendril {

GridTemplateAreas::GridTemplateAreas()
{
    clear();
}

void GridTemplateAreas::clear()
{
    // The minimums start at the largest value and the maximums at 0, so the first rectangle added
    // sets all four bounds without a special case.
    m_minRowStart = std::numeric_limits<uint64_t>::max();
    m_maxRowEnd = 0;
    m_minColStart = std::numeric_limits<uint64_t>::max();
    m_maxColEnd = 0;
    // Swapping in a new map drops the old buckets together with the entries, and the load factor
    // set here comes along with it.
    AreaMap fresh;
    fresh.max_load_factor(0.5f);
    m_areas.swap(fresh);
}

void GridTemplateAreas::addArea(String* name, const GridAreaRect& rect)
{
    m_minRowStart = std::min(m_minRowStart, rect.rowStart);
    m_minColStart = std::min(m_minColStart, rect.colStart);
    m_maxRowEnd = std::max(m_maxRowEnd, rect.rowEnd);
    m_maxColEnd = std::max(m_maxColEnd, rect.colEnd);
    auto found = m_areas.find(name);
    if (found != m_areas.end()) {
        // robin_map gives only const access through the iterator's second, so the vector has to be
        // changed through value().
        found.value().push_back(rect);
        return;
    }
    m_areas.insert({ name, Rects(1, rect) });
}

String* GridTemplateAreas::toString() const
{
    if (m_areas.empty())
        return String::emptyString;
    // The covered cells in row and column order, from one pass over the
    // rectangles (the names stay alive in the map); uncovered cells write
    // nothing. Ragged rows make the bounding grid far larger than the cells,
    // so only the cells are listed.
    struct Cell {
        uint64_t row;
        uint64_t column;
        const String* name;
    };
    std::vector<Cell> cells;
    for (const auto& area : m_areas) {
        for (const GridAreaRect& rect : area.second) {
            // A rectangle with rows 1 to 3 and columns 1 to 2 gives the cells (1,1) and (2,1). One
            // whose start and end are equal adds none.
            for (uint64_t row = rect.rowStart; row < rect.rowEnd; ++row) {
                for (uint64_t column = rect.colStart; column < rect.colEnd; ++column)
                    cells.push_back({ row, column, area.first });
            }
        }
    }
    // The writing loop below moves one index forward through the cells and never goes back, so
    // they must be in row order first.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    std::string text;
    size_t next = 0;
    // A row without cells still writes its pair of quotes, so later rows keep their place. With a
    // in (1,1) and (2,1) and b in (1,2), the text is "a b" "a". Rows have to count from 1: a cell
    // in row 0 would sort first and keep next from advancing.
    for (uint64_t row = 1; row < m_maxRowEnd; ++row) {
        if (row > 1)
            text += ' ';
        text += '"';
        for (bool first = true; next < cells.size() && cells[next].row == row; ++next, first = false) {
            if (!first)
                text += ' ';
            text += cells[next].name->toUTF8String();
        }
        text += '"';
    }
    return String::fromUTF8(text);
}

bool GridTemplateAreas::equals(const GridTemplateAreas* other) const
{
    if (!other)
        return false;
    if (m_minRowStart != other->m_minRowStart || m_maxRowEnd != other->m_maxRowEnd
        || m_minColStart != other->m_minColStart || m_maxColEnd != other->m_maxColEnd
        || m_areas.size() != other->m_areas.size())
        return false;
    // The maps have the same size here, so finding each name of this one in the other is enough
    // and no reverse pass is needed. Rectangles compare in the order they were added; the same
    // ones added in another order are unequal.
    for (const auto& area : m_areas) {
        auto found = other->m_areas.find(area.first);
        if (found == other->m_areas.end() || found->second != area.second)
            return false;
    }
    return true;
}

bool GridTrackBreadth::equals(const GridTrackBreadth& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == MinContentKind || kind == MaxContentKind)
        return true;
    // Only the field that the kind selects counts, so a leftover value in the other one cannot
    // make two breadths differ.
    return kind == Flex ? flex == other.flex : length.equals(other.length);
}

String* GridTrackBreadth::toString() const
{
    if (kind == MinContentKind)
        return String::fromASCII("min-content");
    if (kind == MaxContentKind)
        return String::fromASCII("max-content");
    if (kind != Flex)
        return length.toString();
    // The factor was read as a float.
    return String::fromASCII(shortestNumberText(static_cast<float>(flex)) + "fr");
}

void GridTrackBreadth::convertFontRelativeToFixed(const FontRelativeConversion& conversion)
{
    // The other kinds do not use length, so they have nothing to convert.
    if (kind == LengthKind)
        length.convertFontRelativeToFixed(conversion);
}

String* GridTrackSize::toString() const
{
    switch (m_kind) {
    case LengthKind:
        return static_cast<const GridTrackSizeLength*>(this)->breadth().toString();
    case MinMax: {
        auto* minMax = static_cast<const GridTrackSizeMinMax*>(this);
        return String::fromUTF8("minmax(" + minMax->min().toString()->toUTF8String() + ", "
            + minMax->max().toString()->toUTF8String() + ")");
    }
    case MinContent:
        return String::fromASCII("min-content");
    case MaxContent:
        return String::fromASCII("max-content");
    case FixedRepeat:
    case AutoRepeat: {
        // repeat(count, tracks) or repeat(auto-fit | auto-fill, tracks).
        auto* repeat = static_cast<const GridTrackSizeRepeat*>(this);
        std::string text = "repeat(";
        if (m_kind == FixedRepeat)
            text += std::to_string(static_cast<const GridTrackSizeFixedRepeat*>(this)->count());
        else
            text += static_cast<const GridTrackSizeAutoRepeat*>(this)->fillMode() == GridTrackSizeAutoRepeat::AutoFit ? "auto-fit" : "auto-fill";
        // The comma has no space after it because each track writes its own leading one, as in
        // "repeat(2, 1.0fr 2.0fr)".
        text += ',';
        for (GridTrackSize* track : repeat->tracks()) {
            text += ' ';
            text += track->toString()->toUTF8String();
        }
        return String::fromUTF8(text + ")");
    }
    default:
        return String::emptyString;
    }
}

bool GridTrackSize::equals(const GridTrackSize* other) const
{
    // Equal kinds are what make the casts of other below valid.
    if (!other || other->m_kind != m_kind)
        return false;
    if (m_kind == LengthKind)
        return static_cast<const GridTrackSizeLength*>(this)->breadth().equals(
            static_cast<const GridTrackSizeLength*>(other)->breadth());
    if (m_kind == MinMax) {
        auto* a = static_cast<const GridTrackSizeMinMax*>(this);
        auto* b = static_cast<const GridTrackSizeMinMax*>(other);
        return a->min().equals(b->min()) && a->max().equals(b->max());
    }
    if (m_kind == MinContent || m_kind == MaxContent)
        return true;
    // Repeats: the same count or fill mode and equal tracks.
    auto* a = static_cast<const GridTrackSizeRepeat*>(this);
    // Only the two repeat kinds get this far, so the common base class is enough to reach the
    // tracks.
    auto* b = static_cast<const GridTrackSizeRepeat*>(other);
    if (m_kind == FixedRepeat
        && static_cast<const GridTrackSizeFixedRepeat*>(a)->count() != static_cast<const GridTrackSizeFixedRepeat*>(b)->count())
        return false;
    if (m_kind == AutoRepeat
        && static_cast<const GridTrackSizeAutoRepeat*>(a)->fillMode() != static_cast<const GridTrackSizeAutoRepeat*>(b)->fillMode())
        return false;
    if (a->tracks().size() != b->tracks().size())
        return false;
    for (size_t i = 0; i < a->tracks().size(); ++i) {
        if (!a->tracks()[i]->equals(b->tracks()[i]))
            return false;
    }
    return true;
}

GridTrackSizeRepeat::GridTrackSizeRepeat(int32_t kind, const GridTrackSizeVector& tracks)
    : GridTrackSize(kind)
{
    // The capacity is the first power of two above the track count: 3 tracks reserve 4, 4 reserve
    // 8 and none reserve 1. The assign below then fits without growing.
    size_t capacity = 1;
    while (capacity <= tracks.size())
        capacity <<= 1;
    m_tracks.reserve(capacity);
    // Only the pointers are copied. The track objects stay shared with the vector passed in, so a
    // later length conversion shows through both.
    m_tracks.assign(tracks.begin(), tracks.end());
}

void GridTrackSizeRepeat::convertFontRelativeToFixed(const FontRelativeConversion& conversion)
{
    for (GridTrackSize* track : m_tracks)
        track->convertFontRelativeToFixed(conversion);
}

String* GridTrackList::toString() const
{
    std::string text;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (i)
            text += ' ';
        text += tracks[i]->toString()->toUTF8String();
    }
    return String::fromUTF8(text);
}

bool GridTrackList::equals(const GridTrackList& other) const
{
    if (tracks.size() != other.tracks.size())
        return false;
    // Tracks compare pairwise as declared, without expanding repeats: repeat(2, 1fr) is one track
    // and differs from 1fr 1fr, which is two.
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i]->equals(other.tracks[i]))
            return false;
    }
    return true;
}

void GridTrackList::convertFontRelativeToFixed(const FontRelativeConversion& conversion)
{
    for (GridTrackSize* track : tracks)
        track->convertFontRelativeToFixed(conversion);
}

} // namespace Quendril
