/*
 * Reaches the script binding instance through the held window, tolerating a null window.
 */
#include "core/page/WindowHoldable.h"

#include "core/page/Window.h"

namespace Quendril {

ScriptBindingInstance* WindowHoldable::scriptBindingInstance() const
{
    return m_window ? m_window->scriptBindingInstance() : nullptr;
}

} // namespace Quendril
