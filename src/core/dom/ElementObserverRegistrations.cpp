// The lists of intersection- and resize-observer registrations an element
// keeps in its rare members, in registration order.
#include "core/dom/Element.h"

#include "core/dom/IntersectionObserver.h"
#include "core/dom/RareNodeMembers.h"
#include "core/page/ResizeObserver.h"

namespace Quendril {

namespace {

    // Scans from the front and compares observers by address, so the earliest registration of an
    // observer wins; an empty list gives null.
    template <typename Registration, typename Observer>
    Registration* registrationFor(const GCVector<Registration*>& list, Observer* observer)
    {
        for (uint64_t i = 0; i < list.size(); ++i) {
            if (list[i]->observer() == observer)
                return list[i];
        }
        return nullptr;
    }

    template <typename Registration, typename Observer>
    void removeRegistrations(GCVector<Registration*>& list, Observer* observer)
    {
        // Runs from the end because removeAt closes the gap: only entries already checked move.
        // Going forward over matches at 0 and 1, removing 0 would shift the second to 0 while i
        // went on to 1. The test reads i before the decrement, so the unsigned index stops at 0
        // and an empty list makes no pass.
        for (uint64_t i = list.size(); i-- > 0;) {
            if (list[i]->observer() == observer)
                list.removeAt(i);
        }
    }

} // namespace

// Makes the rare members on first use and does not look for an earlier registration of the same
// observer; a caller that wants one per observer asks intersectionObserverRegistrationFor first.
void Element::addIntersectionObserverRegistration(IntersectionObserverRegistration* registration)
{
    static_cast<RareElementMembers*>(ensureRareMembers())
        ->intersectionObserverRegistrations.append(registration);
}

void Element::removeIntersectionObserverRegistration(IntersectionObserver* observer)
{
    // No rare members means no registrations, so removing does not create them.
    if (RareElementMembers* rare = static_cast<RareElementMembers*>(rareMembers()))
        removeRegistrations(rare->intersectionObserverRegistrations, observer);
}

IntersectionObserverRegistration* Element::intersectionObserverRegistrationFor(
    IntersectionObserver* observer) const
{
    RareElementMembers* rare = static_cast<RareElementMembers*>(rareMembers());
    return rare ? registrationFor(rare->intersectionObserverRegistrations, observer) : nullptr;
}

void Element::addResizeObserverRegistration(ResizeObserverRegistration* registration)
{
    static_cast<RareElementMembers*>(ensureRareMembers())
        ->resizeObserverRegistrations.append(registration);
}

void Element::removeResizeObserverRegistration(ResizeObserver* observer)
{
    if (RareElementMembers* rare = static_cast<RareElementMembers*>(rareMembers()))
        removeRegistrations(rare->resizeObserverRegistrations, observer);
}

ResizeObserverRegistration* Element::resizeObserverRegistrationFor(ResizeObserver* observer) const
{
    RareElementMembers* rare = static_cast<RareElementMembers*>(rareMembers());
    return rare ? registrationFor(rare->resizeObserverRegistrations, observer) : nullptr;
}

} // namespace Quendril
