// What tells an SVG test apart from its SVG: whether a page draws SVG (an
// <svg> element, or an SVG file or SVG data it names as an image), and the
// page with that SVG taken away, which the runner renders beside the page
// itself. When both renderings are the same, the SVG painted nothing, and a
// pass of the test proves nothing about it (a vacuous pass).
//
// The SVG is taken away without moving anything else: the page's <svg>
// elements and everything in them are made invisible (their boxes keep
// their place), SVG files are not served and SVG data is no longer marked as
// SVG (an image that names either is a broken image, whose box keeps its
// given size). Only the test page itself is searched for SVG: SVG that only
// a style sheet of the page names goes unnoticed.
#pragma once

#include <string>

namespace CssReftests {

// The page's text names SVG: an <svg> element, a file whose name ends in
// ".svg" or ".svgz", or "image/svg+xml" data (letter case ignored).
bool drawsSVG(const std::string& page);

// A served text without its SVG: "data:image/svg+xml" becomes a type no
// image decoder knows, and an HTML page gets a style sheet that hides its
// <svg> elements and their content, appended to the text (where the HTML
// parser puts it in the body, after the page's own style sheets).
std::string withoutSVG(const std::string& text, bool isHTML);

// The path names an SVG file (".svg" or ".svgz", any letter case).
bool isSVGFile(const std::string& path);

} // namespace CssReftests
