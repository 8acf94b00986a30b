// Text drawing of the Cairo canvas: a text laid out in its font (character
// by character when it is simple, else in shaped runs) and drawn as glyphs
// of FreeType faces, with underline and line-through.
#include "platform/canvas/CanvasCairo.h"

#include "platform/canvas/font/FontFaceImplCairo.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/HarfBuzzUnicodeFunctions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quendril {

namespace {

// cairo tells user data apart by the address of the key, so only this object's address matters and
// its contents are never read.
const cairo_user_data_key_t ftFaceKey = {};

// Gives back the reference drawGlyphs takes with FT_Reference_Face. cairo calls it when the font
// face it is attached to is destroyed, which can be long after the drawing call.
void releaseFTFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// Converts pixels to fixed point in 1/64 steps, dropping what is left toward zero: 1.5 gives raw
// 96, and 1.01 gives 64.64, stored as 64. Values out of range clamp to the largest or smallest
// unit.
LayoutUnit layoutUnitOf(double pixels)
{
    double raw = pixels * 64;
    // Only NaN differs from itself. It must be caught before the cast below, because converting
    // NaN or an out-of-range double to an integer is undefined.
    if (!(raw == raw))
        return LayoutUnit();
    if (raw >= 2147483647.0)
        return LayoutUnit::fromRaw(LayoutUnit::kMax);
    if (raw <= -2147483648.0)
        return LayoutUnit::fromRaw(LayoutUnit::kMin);
    return LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

// Above this size in device pixels glyphs are filled as outlines, never
// drawn through cairo's glyph bitmaps: those are kept (a whole glyph each,
// whatever the clip) in caches bounded by count, not by size.
constexpr double kMaxShownGlyphPixels = 256;

// The largest size in device pixels a font of the given size takes under
// the context's matrix.
double devicePixelsOf(cairo_t* context, double pixels)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    // These are the lengths of the two transformed unit vectors, so rotation does not hide the
    // scale: a quarter turn at scale 2 has xx = 0 and yx = 2, still giving 2. The larger one
    // counts when the axes are scaled differently.
    double scale = std::max(std::hypot(matrix.xx, matrix.yx), std::hypot(matrix.xy, matrix.yy));
    return pixels * scale;
}

// Glyphs waiting to be drawn with one face (and, when shaped, one script).
struct PendingGlyphs {
    // Borrowed from the font; a batch never releases it.
    FontFaceImplCairo* face { nullptr };
    uint32_t script { 0 };
    bool shaped { false };
    // Grows as needed: shaping can give more glyphs than characters.
    std::vector<cairo_glyph_t> glyphs;
};

} // namespace

void CanvasCairo::fillTextWithoutShadow(
    String* text, float x, float y, float width, bool limitToListedFaces)
{
    drawText(text, x, y, width, false, limitToListedFaces);
}

void CanvasCairo::strokeTextWithoutShadow(
    String* text, float x, float y, float width, bool limitToListedFaces)
{
    drawText(text, x, y, width, true, limitToListedFaces);
}

void CanvasCairo::drawText(
    String* text, float x, float y, float width, bool stroke, bool limitToListedFaces)
{
    // Writing the size test as a negated comparison also turns away a NaN size.
    if (!text || !text->length() || !font() || !(font()->size >= 1) || !isVisible())
        return;
    // The source is set once here and serves every glyph batch. The missing-glyph boxes and the
    // decorations change the source only between a cairo save and restore, so they do not disturb
    // it.
    applyPaintStyle(stroke);
    LayoutUnit left = layoutUnitOf(x);
    LayoutUnit top = layoutUnitOf(y);
    drawTextRun(left, top, text, stroke, limitToListedFaces);
    drawTextDecorations(layoutUnitOf(width), left, top);
}

void CanvasCairo::drawMissingGlyphBox(double x, double top, double width, double height)
{
    // The box is outlined one unit wide in the fill paint, even for stroked text. The save keeps
    // that width and source from reaching the glyphs drawn afterwards.
    cairo_save(m_context);
    cairo_set_line_width(m_context, 1);
    cairo_new_path(m_context);
    cairo_rectangle(m_context, x, top, width, height);
    applyPaintStyle(false);
    cairo_stroke(m_context);
    cairo_restore(m_context);
}

// Draws one batch from one face, with glyph positions relative to the current origin. Stroked text
// always goes through outlines; allowOutlines matters only when filling without synthetic bold.
void CanvasCairo::drawGlyphs(FontFaceImplCairo* face, const cairo_glyph_t* glyphs, size_t count,
    bool stroke, bool allowOutlines)
{
    if (!count || !face->ensureFonts())
        return;
    auto* font = static_cast<FontImplCairo*>(this->font());
    FT_Face ftFace = face->ftFace();
    // cairo may keep the font face after this run (its caches); the FreeType
    // face stays alive until cairo lets it go.
    FT_Reference_Face(ftFace);
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    // On success the font face owns the FreeType reference and releases it through the callback.
    // On failure the callback is not registered, so the reference has to be dropped by hand.
    if (cairo_font_face_set_user_data(fontFace, &ftFaceKey, ftFace, releaseFTFace)
        != CAIRO_STATUS_SUCCESS) {
        QUENDRIL_LOG_ERROR("Failed to add FontFaceHolder to cairo_font_face");
        FT_Done_Face(ftFace);
        cairo_font_face_destroy(fontFace);
        return;
    }
    // Glyphs are drawn at the size their advances were measured at (the
    // size rounded to a whole pixel): a truncated size drew 12.8 px text 12 px
    // high on 13 px advances, a visible gap after every glyph.
    double pixels = static_cast<double>(roundedFontSize(font->size));
    cairo_matrix_t fontMatrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&fontMatrix, pixels, pixels);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* scaledFont
        = cairo_scaled_font_create(fontFace, &fontMatrix, &identity, options);
    // cairo_get_scaled_font returns a borrowed pointer, and setting the new font drops the
    // context's hold on it. The extra reference keeps the old font alive until it is put back.
    cairo_scaled_font_t* previous = cairo_scaled_font_reference(cairo_get_scaled_font(m_context));
    cairo_set_scaled_font(m_context, scaledFont);

    int glyphCount = static_cast<int>(count);
    if (stroke) {
        // The width is cut to whole units, so 2.7 strokes as 2; negative and NaN widths become 0.
        double lineWidth = std::trunc(static_cast<double>(this->lineWidth()));
        cairo_set_line_width(m_context, lineWidth > 0 ? lineWidth : 0);
        cairo_new_path(m_context);
        cairo_glyph_path(m_context, glyphs, glyphCount);
        cairo_stroke(m_context);
    } else {
        bool outlines = allowOutlines;
        if (outlines && devicePixelsOf(m_context, pixels) > kMaxShownGlyphPixels) {
            // cairo would keep a bitmap of every glyph at this size in its
            // caches: filled outlines cost only what the clip lets through.
            outlines = true;
        } else if (outlines && font->size >= 24) {
            // Only the first glyph decides for the whole batch. At size 24 and scale 1, a device
            // origin of (10.5, 20) selects outlines, while (10, 20) goes through
            // cairo_show_glyphs. The early return on an empty count guarantees that glyphs[0]
            // exists.
            double x = glyphs[0].x, y = glyphs[0].y;
            cairo_user_to_device(m_context, &x, &y);
            outlines = x != std::floor(x) || y != std::floor(y);
        } else {
            outlines = false;
        }
        // A face that is already bold is not thickened again.
        bool syntheticBold = font->weight > 4 && !(ftFace->style_flags & FT_STYLE_FLAG_BOLD);
        if (syntheticBold) {
            // The outlines widened by a ring in the text's own paint.
            double ring = font->weight * 0.25 * std::min(font->size / 48.0, 1.0);
            cairo_new_path(m_context);
            cairo_glyph_path(m_context, glyphs, glyphCount);
            if (ring > 0) {
                cairo_set_line_width(m_context, ring);
                // The path has to survive the stroke because the fill below uses it again. Half of
                // the ring lies outside the outline: weight 7 at size 24 gives 7 * 0.25 * 0.5 =
                // 0.875, or about 0.44 on each side. The ring stops growing at size 48.
                cairo_stroke_preserve(m_context);
            }
            cairo_fill(m_context);
        } else if (outlines) {
            cairo_new_path(m_context);
            cairo_glyph_path(m_context, glyphs, glyphCount);
            cairo_fill(m_context);
        } else {
            cairo_show_glyphs(m_context, glyphs, glyphCount);
        }
    }

    cairo_set_scaled_font(m_context, previous);
    cairo_scaled_font_destroy(previous);
    cairo_scaled_font_destroy(scaledFont);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(fontFace);
}

// Moves the origin to the left end of the baseline, collects glyphs into batches and draws each
// through drawGlyphs. The first face sets the baseline for the whole text, even where other faces
// supply glyphs. The early return comes before the translation, so the two translations stay
// paired.
void CanvasCairo::drawTextRun(
    LayoutUnit x, LayoutUnit y, String* text, bool stroke, bool limitToListedFaces)
{
    auto* font = static_cast<FontImplCairo*>(this->font());
    if (!font->faces || font->faces->items.empty())
        return;
    FontMetrics metrics = font->faces->items[0]->metrics(font->size);
    double ascent = metrics.ascent.toFloat();
    double height = metrics.height.toFloat();
    double originX = x.toFloat();
    double originY = (y + metrics.ascent).toFloat();
    cairo_translate(m_context, originX, originY);
    LayoutUnit letterSpacing = layoutUnitOf(font->letterSpacing);
    size_t pendingIndex = font->faces->firstPendingIndex;
    // When limited, glyphs from faces at or after pendingIndex take up their space but are not
    // drawn; SIZE_MAX means there is no such face.
    bool limited = limitToListedFaces && pendingIndex != SIZE_MAX;

    PendingGlyphs pending;
    pending.glyphs.reserve(std::min<size_t>(text->length(), 128));
    auto flush = [&]() {
        if (!pending.glyphs.empty() && pending.face) {
            // Shaped batches in an emoji script must not be drawn as outlines, so the script is
            // checked for each batch.
            bool allowOutlines
                = !pending.shaped || !isEmojiBlock(static_cast<int32_t>(pending.script));
            drawGlyphs(
                pending.face, pending.glyphs.data(), pending.glyphs.size(), stroke, allowOutlines);
        }
        pending.glyphs.clear();
    };

    if (font->isSimpleText(*text)) {
        LayoutUnit pen;
        for (size_t i = 0; i < text->length(); ++i) {
            FontGlyph glyph = font->findGlyph(text->charAt(i));
            if (glyph.glyphIndex) {
                if (limited && glyph.faceIndex >= 0
                    && static_cast<size_t>(glyph.faceIndex) >= pendingIndex) {
                    // An undrawn glyph moves the pen by its advance alone, without letter spacing;
                    // skipped shaped runs do the same.
                    pen += glyph.advance;
                    continue;
                }
                auto* face = static_cast<FontFaceImplCairo*>(glyph.face);
                // The batch is drawn with pending.face, so it must be flushed before that changes.
                if (face != pending.face)
                    flush();
                pending.face = face;
                pending.glyphs.push_back(cairo_glyph_t { glyph.glyphIndex, pen.toFloat(), 0 });
                pen += glyph.advance + letterSpacing;
                continue;
            }
            // The origin is on the baseline, so the box's top is at -ascent.
            if (!limited)
                drawMissingGlyphBox(pen.toFloat(), -ascent, font->spaceWidth, height);
            float advance = limited ? font->spaceWidth : font->spaceWidth + letterSpacing.toFloat();
            pen = layoutUnitOf(pen.toFloat() + advance);
        }
        flush();
    } else {
        String* shaped = text;
        std::vector<ShapedRun> runs = font->shapeText(text, &shaped);
        double pen = 0;
        for (const ShapedRun& run : runs) {
            LayoutUnit advance = run.width;
            bool skipped = limited && run.faceIndex >= 0
                && static_cast<size_t>(run.faceIndex) >= pendingIndex;
            if (!run.face) {
                if (!limited) {
                    for (size_t j = 0; j < run.end - run.start; ++j)
                        drawMissingGlyphBox(
                            pen + font->spaceWidth * j, -ascent, font->spaceWidth, height);
                }
            } else if (!skipped) {
                auto* face = static_cast<FontFaceImplCairo*>(run.face);
                // A script change also ends the batch, because flush makes its emoji decision from
                // a single script.
                if (face != pending.face || run.script != pending.script)
                    flush();
                pending.face = face;
                pending.script = run.script;
                pending.shaped = true;
                LayoutUnit spacing;
                // Positions are in 1/64 pixel with y pointing up, hence the division and the
                // negated y. Spacing builds up per glyph: with 1.5 and three glyphs the shifts are
                // 0, 1.5 and 3, and the run's advance grows by 4.5.
                for (size_t g = 0; g < run.glyphs.size(); ++g) {
                    pending.glyphs.push_back(cairo_glyph_t { run.glyphs[g],
                        pen + run.positions[g].x / 64.0 + spacing.toFloat(),
                        -run.positions[g].y / 64.0 });
                    spacing += letterSpacing;
                }
                advance = run.width + spacing;
            }
            // Skipped runs and runs without a face move the pen too, so later text keeps its
            // place.
            pen += advance.toFloat();
        }
        flush();
    }
    cairo_translate(m_context, -originX, -originY);
}

// Draws the lines over the width the caller passed, not the measured advance, with metrics from
// the first face only. The origin is the top left of the text, unlike the baseline origin used for
// glyphs.
void CanvasCairo::drawTextDecorations(LayoutUnit width, LayoutUnit x, LayoutUnit y)
{
    const TextDecoration& decoration = state().textDecoration;
    if (!decoration.underline && !decoration.lineThrough)
        return;
    auto* font = static_cast<FontImplCairo*>(this->font());
    if (!font->faces || font->faces->items.empty())
        return;
    auto* face = static_cast<FontFaceImplCairo*>(font->faces->items[0]);
    if (!face->ensureFonts())
        return;
    FT_Face ftFace = face->ftFace();
    double unitsPerEm = face->unitsPerEm();
    double size = roundedFontSize(font->size);
    // Font units become pixels at the same rounded size the glyphs use: 100 units of 1000 per em
    // at size 20 give 2.
    double thickness = ftFace->underline_thickness / unitsPerEm * size;
    double length = width.toFloat();
    // The decorations' line width and colours stay out of the state.
    cairo_save(m_context);
    cairo_translate(m_context, x.toFloat(), y.toFloat());
    auto line = [&](const Color& color, double at) {
        cairo_set_line_width(m_context, thickness);
        cairo_set_source_rgba(m_context, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
            color.alpha / 255.0);
        cairo_new_path(m_context);
        cairo_move_to(m_context, 0, at);
        cairo_line_to(m_context, length, at);
        cairo_stroke(m_context);
    };
    // cairo centres a stroke on its path, so the added half thickness makes the rest of the sum
    // the line's upper edge.
    if (decoration.underline)
        line(decoration.underlineColor,
            (ftFace->underline_position / unitsPerEm * size) / 72 + size + thickness * 0.5);
    if (decoration.lineThrough) {
        FontMetrics metrics = face->metrics(font->size);
        // Half the x-height above the baseline: ascent 16, size 20 and ratio 0.5 put the line at
        // 16 - 5 = 11 from the top.
        line(decoration.lineThroughColor,
            metrics.ascent.toFloat() - size * metrics.xHeightRatio * 0.5);
    }
    cairo_restore(m_context);
}

} // namespace Quendril
