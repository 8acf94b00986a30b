// window.navigator: the engine's identity strings, the view's user agent
// and locale, the machine's platform, and the geolocation service.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/DocumentHoldable.h"
#include "core/page/NavigatorMixin.h"

namespace Quendril {

class Geolocation;

class Navigator final : public ScriptWrappable, public DocumentHoldable, public NavigatorMixin {
public:
    explicit Navigator(Document* document)
        : DocumentHoldable(document)
    {
    }

    QUENDRIL_WRAPPER_OF(Navigator)
    ScriptBindingInstance* scriptBindingInstance() override;

    // The view's user agent (empty without a view); appVersion is the same.
    String* userAgent() const;
    String* appVersion() const { return userAgent(); }
    // The view's locale.
    String* language() const;
    // Made on first read.
    Geolocation* geolocation();
    Geolocation* geolocationIfExists() const { return m_geolocation; }

private:
    Geolocation* m_geolocation { nullptr };
};

} // namespace Quendril
