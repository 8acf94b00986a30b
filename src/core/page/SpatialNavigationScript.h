// The built-in spatial-navigation script: with the view's
// useSpatialNavigation setting on, each page of the main context runs it
// before its document loads. It gives the window navigate(direction) and
// elements spatialNavigationSearch, focusableAreas and
// getSpatialNavigationContainer, and moves focus with the arrow keys to the
// nearest focusable element in that direction.
#pragma once

namespace Quendril {

// The script's text; it does nothing in a window that has navigate already.
const char* spatialNavigationScript();

} // namespace Quendril
