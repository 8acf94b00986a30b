// Mixin of objects bound to one window (the storage objects): the window,
// and the script binding instance reached through it.
#pragma once

namespace Quendril {

class ScriptBindingInstance;
class Window;

class WindowHoldable {
public:
    explicit WindowHoldable(Window* window)
        : m_window(window)
    {
    }

    Window* window() const { return m_window; }
    // The held window's binding instance; null without a window.
    ScriptBindingInstance* scriptBindingInstance() const;

protected:
    Window* m_window;
};

} // namespace Quendril
