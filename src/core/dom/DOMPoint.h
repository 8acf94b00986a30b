// Points of the geometry interfaces: four doubles (x, y, z, w) stored as
// given, never validated or transformed. DOMPoint adds nothing but the
// script setters, which store straight into the fields.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class ExecutionContext;

// What a script dictionary gives a point; the binding starts from these
// defaults and overwrites the members the dictionary has.
struct DOMPointInit {
    double x { 0 };
    double y { 0 };
    double z { 0 };
    double w { 1 };
};

class DOMPointReadOnly : public ScriptWrappable {
public:
    DOMPointReadOnly(ExecutionContext*, double x, double y, double z, double w);

    QUENDRIL_WRAPPER_OF(DOMPointReadOnly)
    ScriptBindingInstance* scriptBindingInstance() override;

    ExecutionContext* executionContext() const { return m_context; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    double w() const { return m_w; }

protected:
    ExecutionContext* m_context;
    double m_x;
    double m_y;
    double m_z;
    double m_w;
};

class DOMPoint final : public DOMPointReadOnly {
public:
    DOMPoint(ExecutionContext*, double x, double y, double z, double w);
    DOMPoint(ExecutionContext*, const DOMPointInit&);

    QUENDRIL_WRAPPER_OF(DOMPoint)

    void setX(double value) { m_x = value; }
    void setY(double value) { m_y = value; }
    void setZ(double value) { m_z = value; }
    void setW(double value) { m_w = value; }
};

} // namespace Quendril
