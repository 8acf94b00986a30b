// Image bitmaps: their size until closed, the option strings, and the
// structured-clone records: a copy carries no pixels, a transfer moves them.
#include "core/dom/DOMTestSupport.h"

#include "core/dom/ImageBitmap.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "support/LogCapture.h"

using namespace DOMTest;

namespace {

using ImageBitmapTest = DOMFixture;

TEST_F(ImageBitmapTest, ABitmapMeasuresItsImageUntilClosed)
{
    // Width and height differ, so swapped dimensions would show up.
    auto* bitmap = new ImageBitmap(
        document()->executionContext(), BufferedNativeImageDataImpl::create(7, 3));
    EXPECT_EQ(bitmap->width(), 7u);
    EXPECT_EQ(bitmap->height(), 3u);
    ASSERT_NE(bitmap->image(), nullptr);
    bitmap->close();
    // Closing drops the image as well as the size. The zeros alone do not prove a closed bitmap,
    // since a deserialized copy also measures 0 while isClosed is false.
    EXPECT_TRUE(bitmap->isClosed());
    EXPECT_EQ(bitmap->width(), 0u);
    EXPECT_EQ(bitmap->height(), 0u);
    EXPECT_EQ(bitmap->image(), nullptr);
}

TEST_F(ImageBitmapTest, CopiedBitmapsArriveWithoutPixelsAndTransferredOnesMoveThem)
{
    // One capture spans the whole test, because the count is checked after the copy and again
    // after the transfer.
    VexaTest::LogCapture log;
    BufferedNativeImageDataImpl* pixels = BufferedNativeImageDataImpl::create(4, 2);
    auto* bitmap = new ImageBitmap(document()->executionContext(), pixels);
    // The flag is set to false here so that the last part can follow it from the sender to the
    // receiver.
    bitmap->setOriginClean(false);
    SerializingMap serializing;
    SerializedPlatformObjectData* serialized = bitmap->serialize(serializing);
    ASSERT_NE(serialized, nullptr);
    // The record creates its object through a general interface, so the result is cast back to the
    // bitmap type.
    auto* copy = static_cast<ImageBitmap*>(
        serialized->createDeserializingInstance(document()->executionContext()));
    // Not closed, yet nothing to measure or draw: like a closed bitmap.
    EXPECT_FALSE(copy->isClosed());
    EXPECT_EQ(copy->width(), 0u);
    EXPECT_EQ(copy->image(), nullptr);
    std::vector<VexaTest::LogLine> lines = log.linesContaining("Unsupported Unsupported method ");
    // Copying logs twice, first while the record is made and then while the instance is built from
    // it. The count must hold before the two entries are indexed.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].priority, 5);
    EXPECT_NE(lines[0].message.find("Quendril::ImageBitmap::serialize(Quendril::SerializingMap&)"),
        std::string::npos);
    EXPECT_NE(lines[1].message.find("SerializedImageBitmap::createDeserializingInstance"),
        std::string::npos);

    // A transfer hands the buffer and its origin over and closes the sender.
    TransferedData* transferred = bitmap->transfer();
    // The sender is closed by transfer itself, before a receiver exists. From then on the record
    // carries the buffer.
    EXPECT_TRUE(bitmap->isClosed());
    EXPECT_EQ(bitmap->width(), 0u);
    auto* moved = static_cast<ImageBitmap*>(
        transferred->createTransferReceivingInstance(document()->executionContext()));
    // Receiving takes two steps: the record first creates the instance, then the same record is
    // passed to it to hand over the contents.
    moved->transferReceive(transferred);
    // The pointer is the one the sender was built with, so the pixels were moved and not
    // duplicated.
    EXPECT_EQ(moved->image(), pixels);
    EXPECT_EQ(moved->width(), 4u);
    EXPECT_EQ(moved->height(), 2u);
    EXPECT_FALSE(moved->originClean());
    // The count is still the 2 from the copy, so the transfer path adds no such warning.
    EXPECT_EQ(log.linesContaining("Unsupported Unsupported method ").size(), 2u);
}

TEST_F(ImageBitmapTest, OptionStringsAreMatchedExactly)
{
    ImageBitmapOptions options;
    options.setResizeQuality(str("pixelated"));
    EXPECT_EQ(options.resizeQuality, ImageBitmapOptions::Pixelated);
    // The capital letter makes this an unknown string. It is ignored without an error, and the
    // earlier choice stays.
    options.setResizeQuality(str("High"));
    EXPECT_EQ(options.resizeQuality, ImageBitmapOptions::Pixelated);
    // Pixelated and high share the value 2, medium gives 1 and low gives 0.
    EXPECT_EQ(ImageBitmapOptions::toImageRenderingValue(options), 2);
    options.setResizeQuality(str("high"));
    EXPECT_EQ(ImageBitmapOptions::toImageRenderingValue(options), 2);
    options.setResizeQuality(str("medium"));
    EXPECT_EQ(ImageBitmapOptions::toImageRenderingValue(options), 1);
    options.setResizeQuality(str("low"));
    EXPECT_EQ(ImageBitmapOptions::toImageRenderingValue(options), 0);

    options.setImageOrientation(str("flipY"));
    options.setPremultiplyAlpha(str("premultiply"));
    // The second call passes an unknown string, so the result must still be the one set by the
    // first.
    options.setColorSpaceConversion(str("none"));
    options.setColorSpaceConversion(str("srgb"));
    EXPECT_EQ(options.imageOrientation, ImageBitmapOptions::FlipY);
    EXPECT_EQ(options.premultiplyAlpha, ImageBitmapOptions::Premultiply);
    EXPECT_EQ(options.colorSpaceConversion, ImageBitmapOptions::ConversionNone);
}

} // namespace
