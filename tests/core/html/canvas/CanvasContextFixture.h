// A blank page in a web view whose body holds one canvas element, with its
// 2D context and helpers to read the context's pixels: as premultiplied
// ARGB words straight from the surface, or through toDataURL as a decoded
// straight-RGBA image.
#pragma once

#include "core/page/BlankPageFixture.h"
#include "platform/canvas/PixelComparison.h"

#include "core/dom/DOMException.h"
#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/text/String.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace VexaTest {

class CanvasContextFixture : public BlankPageFixture {
protected:
    static void SetUpTestSuite()
    {
        setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1);
        BlankPageFixture::SetUpTestSuite();
    }

    // A page with one canvas of the size; its 2D context. On the engine
    // thread.
    ::Quendril::CanvasRenderingContext2D* makeContext(uint32_t width, uint32_t height)
    {
        std::string markup = "<canvas id=c width=" + std::to_string(width) + " height=" + std::to_string(height) + ">";
        document = showPage(markup.c_str());
        element = static_cast<::Quendril::HTMLCanvasElement*>(byId(document, "c"));
        return static_cast<::Quendril::CanvasRenderingContext2D*>(element->getContext(str("2d")));
    }

    static ::Quendril::String* str(const char* text) { return ::Quendril::String::fromUTF8(text); }

    // The surface pixel as a premultiplied ARGB word.
    static uint32_t pixelAt(::Quendril::CanvasRenderingContext2D* context, size_t x, size_t y)
    {
        context->flush();
        ::Quendril::CanvasSurface* surface = context->surface();
        ::Quendril::MappedBuffer mapped = surface->mapBuffer(0, 0, surface->pixelWidth(), surface->pixelHeight());
        if (!mapped.pixels || x >= mapped.pixelWidth || y >= mapped.pixelHeight)
            return 0;
        const uint8_t* row = static_cast<const uint8_t*>(mapped.pixels) + y * mapped.stride;
        uint32_t word;
        std::memcpy(&word, row + x * 4, 4);
        return word;
    }

    static std::string base64Decode(const std::string& text)
    {
        std::string bytes;
        uint32_t buffer = 0;
        int bits = 0;
        for (char c : text) {
            int value;
            if (c >= 'A' && c <= 'Z')
                value = c - 'A';
            else if (c >= 'a' && c <= 'z')
                value = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                value = c - '0' + 52;
            else if (c == '+')
                value = 62;
            else if (c == '/')
                value = 63;
            else
                break;
            buffer = (buffer << 6) | static_cast<uint32_t>(value);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
            }
        }
        return bytes;
    }

    // The bytes of a data URL after its prefix; empty when the prefix
    // differs.
    static std::string dataURLBytes(::Quendril::String* url, const std::string& prefix)
    {
        std::string text = url ? url->toUTF8String() : std::string();
        if (text.compare(0, prefix.size(), prefix))
            return std::string();
        return base64Decode(text.substr(prefix.size()));
    }

    // The canvas as straight RGBA through its PNG data URL.
    RGBAImage rendered()
    {
        RGBAImage image;
        std::string png = dataURLBytes(element->toDataURL(), "data:image/png;base64,");
        decodePNG(png.data(), png.size(), image);
        return image;
    }

    ::Quendril::Document* document { nullptr };
    ::Quendril::HTMLCanvasElement* element { nullptr };
};

} // namespace VexaTest
