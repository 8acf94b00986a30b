/*
 * The untemplated half of SVGLengthSlots: it finds a name's slot, builds the animated length for
 * it, and moves text between the attribute and the base value.
 */
#include "core/svg/SVGLengthSlots.h"

#include "core/dom/QualifiedName.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGNames.h"
#include "core/util/AtomicString.h"

#include <cstring>

namespace Quendril {

namespace SVGLengthSlotsDetail {

int indexOf(const char* const* names, size_t count, const QualifiedName& name)
{
    for (size_t i = 0; i < count; ++i) {
        if (isPlainAttribute(name, names[i], std::strlen(names[i])))
            return static_cast<int>(i);
    }
    // The position found doubles as the slot index, so callers must rule out -1 before using it.
    return -1;
}

SVGAnimatedLength* make(SVGElement* owner, const char* name)
{
    auto* length = new SVGLength(owner, QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(name)));
    // The length starts from the attribute as the markup or a script left it.
    if (String* text = owner->getAttribute(name))
        length->readFromAttribute(text);
    return new SVGAnimatedLength(owner->ownerDocument(), length);
}

void write(SVGElement* owner, const QualifiedName& name, SVGAnimatedLength* length)
{
    owner->setAttribute(name, length->baseVal()->valueAsString());
}

void read(SVGAnimatedLength* length, String* text)
{
    length->baseVal()->readFromAttribute(text);
}

} // namespace SVGLengthSlotsDetail

} // namespace Quendril
