#include "public/delegate/RendererGLHooks.h"

#include <unordered_map>

namespace VexaDelegate {

namespace {

    // Keyed by address only: the table keeps no renderer alive.
    std::unordered_map<const Quendril::Renderer*, RendererGLHooks>& table()
    {
        // Allocated once and never deleted, so no destructor runs at process exit while hooks
        // might still be needed.
        static auto* hooks = new std::unordered_map<const Quendril::Renderer*, RendererGLHooks>;
        return *hooks;
    }

} // namespace

RendererGLHooks* rendererGLHooks(const Quendril::Renderer* renderer)
{
    auto found = table().find(renderer);
    return found == table().end() ? nullptr : &found->second;
}

RendererGLHooks& ensureRendererGLHooks(const Quendril::Renderer* renderer)
{
    // Creates an entry of empty functions on first use. References stay valid when other renderers
    // are added, but not after this renderer's entry is removed.
    return table()[renderer];
}

void removeRendererGLHooks(const Quendril::Renderer* renderer) { table().erase(renderer); }

} // namespace VexaDelegate
