// The paint source a canvas gradient or pattern hands to the canvas state:
// it remembers the script object it belongs to, so that fillStyle and
// strokeStyle read back the same object that was set.
#pragma once

#include "platform/canvas/CanvasState.h"

namespace Quendril {

class ScriptWrappable;

class CanvasStyleSource final : public CanvasPaintSource {
public:
    static CanvasStyleSource* create(std::shared_ptr<NativeGradient>, ScriptWrappable* owner);
    static CanvasStyleSource* create(std::shared_ptr<NativePattern>, ScriptWrappable* owner);

    ScriptWrappable* owner() const { return m_owner; }

private:
    CanvasStyleSource() = default;
    ScriptWrappable* m_owner { nullptr };
};

} // namespace Quendril
