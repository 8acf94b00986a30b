// The frame-rate overlay of a view: while it is on, each rendering counts a
// frame, the rate of each second is logged, and the last rate is drawn as a
// number in the view's top-left corner, painted onto the view's canvas or
// drawn through the compositor in composite mode.
#pragma once

#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class Canvas;
class CanvasSurface;
class Compositor;
class Font;
class WebView;

class FPSCounter : public Collected {
public:
    explicit FPSCounter(WebView*);

    // At the start of every rendering while the overlay is on.
    void countFrame();
    void draw(Canvas*);
    void drawOnCompositor(Compositor*);
    // The view navigated to another document: its font selector is gone.
    void forgetFont() { m_font = nullptr; }
    double rate() const { return m_rate; }
    // Pixels of the last drawn number, from the origin.
    int32_t drawnWidth() const { return m_drawnWidth; }
    int32_t drawnHeight() const { return m_drawnHeight; }
    void setPeriodCallback(void (*callback)(double rate)) { m_periodCallback = callback; }
    void releaseSurface();

    // The text the rate is drawn as: rounded, halves away from zero.
    static void formatRate(double rate, char* text, size_t size);

private:
    void ensureFont();

    double m_periodStart;
    double m_frames { 0 };
    double m_rate { 0 };
    Font* m_font { nullptr };
    int32_t m_drawnX { 0 };
    int32_t m_drawnY { 0 };
    int32_t m_drawnWidth { 0 };
    int32_t m_drawnHeight { 0 };
    CanvasSurface* m_surface { nullptr };
    WebView* m_view;
    void (*m_periodCallback)(double) { nullptr };
};

} // namespace Quendril
