/*
 * Holds the out-of-line destructors of the view handle and its GL configuration, and the
 * configuration's copy constructor, which lists each member by hand, so a new member must be added
 * there too.
 */
#include "public/delegate/WebContainer.h"

namespace VexaDelegate {

WebContainer::~WebContainer() = default;

// Copies the members in order; destroys them in reverse order.
WebContainer::RendererGLConfiguration::RendererGLConfiguration(
    const RendererGLConfiguration& other)
    : makeCurrent(other.makeCurrent)
    , present(other.present)
    , auxiliaryValue(other.auxiliaryValue)
    , auxiliaryAction(other.auxiliaryAction)
    , unbindTarget(other.unbindTarget)
    , bindTarget(other.bindTarget)
    , getProcAddress(other.getProcAddress)
    , hasExtension(other.hasExtension)
{
}

WebContainer::RendererGLConfiguration::~RendererGLConfiguration() = default;

} // namespace VexaDelegate
