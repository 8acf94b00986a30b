// The lengths an element hands out for a fixed set of its attributes (the
// shapes' geometry, the image's and the mask's box, the gradients' ends),
// each an SVGAnimatedLength made on first use and kept. A length is made
// holding the attribute's current text and follows later changes of the
// attribute; a script change of a length writes the attribute.
#pragma once

#include <cstddef>

namespace Quendril {

class QualifiedName;
class String;
class SVGAnimatedLength;
class SVGElement;

namespace SVGLengthSlotsDetail {
int indexOf(const char* const* names, size_t count, const QualifiedName&);
SVGAnimatedLength* make(SVGElement* owner, const char* name);
void write(SVGElement* owner, const QualifiedName&, SVGAnimatedLength*);
void read(SVGAnimatedLength*, String* text);
} // namespace SVGLengthSlotsDetail

template<size_t N> class SVGLengthSlots {
public:
    explicit SVGLengthSlots(const char* const (&names)[N])
        : m_names(names)
    {
    }

    // The length of the index-th attribute, made on first use.
    SVGAnimatedLength* get(SVGElement* owner, size_t index)
    {
        if (!m_slots[index])
            m_slots[index] = SVGLengthSlotsDetail::make(owner, m_names[index]);
        return m_slots[index];
    }
    SVGAnimatedLength* existing(size_t index) const { return m_slots[index]; }
    // The index of a plain attribute name of the set, or -1.
    int indexOf(const QualifiedName& name) const { return SVGLengthSlotsDetail::indexOf(m_names, N, name); }

    // The write-back: a name of the set gets its length's text; false for
    // other names.
    bool synchronize(SVGElement* owner, const QualifiedName& name)
    {
        int index = indexOf(name);
        if (index < 0)
            return false;
        // The attribute change this causes does not read the text back: the
        // text may round the number.
        m_writing = true;
        SVGLengthSlotsDetail::write(owner, name, get(owner, static_cast<size_t>(index)));
        m_writing = false;
        return true;
    }
    // After a change of an attribute of the set: its length, when made,
    // reads the new text (null when removed). False for other names.
    bool attributeChanged(const QualifiedName& name, String* newValue)
    {
        int index = indexOf(name);
        if (index < 0)
            return false;
        if (m_slots[index] && !m_writing)
            SVGLengthSlotsDetail::read(m_slots[index], newValue);
        return true;
    }

private:
    const char* const* m_names;
    SVGAnimatedLength* m_slots[N] {};
    bool m_writing { false };
};

} // namespace Quendril
