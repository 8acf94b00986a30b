/*
 * Keeps a whole page script as one string constant and hands out its address; the work happens
 * when that text runs in a window. Its helpers share one closure that keeps nothing between
 * searches, so each search measures the layout afresh. An arrow key reaches the keydown listener,
 * which turns it into a direction for navigate; navigate gathers the container's focusable areas,
 * lets nearest choose among them, then focuses the winner or scrolls, and otherwise climbs outward
 * until the root element ends the loop. The starting rectangle stays the same throughout the
 * climb.
 */
#include "core/page/SpatialNavigationScript.h"

namespace Quendril {

namespace {

// Containers are the document, inline frames, scroll containers and
// elements whose --spatial-navigation-contain is "contain". A search looks
// at the focusable areas of the starting element's container that lie in the
// direction and takes the nearest: the distance between the facing edges,
// plus the offset across the direction weighted (heavily for a container
// whose --spatial-navigation-function is "grid"), less the square root of
// the overlap across it. Without a candidate the container scrolls (unless
// its --spatial-navigation-action is "focus"); when it cannot, it receives a
// cancelable "navnotarget" and, unless that is cancelled or the container
// contains, the search goes on in the container's own container.
const char kScript[] = R"JS(
(function () {
  'use strict';
  if (window.navigate) return;
  var directions = { left: true, right: true, up: true, down: true };
  var arrowKeys = { 37: 'left', 38: 'up', 39: 'right', 40: 'down' };
  var textTypes = { text: 1, search: 1, tel: 1, url: 1, email: 1, password: 1, number: 1 };

  function root() { return document.documentElement; }
  function computed(element, name) {
    if (!element || element.nodeType !== 1) return '';
    var value = window.getComputedStyle(element).getPropertyValue(name);
    return value ? String(value).trim() : '';
  }
  function scrolls(element) {
    if (element === root()) return true;
    return /auto|scroll/.test(computed(element, 'overflow-x') + ' ' + computed(element, 'overflow-y'));
  }
  function contains(element) { return computed(element, '--spatial-navigation-contain') === 'contain'; }
  function isContainer(element) {
    return !!element && (element === root() || element.tagName === 'IFRAME' || scrolls(element) || contains(element));
  }
  function getContainer(element) {
    for (var up = element.parentElement; up; up = up.parentElement) {
      if (isContainer(up)) return up;
    }
    return root();
  }
  function rectOf(element) {
    var box = element.getBoundingClientRect();
    return { left: box.left, top: box.top, right: box.left + box.width, bottom: box.top + box.height };
  }
  function visibleRect(container) {
    if (container === root()) return { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
    return rectOf(container);
  }
  function intersects(a, b) { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; }
  function isFocusable(element) {
    if (!(element.tabIndex >= 0) || element.disabled) return false;
    if (computed(element, 'visibility') !== 'visible' || computed(element, 'display') === 'none') return false;
    var box = rectOf(element);
    return box.right > box.left && box.bottom > box.top;
  }
  function focusableAreas(container, mode) {
    var all = container.querySelectorAll('*');
    var shown = visibleRect(container);
    var areas = [];
    for (var i = 0; i < all.length; ++i) {
      if (!isFocusable(all[i])) continue;
      if (mode !== 'all' && !intersects(rectOf(all[i]), shown)) continue;
      areas.push(all[i]);
    }
    return areas;
  }
  function inDirection(origin, box, dir) {
    switch (dir) {
    case 'down': return box.top > origin.top && box.bottom > origin.bottom;
    case 'up': return box.bottom < origin.bottom && box.top < origin.top;
    case 'right': return box.left > origin.left && box.right > origin.right;
    default: return box.right < origin.right && box.left < origin.left;
    }
  }
  function distance(origin, box, dir, grid) {
    var vertical = dir === 'up' || dir === 'down';
    var along = dir === 'down' ? box.top - origin.bottom : dir === 'up' ? origin.top - box.bottom
      : dir === 'right' ? box.left - origin.right : origin.left - box.right;
    along = Math.max(0, along);
    var a1 = vertical ? origin.left : origin.top, a2 = vertical ? origin.right : origin.bottom;
    var b1 = vertical ? box.left : box.top, b2 = vertical ? box.right : box.bottom;
    var across = b2 < a1 ? a1 - b2 : b1 > a2 ? b1 - a2 : 0;
    var overlap = Math.max(0, Math.min(a2, b2) - Math.max(a1, b1));
    return Math.sqrt(along * along + across * across) + across * (grid ? 30 : 2) - Math.sqrt(overlap);
  }
  function nearest(origin, dir, candidates, container, except) {
    var grid = computed(container, '--spatial-navigation-function') === 'grid';
    var best = null, bestDistance = Infinity;
    for (var i = 0; i < candidates.length; ++i) {
      var candidate = candidates[i];
      if (candidate === except) continue;
      var box = rectOf(candidate);
      if (!inDirection(origin, box, dir)) continue;
      var d = distance(origin, box, dir, grid);
      if (d < bestDistance) { best = candidate; bestDistance = d; }
    }
    return best;
  }
  // The rectangle a search starts from when nothing has focus: the viewport
  // edge opposite the direction.
  function edgeRect(dir) {
    var w = window.innerWidth, h = window.innerHeight;
    if (dir === 'down') return { left: 0, right: w, top: -1, bottom: -1 };
    if (dir === 'up') return { left: 0, right: w, top: h + 1, bottom: h + 1 };
    if (dir === 'right') return { left: -1, right: -1, top: 0, bottom: h };
    return { left: w + 1, right: w + 1, top: 0, bottom: h };
  }
  function scrollStep(container, dir) {
    var dx = dir === 'left' ? -40 : dir === 'right' ? 40 : 0;
    var dy = dir === 'up' ? -40 : dir === 'down' ? 40 : 0;
    if (container === root()) {
      var x = window.scrollX, y = window.scrollY;
      window.scrollBy(dx, dy);
      return window.scrollX !== x || window.scrollY !== y;
    }
    if (!scrolls(container)) return false;
    var left = container.scrollLeft, top = container.scrollTop;
    container.scrollLeft = left + dx;
    container.scrollTop = top + dy;
    return container.scrollLeft !== left || container.scrollTop !== top;
  }
  function navigate(dir) {
    if (!directions[dir] || !root()) return false;
    var start = document.activeElement;
    if (start === document.body || start === root()) start = null;
    var origin = start ? rectOf(start) : edgeRect(dir);
    var container = start ? getContainer(start) : root();
    for (;;) {
      var action = computed(container, '--spatial-navigation-action') || 'auto';
      var candidates = focusableAreas(container, action === 'focus' ? 'all' : 'visible');
      var best = action === 'scroll' ? null : nearest(origin, dir, candidates, container, start);
      if (best) {
        best.focus();
        return true;
      }
      if (action !== 'focus' && scrollStep(container, dir)) return true;
      var event = new Event('navnotarget', { bubbles: true, cancelable: true });
      event.dir = dir;
      if (!container.dispatchEvent(event) || container === root() || contains(container)) return false;
      container = getContainer(container);
    }
  }
  function define(name, value) {
    Object.defineProperty(Element.prototype, name, { value: value, writable: true, configurable: true });
  }
  define('spatialNavigationSearch', function (dir, options) {
    if (!directions[dir]) return null;
    options = options || {};
    var container = options.container || getContainer(this);
    var candidates = options.candidates || focusableAreas(container, 'all');
    return nearest(rectOf(this), dir, candidates, container, this);
  });
  define('focusableAreas', function (options) {
    return focusableAreas(this, options && options.mode === 'all' ? 'all' : 'visible');
  });
  define('getSpatialNavigationContainer', function () { return getContainer(this); });
  window.navigate = navigate;
  window.__spatialNavigation__ = {
    keyMode: 'ARROW',
    isContainer: isContainer,
    isFocusable: isFocusable,
    findCandidates: function (element, dir) {
      var container = getContainer(element), origin = rectOf(element);
      return focusableAreas(container, 'all').filter(function (candidate) {
        return candidate !== element && inDirection(origin, rectOf(candidate), dir);
      });
    },
    findNextTarget: function (element, dir) { return element.spatialNavigationSearch(dir); },
    getDistanceFromTarget: function (element, candidate, dir) {
      return distance(rectOf(element), rectOf(candidate), dir, false);
    }
  };
  // The arrows move focus unless a listener took the key first, a modifier
  // is held, or a text control keeps its arrows for its caret.
  window.addEventListener('keydown', function (event) {
    var dir = arrowKeys[event.keyCode];
    if (!dir || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    var focused = document.activeElement;
    if (focused && (focused.tagName === 'TEXTAREA' || (focused.tagName === 'INPUT' && textTypes[focused.type]))) return;
    if (navigate(dir)) event.preventDefault();
  });
})();
)JS";

} // namespace

// The text has static storage, so a caller neither frees it nor needs a copy. For work on its
// scoring, take a downward search from a box that spans 0 to 100 across and ends at 20: a target
// at top 50 with the same sides scores 30 - sqrt(100) = 20, while one at top 50 whose left edge is
// 120 scores sqrt(30*30 + 20*20) + 20*2, about 76, or about 636 in a grid. The lowest score wins,
// and a tie keeps the candidate met first, in document order for those the script gathers itself.
const char* spatialNavigationScript() { return kScript; }

} // namespace Quendril
