// SVG text used as an image (by img, CSS images and SVG image elements): the
// text becomes a document of a hidden child context of the requesting
// document's context, in which no script and no event-handler attribute
// runs; its first svg element is laid out and its frame painted as the
// image, at the frame's size.
#pragma once

namespace Quendril {

class Document;
class NativeImageData;
class ResourceURL;
class String;

struct SVGImageResult {
    // Null when the image failed or has no size.
    NativeImageData* image { nullptr };
    // The text holds no svg element (or nothing could host it).
    bool failed { true };
};

// owner: the document whose resource loader fetched the image.
SVGImageResult createSVGImage(Document* owner, String* text, ResourceURL* url);

} // namespace Quendril
