/*
 * Measures how often a view renders and paints the result as text. countFrame updates m_rate about
 * once a second, and draw shows the latest value on whatever canvas it is given. drawOnCompositor
 * reuses draw on a small surface of its own, which it keeps between frames until releaseSurface.
 * The font is looked up lazily, so nothing is painted until the view's document can supply one.
 */
#include "core/page/FPSCounter.h"

#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/Compositor.h"
#include "platform/canvas/font/Font.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"

#include <cmath>
#include <cstdio>

namespace Quendril {

FPSCounter::FPSCounter(WebView* view)
    : m_periodStart(static_cast<double>(currentTimeInMilliseconds()))
    , m_view(view)
{
}

void FPSCounter::countFrame()
{
    double now = static_cast<double>(currentTimeInMilliseconds());
    double elapsed = now - m_periodStart;
    // With 61 frames counted and 1016 ms elapsed, the rate is 61 * 1000 / 1016, about 60.04.
    // Dividing by the real elapsed time corrects for periods that run past one second.
    if (elapsed > 1000.0) {
        m_rate = m_frames * 1000 / elapsed;
        m_periodStart = now;
        if (m_periodCallback)
            m_periodCallback(m_rate);
        // The frame that closes a period is counted as the first of the next one.
        m_frames = 1;
        return;
    }
    m_frames += 1;
}

void FPSCounter::formatRate(double rate, char* text, size_t size)
{
    double rounded = std::round(rate);
    // Written as a negated range test so that NaN fails it as well; converting NaN or an
    // out-of-range value to int would be undefined.
    if (!(rounded > -2147483648.0 && rounded < 2147483647.0))
        rounded = 0;
    snprintf(text, size, "%d", static_cast<int>(rounded));
}

void FPSCounter::ensureFont()
{
    // Retried on each draw until a font is found, and again after forgetFont.
    if (m_font)
        return;
    BrowsingContext* context = m_view ? m_view->mainContext() : nullptr;
    Document* document = context ? context->document() : nullptr;
    if (!document || !document->fontSelector())
        return;
    String* families[1] = { String::fromASCII("OrvellOne") };
    m_font = document->fontSelector()->loadFont(families, 1, 0, 7, 0, 30, 0);
}

void FPSCounter::draw(Canvas* canvas)
{
    ensureFont();
    if (!m_font || !canvas)
        return;
    canvas->save();
    canvas->setFont(m_font);
    canvas->setFillColor(Color(0, 0, 255, 255));
    // The number hangs from the top-left corner.
    canvas->setTextBaseline(TextBaselineTop);
    char text[16];
    formatRate(m_rate, text, sizeof(text));
    String* string = String::fromASCII(text);
    float width = m_font->textWidth(*string).toFloat();
    canvas->fillText(string, 0, 0, width);
    LayoutUnit height = LayoutUnit::fromFloat(m_font->size);
    // The font size stands in for the height until a first face is there to give its metrics.
    if (m_font->faces && !m_font->faces->items.empty() && m_font->faces->items[0])
        height = m_font->faces->items[0]->metrics(m_font->size).height;
    m_drawnX = 0;
    m_drawnY = 0;
    m_drawnWidth = static_cast<int32_t>(std::ceil(width));
    m_drawnHeight = static_cast<int32_t>(std::ceil(height.toFloat()));
    canvas->restore();
}

void FPSCounter::drawOnCompositor(Compositor* compositor)
{
    if (!compositor)
        return;
    compositor->save();
    // Lifts the current clip for the overlay; the surrounding save and restore bring it back.
    compositor->resetClip();
    if (!m_surface)
        m_surface = Canvas::create(1.0f, 50, 50, 4, 1.0f);
    if (Canvas* canvas = CanvasCairo::createForSurface(1.0f, m_surface, 0)) {
        // The surface is reused, so the previous number has to be wiped before the new one is
        // drawn.
        canvas->clear(Color::transparent());
        draw(canvas);
        Canvas::destroy(canvas);
    }
    compositor->drawSurface(m_surface,
        FloatRect { 0, 0, static_cast<float>(m_surface->width()), static_cast<float>(m_surface->height()) });
    compositor->restore();
}

void FPSCounter::releaseSurface()
{
    if (!m_surface)
        return;
    CanvasSurface* surface = m_surface;
    // With the pointer cleared, a second call does nothing and the next drawOnCompositor creates a
    // new surface.
    m_surface = nullptr;
    CanvasSurface::release(surface);
}

} // namespace Quendril
