// What every style sheet shows scripts: its type, address, owner, parent
// sheet, title, media and disabled flag.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class CSSStyleSheet;
class MediaList;
class Node;
class String;

class StyleSheet : public ScriptWrappable {
public:
    QUENDRIL_WRAPPER_OF(StyleSheet)

    virtual String* type() const = 0;
    virtual String* href() const = 0;
    virtual Node* ownerNode() const = 0;
    virtual CSSStyleSheet* parentStyleSheet() const { return nullptr; }
    virtual String* title() const = 0;
    virtual MediaList* media() = 0;
    virtual bool disabled() const = 0;
    virtual void setDisabled(bool) = 0;
};

} // namespace Quendril
