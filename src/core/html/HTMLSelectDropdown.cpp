// The dropdown menu of a closed select: the host's menu when the view's
// useExternalPopup setting is on (the labels and the selected index go to
// the host, its choice comes back as an index), else an in-page list picker
// built by a script that runs in the page: an inline frame whose srcdoc
// document shows the list and hands the choice back through the frame's
// pagePopupController. Every text of the page reaches that script as an
// escaped string literal, so no label can end the literal and run as
// script; inside the frame the texts arrive as a JSON message.
#include "core/html/HTMLSelectElement.h"

#include "binding/KestroneBindingInstance.h"
#include "core/css/om/ComputedStyleCSSStyleDeclaration.h"
#include "core/dom/DOMRect.h"
#include "core/dom/Document.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLOptionsCollection.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/render/DropdownMenuItems.h"
#include "core/render/Renderer.h"
#include "platform/text/String.h"

#include <gc.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Quendril {

namespace {

// The element id of the picker's frame.
const char kPickerFrameId[] = "QUENDRIL_DROPDOWN_MENU";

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

// The list picker: an inline frame under the select, as wide as the select
// and one select height per item (twenty at most, the rest scrolls). Its
// srcdoc document holds the picker's style and script; once the frame has
// loaded, the dialog arguments reach it 100 ms later as a JSON message. An
// element of the page that already has the frame's id is reused when it is
// an iframe.
const char kPickerPage[] = R"JS(
(function () {
  var args = window.dialogArguments;
  var frame = document.getElementById(iframeId);
  if (!frame || frame.tagName !== 'IFRAME') {
    frame = document.createElement('iframe');
    frame.id = iframeId;
  }
  var rows = Math.min(Math.max(args.children.length, 1), 20);
  frame.setAttribute('style', 'position:absolute;z-index:2147483647;border:0;background:#fff;'
    + 'left:' + rect.x + 'px;top:' + (rect.y + rect.height) + 'px;width:' + rect.width + 'px;'
    + 'height:' + rows * Math.max(rect.height, 1) + 'px;');
  frame.onload = function () {
    setTimeout(function () {
      if (frame.contentWindow) frame.contentWindow.postMessage(JSON.stringify(args), '*');
    }, 100);
  };
  frame.srcdoc = '<!DOCTYPE html><html><head><style>' + pickerStyle + optionStyle + '</style></head>'
    + '<body><div id="main"></div><script>' + pickerFrameScript + '</' + 'script></body></html>';
  if (!frame.parentNode) document.body.appendChild(frame);
})();
)JS";

// The style of the picker's own document.
const char kPickerStyle[] = "html, body { margin: 0; padding: 0; overflow: auto; background: #fff; }"
                            " #main { border: 1px solid #767676; min-height: 100%; box-sizing: border-box; }"
                            " option.selected { background: #cce4ff; }"
                            " option[disabled] { color: #a0a0a0; } ";

// The picker's script, inside its frame. The items come from the dialog
// arguments the page posts (an empty list when none arrive within 1000 ms);
// a mouse up on an enabled item, a touch end on one, Enter or Tab hands its
// value to pagePopupController.setValueAndClosePopup; Escape closes the
// picker; the up and down arrows move the marked item over enabled ones.
const char kPickerFrameScript[] = R"JS(
(function () {
  var main = document.getElementById('main');
  var items = [];
  var current = -1;
  var started = false;
  var generic = { serif: 1, 'sans-serif': 1, monospace: 1, cursive: 1, fantasy: 1, 'system-ui': 1 };
  function controller() { return window.pagePopupController; }
  function choose(index) {
    var item = items[index];
    if (item && !item.disabled && controller()) controller().setValueAndClosePopup(0, item.value);
  }
  function mark(index) {
    if (items[current]) items[current].element.className = '';
    current = index;
    if (items[current]) items[current].element.className = 'selected';
  }
  function applyStyle(element, style) {
    for (var name in style) {
      var value = style[name];
      if (name === 'fontFamily') {
        if (!Array.isArray(value)) continue;
        value = value.map(function (family) {
          return generic[family] ? family : '"' + String(family).replace(/["\\]/g, '') + '"';
        }).join(', ');
      }
      element.style[name] = value;
    }
  }
  function build(args) {
    if (started) return;
    started = true;
    applyStyle(main, args.baseStyle || {});
    if (args.isRTL) main.dir = 'rtl';
    var children = Array.isArray(args.children) ? args.children : [];
    children.forEach(function (entry, index) {
      var element = document.createElement('option');
      element.textContent = String(entry.label);
      if (entry.title) element.title = String(entry.title);
      if (entry.ariaLabel) element.setAttribute('aria-label', String(entry.ariaLabel));
      if (entry.disabled) element.setAttribute('disabled', '');
      applyStyle(element, entry.style || {});
      if (typeof args.paddingStart === 'number')
        element.style[args.isRTL ? 'paddingRight' : 'paddingLeft'] = args.paddingStart + 'px';
      element.addEventListener('mouseup', function () { choose(index); });
      element.addEventListener('touchend', function () { choose(index); });
      items.push({ element: element, value: String(entry.value), disabled: !!entry.disabled });
      main.appendChild(element);
    });
    mark(args.selectedIndex);
  }
  window.addEventListener('message', function (event) {
    if (event.source && event.source !== window.parent) return;
    var args = null;
    try { args = JSON.parse(event.data); } catch (error) {}
    build(args && typeof args === 'object' ? args : {});
  });
  setTimeout(function () { build({}); }, 1000);
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') {
      if (controller()) controller().closePopup();
    } else if (event.key === 'Enter' || event.key === 'Tab') {
      choose(current);
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      var step = event.key === 'ArrowDown' ? 1 : -1;
      for (var next = current + step; next >= 0 && next < items.length; next += step) {
        if (!items[next].disabled) { mark(next); break; }
      }
    }
  });
})();
)JS";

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
    script += std::string("var iframeId ='") + kPickerFrameId + "';\n";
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
    script += "var pickerStyle = " + stringLiteral(String::fromASCII(kPickerStyle)) + ";\n";
    script += "var pickerFrameScript = " + stringLiteral(String::fromASCII(kPickerFrameScript)) + ";\n";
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
    instance->evaluateString(String::fromUTF8(pickerScript()), String::fromASCII("dropdown"));
    // The picker's frame (made or reused by the script) gets the picker's
    // globals in its window now and in the window its srcdoc loads into.
    Element* frame = document->getElementById(String::fromASCII(kPickerFrameId));
    if (frame && frame->isHTMLIFrameElement())
        static_cast<HTMLIFrameElement*>(frame)->setPopupOwner(this);
}

} // namespace Quendril
