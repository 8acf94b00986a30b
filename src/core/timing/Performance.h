// window.performance: a high-resolution clock relative to the document's
// time origin and the page-load milestones in its timing record. There is
// no performance timeline: no entries are recorded.
#pragma once

#include "core/dom/EventTarget.h"
#include "platform/logging/Logging.h"

#include <cstdint>

namespace Quendril {

class ExecutionContext;
class String;

// The milestones, in milliseconds since the epoch (whole milliseconds), 0
// until written.
class PerformanceResourceTiming : public ScriptWrappable {
public:
    explicit PerformanceResourceTiming(ExecutionContext* owner)
        : m_owner(owner)
    {
    }
    QUENDRIL_WRAPPER_OF(PerformanceResourceTiming)
    ScriptBindingInstance* scriptBindingInstance() override;
    double navigationStart() const { return m_navigationStart; }
    double fetchStart() const { return m_navigationStart; }
    double domainLookupStart() const { return m_navigationStart; }
    double requestStart() const { return m_navigationStart; }
    double responseStart() const { return m_responseStart; }
    double domainLookupEnd() const { return m_responseStart; }
    double responseEnd() const { return m_responseEnd; }
    double domContentLoadedEventStart() const { return m_domContentLoadedStart; }
    double domContentLoadedEventEnd() const { return m_domContentLoadedEnd; }
    double loadEventStart() const { return m_loadStart; }
    double loadEventEnd() const { return m_loadEnd; }

    void setNavigationStart(double value) { m_navigationStart = value; }
    // The first response headers of the document; later ones change nothing.
    void setResponseStartOnce(double value)
    {
        if (!m_responseStart)
            m_responseStart = value;
    }
    void setResponseEnd(double value) { m_responseEnd = value; }
    void setDOMContentLoadedStart(double value) { m_domContentLoadedStart = value; }
    void setDOMContentLoadedEnd(double value) { m_domContentLoadedEnd = value; }
    void setLoadEventStart(double value) { m_loadStart = value; }
    void setLoadEventEnd(double value) { m_loadEnd = value; }

private:
    ExecutionContext* m_owner;
    double m_navigationStart { 0 };
    double m_responseStart { 0 };
    double m_responseEnd { 0 };
    double m_domContentLoadedStart { 0 };
    double m_domContentLoadedEnd { 0 };
    double m_loadStart { 0 };
    double m_loadEnd { 0 };
};

class Performance : public EventTargetWithListenerMap {
public:
    explicit Performance(ExecutionContext* owner);

    QUENDRIL_WRAPPER_OF(Performance)
    ExecutionContext* executionContext() const override { return m_owner; }

    // Milliseconds since the owner's time origin, with microsecond
    // resolution.
    double now() const;
    // The time origin in milliseconds since the epoch.
    double timeOrigin() const;
    PerformanceResourceTiming* timing() const { return m_timing; }
    // No timeline is kept: always empty, with a warning each call.
    size_t getEntriesByType(String*) const
    {
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! Performance.getEntriesByType() is enabled but not yet implemented.");
        return 0;
    }

private:
    ExecutionContext* m_owner;
    PerformanceResourceTiming* m_timing;
};

} // namespace Quendril
