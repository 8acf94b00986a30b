// The dropdown menu of a closed select: the host's menu when the view's
// useExternalPopup setting is on (the labels and the selected index go to
// the host, its choice comes back as an index), else an in-page list picker
// built by a script that runs in the page. Every text of the page reaches
// that script as an escaped string literal, so no label can end the literal
// and run as script.
#include "core/html/HTMLSelectElement.h"

#include "binding/KestroneBindingInstance.h"
#include "core/css/om/ComputedStyleCSSStyleDeclaration.h"
#include "core/dom/DOMRect.h"
#include "core/dom/Document.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLOptionsCollection.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/render/DropdownMenuItems.h"
#include "core/render/Renderer.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/text/String.h"

#include <gc.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Quendril {

namespace {

// text as a single-quoted script string literal: quotes, backslashes, line
// breaks, other control characters and angle brackets (so that no
// "</script>" appears) are escaped.
std::string stringLiteral(String* text)
{
    std::u16string units = text ? text->toUTF16NonGCString() : std::u16string();
    std::string out = "'";
    char escape[8];
    for (char16_t unit : units) {
        switch (unit) {
        case u'\\': out += "\\\\"; break;
        case u'\'': out += "\\'"; break;
        case u'"': out += "\\\""; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        default:
            if (unit < 0x20 || unit == u'<' || unit == u'>' || unit == 0x7F || unit >= 0x80) {
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
                out += escape;
            } else {
                out += static_cast<char>(unit);
            }
        }
    }
    return out + "'";
}

// "#rrggbb", alpha dropped.
std::string hexColor(const Color& color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red, color.green, color.blue);
    return text;
}

// The colour of the first background layer; all zero without one.
Color backgroundColorOf(const ComputedStyle* style)
{
    BackgroundData* background = style ? style->backgroundData() : nullptr;
    return background ? background->color : Color();
}

// "fontFamily: [" and a line feed, the names each as a literal separated
// by ", ", "]" and a line feed; a comma after the bracket when more
// properties follow.
std::string fontFamilyLine(const ComputedStyle* style, bool comma = false)
{
    std::string line = "fontFamily: [\n";
    FontFamilyList* families = style ? style->fontFamily() : nullptr;
    for (uint64_t i = 0; families && i < families->count; ++i)
        line += (i ? ", " : "") + stringLiteral(families->families[i]);
    return line + (comma ? "],\n" : "]\n");
}

std::string stringProperty(const char* name, String* text) { return std::string(name) + ": " + stringLiteral(text) + ",\n"; }

// The computed value of a property, as getComputedStyle reads it.
String* computedText(ComputedStyleCSSStyleDeclaration* declaration, const char* property)
{
    String* text = declaration ? declaration->getPropertyValue(String::fromASCII(property)) : nullptr;
    return text ? text : String::emptyString;
}

bool sameText(String* a, String* b) { return a->equals(b); }

std::string pickerNumberText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", std::isfinite(value) ? value : 0.0);
    return buffer;
}

// The list picker: an absolutely placed list under the select; a click on
// an enabled item, or Enter, hands the item's index back to the select
// through window.picker.choose (a user's choice: "input" and "change") and
// closes the list; Escape closes it.
const char kPickerPage[] = R"JS(
(function () {
  var args = window.dialogArguments;
  var list = document.getElementById(iframeId);
  if (list) list.parentNode.removeChild(list);
  list = document.createElement('div');
  list.id = iframeId;
  list.setAttribute('style', 'position:absolute;z-index:2147483647;background:#fff;border:1px solid #767676;overflow:auto;max-height:20em;'
    + 'left:' + rect.x + 'px;top:' + (rect.y + rect.height) + 'px;min-width:' + rect.width + 'px;');
  var style = document.createElement('style');
  style.textContent = optionStyle;
  list.appendChild(style);
  function close() { if (list.parentNode) list.parentNode.removeChild(list); }
  function choose(index) {
    if (window.picker && typeof window.picker.choose === 'function') window.picker.choose(index);
    close();
  }
  // The select's look: colours, font and direction; each item's own
  // differences on top.
  var generic = { serif: 1, 'sans-serif': 1, monospace: 1, cursive: 1, fantasy: 1, 'system-ui': 1 };
  function applyStyle(element, style) {
    for (var name in style) {
      var value = style[name];
      if (name === 'fontFamily')
        value = value.map(function (family) { return generic[family] ? family : '"' + family.replace(/["\\]/g, '') + '"'; }).join(', ');
      element.style[name] = value;
    }
  }
  applyStyle(list, args.baseStyle || {});
  if (args.isRTL) list.dir = 'rtl';
  var items = args.children;
  for (var i = 0; i < items.length; ++i) {
    var entry = items[i];
    var item = document.createElement('option');
    item.textContent = entry.label;
    if (entry.title) item.title = entry.title;
    if (entry.disabled) item.setAttribute('disabled', '');
    applyStyle(item, entry.style || {});
    if (args.paddingStart !== undefined) item.style[args.isRTL ? 'paddingRight' : 'paddingLeft'] = args.paddingStart + 'px';
    if (i === args.selectedIndex) item.style.background = '#cce4ff';
    (function (entry, index) {
      item.addEventListener('mouseup', function () { if (!entry.disabled) choose(index); });
    })(entry, i);
    list.appendChild(item);
  }
  list.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') close();
    else if ((event.key === 'Enter' || event.key === 'Tab') && items[args.selectedIndex]) choose(args.selectedIndex);
  });
  document.body.appendChild(list);
})();
)JS";

// window.picker.choose(index): the choice of the select whose picker is
// open (the function's handler), as a user's choice.
Kestrone::ValueRef* choosePickerItem(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef*, size_t argc, Kestrone::ValueRef** argv, bool)
{
    Kestrone::FunctionObjectRef* callee = state->resolveCallee();
    auto* handler = callee ? static_cast<ScriptWrappable*>(callee->extraData()) : nullptr;
    if (handler && handler->isHTMLSelectElement() && argc && argv[0]->isNumber())
        static_cast<HTMLSelectElement*>(handler)->applyDropdownChoice(argv[0]->toInt32(state));
    return Kestrone::ValueRef::createUndefined();
}

// The style an item of the picker takes from the select: its visibility,
// display, direction and bidi override, and each of its colours, font and
// text transform that differs from the item's parent's.
std::string itemStyleBlock(const ComputedStyle* style, ComputedStyleCSSStyleDeclaration* select, Element* parent)
{
    std::string block = "style: {\n";
    if (!select || !style) 
        return block + "},\n";
    ComputedStyle* parentStyle = parent ? parent->computedStyle() : nullptr;
    ComputedStyleCSSStyleDeclaration* own = parentStyle ? parent->createComputedStyleDeclaration() : nullptr;
    if (!computedText(select, "visibility")->equals("visible"))
        block += "visibility: 'hidden',\n";
    if (computedText(select, "display")->equals("none"))
        block += "display: 'none',\n";
    String* direction = computedText(select, "direction");
    if (own && sameText(direction, computedText(own, "direction")))
        block += stringProperty("direction", direction);
    if (computedText(select, "unicode-bidi")->equals("bidi-override"))
        block += "unicodeBidi: 'bidi-override',\n";
    if (!own)
        return block + "},\n";
    if (!sameText(computedText(select, "color"), computedText(own, "color")))
        block += "color: '" + hexColor(style->color()) + "',\n";
    Color background = backgroundColorOf(style);
    if (background.alpha && !sameText(computedText(select, "background-color"), computedText(own, "background-color")))
        block += "backgroundColor: '" + hexColor(background) + "',\n";
    for (const char* property : { "font-size", "font-weight" }) {
        String* text = computedText(select, property);
        if (!sameText(text, computedText(own, property)))
            block += stringProperty(property[5] == 's' ? "fontSize" : "fontWeight", text);
    }
    if (fontFamilyLine(style) != fontFamilyLine(parentStyle))
        block += fontFamilyLine(style, true);
    for (const char* property : { "font-style", "text-transform" }) {
        String* text = computedText(select, property);
        if (!sameText(text, computedText(own, property)))
            block += stringProperty(property[0] == 'f' ? "fontStyle" : "textTransform", text);
    }
    return block + "},\n";
}

} // namespace

std::string HTMLSelectElement::pickerScript()
{
    WebView* view = webViewOf(this);
    Document* document = this->document();
    Window* window = document ? document->window() : nullptr;
    float scale = view ? view->devicePixelRatio() : 1;
    std::string script = "window.dialogArguments = {\n";
    script += "selectedIndex: " + std::to_string(selectedIndex()) + ",\n";
    ComputedStyle* style = computedStyle();
    ComputedStyleCSSStyleDeclaration* computed = style ? createComputedStyleDeclaration() : nullptr;
    script += "baseStyle: {\n";
    script += "backgroundColor: '" + hexColor(backgroundColorOf(style)) + "',\n";
    script += "color: '" + hexColor(style ? style->color() : Color()) + "',\n";
    script += stringProperty("textTransform", computedText(computed, "text-transform"));
    script += stringProperty("fontSize", computedText(computed, "font-size"));
    script += stringProperty("fontStyle", computedText(computed, "font-style"));
    script += "fontVariant: 'normal',\n";
    script += fontFamilyLine(style);
    script += "},\n";
    script += "children: [\n";
    HTMLCollection* all = options();
    for (unsigned i = 0; i < all->length(); ++i) {
        Element* element = all->item(i);
        if (!element || !element->isHTMLOptionElement())
            continue;
        auto* option = static_cast<HTMLOptionElement*>(element);
        script += "{";
        script += "label: " + stringLiteral(option->label()) + ",\n";
        script += "value: " + stringLiteral(option->value()) + ",\n";
        String* title = option->getAttribute("title");
        if (title && !title->isEmpty())
            script += "title: " + stringLiteral(title) + ",\n";
        String* ariaLabel = option->getAttribute("aria-label");
        if (ariaLabel && !ariaLabel->isEmpty())
            script += "ariaLabel: " + stringLiteral(ariaLabel) + ",\n";
        if (option->getAttribute("disabled"))
            script += "disabled: true,\n";
        script += itemStyleBlock(style, computed, option->parentElement());
        script += "},";
    }
    script += "],\n";
    DOMRect* box = getBoundingClientRect();
    script += std::string("anchorRectInScreen: ") + (box ? "true" : "false") + ",\n";
    script += "zoomFactor: 1,\n";
    script += "scaleFactor: " + pickerNumberText(scale) + ",\n";
    bool rightToLeft = computedText(computed, "direction")->equals("rtl");
    script += std::string("isRTL: ") + (rightToLeft ? "true" : "false") + ",\n";
    if (computed) {
        String* padding = computedText(computed, rightToLeft ? "padding-right" : "padding-left");
        script += "paddingStart: " + pickerNumberText(std::strtod(padding->toUTF8String().c_str(), nullptr)) + ",\n";
    }
    script += "};\n";
    script += "var iframeId ='QUENDRIL_DROPDOWN_MENU';\n";
    double scrollX = window ? window->scrollX() : 0;
    double scrollY = window ? window->scrollY() : 0;
    script += "var rect= {\n";
    script += "x: " + pickerNumberText((box ? box->x() : 0) + scrollX) + ",\n";
    script += "y: " + pickerNumberText((box ? box->y() : 0) + scrollY) + ",\n";
    script += "width: " + pickerNumberText(box ? box->width() : 0) + ",\n";
    script += "height: " + pickerNumberText(box ? box->height() : 0) + ",\n";
    script += "};\n";
    long padding = std::lround(scale * 2);
    long minimumHeight = std::lround(scale * 12);
    script += "var optionStyle = 'option, optgroup {padding-top:" + std::to_string(padding)
        + "px;} option {padding-bottom: " + std::to_string(padding) + "px;min-height: "
        + std::to_string(minimumHeight) + "px;display: flex;align-items: center;}';\n";
    script += kPickerPage;
    return script;
}

void HTMLSelectElement::showDropdownMenu()
{
    WebView* view = webViewOf(this);
    if (!view || !view->renderer())
        return;
    Renderer* renderer = view->renderer();
    if (view->useExternalPopup()) {
        // The handler outlives this call in the renderer's (uncollected)
        // table: the select is kept in a cell the collector scans, freed
        // when the handler is replaced.
        std::shared_ptr<HTMLSelectElement*> cell(
            static_cast<HTMLSelectElement**>(GC_MALLOC_UNCOLLECTABLE(sizeof(HTMLSelectElement*))),
            [](HTMLSelectElement** block) { GC_FREE(block); });
        *cell = this;
        renderer->registerHandler(WindowHandlerDropdownMenuItemSelected, [cell](void* data) {
            auto* index = static_cast<uint32_t*>(data);
            if (!index)
                return;
            uint32_t chosen = *index;
            delete index;
            if (chosen <= INT32_MAX)
                (*cell)->applyDropdownChoice(static_cast<int32_t>(chosen));
        });
        if (!renderer->hasHandler(WindowHandlerShowDropdownMenu))
            return;
        auto* labels = new std::vector<std::string>();
        for (HTMLOptionElement* option : optionList())
            labels->push_back(option->text()->collapseWhiteSpace()->trim()->toUTF8String());
        renderer->notifyHandler(WindowHandlerShowDropdownMenu, new DropdownMenuItems { labels, selectedIndex() });
        return;
    }
    if (!frame())
        return;
    Document* document = this->document();
    Window* window = document ? document->window() : nullptr;
    ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
    if (!instance)
        return;
    instance->addJavaScriptInterface(String::fromASCII("picker"), String::fromASCII("choose"), this, choosePickerItem);
    instance->evaluateString(String::fromUTF8(pickerScript()), String::fromASCII("dropdown"));
}

} // namespace Quendril
