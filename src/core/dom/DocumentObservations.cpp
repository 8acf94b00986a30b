// The document's lists of intersection and resize observers and the
// per-rendering update that feeds them.
#include "core/dom/Document.h"

#include "core/dom/IntersectionObserver.h"
#include "core/page/ResizeObserver.h"

namespace Quendril {

namespace {

    template <typename Observer> void removeEvery(GCVector<Observer*>& list, Observer* observer)
    {
        for (uint64_t i = list.size(); i-- > 0;) {
            if (list[i] == observer)
                list.removeAt(i);
        }
    }

} // namespace

void Document::addIntersectionObserver(IntersectionObserver* observer)
{
    m_intersectionObservers.append(observer);
}

void Document::removeIntersectionObserver(IntersectionObserver* observer)
{
    removeEvery(m_intersectionObservers, observer);
}

bool Document::hasIntersectionObserver(IntersectionObserver* observer) const
{
    return m_intersectionObservers.find(observer) >= 0;
}

void Document::addResizeObserver(ResizeObserver* observer) { m_resizeObservers.append(observer); }

void Document::removeResizeObserver(ResizeObserver* observer)
{
    removeEvery(m_resizeObservers, observer);
}

bool Document::hasResizeObserver(ResizeObserver* observer) const
{
    return m_resizeObservers.find(observer) >= 0;
}

void Document::updateObservations()
{
    if (!frame())
        return;
    IntersectionObserver::updateObservations(*this);
    ResizeObserver::updateObservations(*this);
}

void Document::disconnectObservers()
{
    // Copies: disconnecting takes observers off the lists of their targets'
    // documents, which may not be this one any more.
    GCVector<IntersectionObserver*> intersection;
    for (IntersectionObserver* observer : m_intersectionObservers)
        intersection.append(observer);
    GCVector<ResizeObserver*> resize;
    for (ResizeObserver* observer : m_resizeObservers)
        resize.append(observer);
    for (IntersectionObserver* observer : intersection)
        observer->disconnect();
    for (ResizeObserver* observer : resize)
        observer->disconnect();
    m_intersectionObservers.clear();
    m_resizeObservers.clear();
}

} // namespace Quendril
