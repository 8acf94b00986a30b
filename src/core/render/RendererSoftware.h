// The renderer that paints into a memory buffer the host supplies before
// each painting (through the pre-rendering hook).
#pragma once

#include "core/render/Renderer.h"

namespace Quendril {

class RendererSoftware final : public Renderer {
public:
    static RendererSoftware* create(Quendril*, uint32_t width, uint32_t height);

    int32_t mode() const override;
    uint32_t width() const override { return m_width; }
    uint32_t height() const override { return m_height; }
    void resizeTo(uint32_t width, uint32_t height) override;
    // A canvas on the host's buffer, or null when the host gave no usable
    // target (no hook, a null buffer, a stride below width x 4 or fewer
    // rows than the height).
    Canvas* preparePainting() override;
    Compositor* prepareCompositor() override;
    void* buffer() const override { return m_buffer; }
    void setBuffer(void* buffer, size_t stride, uint32_t rows) override;
    size_t stride() const { return m_stride; }
    uint32_t rows() const { return m_rows; }
    // Drops the target: its memory is no longer the engine's to paint into.
    void forgetBuffer();

private:
    RendererSoftware(Quendril*, uint32_t width, uint32_t height);
    // Asks the host for the target; false when it is missing or unusable.
    bool fetchTarget();
    // Whether rows of `stride` bytes, `rows` of them, hold the view.
    bool holdsView(size_t stride, uint32_t rows, const char* which) const;

    uint32_t m_width;
    uint32_t m_height;
    void* m_buffer { nullptr };
    uint32_t m_stride { 0 };
    uint32_t m_rows { 0 };
};

} // namespace Quendril
