// Touch points, their lists and the touch event. Only scripts make them: a
// Touch through its constructor, a TouchEvent through
// document.createEvent("TouchEvent"); the engine never dispatches one.
#pragma once

#include "core/dom/CollectedArray.h"
#include "core/dom/DocumentHoldable.h"
#include "core/dom/UIEvent.h"

namespace Quendril {

class Document;
class EventTarget;

struct TouchInit {
    EventTarget* target { nullptr };
    double clientX { 0 };
    double clientY { 0 };
    double screenX { 0 };
    double screenY { 0 };
};

class Touch final : public ScriptWrappable, public DocumentHoldable {
public:
    Touch(Document*, const TouchInit&);

    QUENDRIL_WRAPPER_OF(Touch)
    ScriptBindingInstance* scriptBindingInstance() override;

    EventTarget* target() const { return m_target; }
    double clientX() const { return m_clientX; }
    double clientY() const { return m_clientY; }
    double screenX() const { return m_screenX; }
    double screenY() const { return m_screenY; }

private:
    EventTarget* m_target;
    double m_clientX;
    double m_clientY;
    double m_screenX;
    double m_screenY;
};

class TouchList final : public ScriptWrappable, public DocumentHoldable {
public:
    explicit TouchList(Document*);

    QUENDRIL_WRAPPER_OF(TouchList)
    ScriptBindingInstance* scriptBindingInstance() override;

    uint32_t length() const { return static_cast<uint32_t>(m_touches.size()); }
    // Null past the end.
    Touch* item(uint32_t index) const { return index < m_touches.size() ? m_touches[index] : nullptr; }
    void append(Touch* touch) { m_touches.append(touch); }

private:
    CollectedArray<Touch*> m_touches;
};

class TouchEvent final : public UIEvent {
public:
    // No type yet; an empty touch list of the document.
    explicit TouchEvent(Document*);

    QUENDRIL_WRAPPER_OF(TouchEvent)

    TouchList* touches() const { return m_touches; }

private:
    TouchList* m_touches;
};

} // namespace Quendril
