/*
 * Checks the surface stub through its C interface: creating, mapping, describing and destroying
 * surfaces, and reaching their pixels through buffer object handles. Each test creates its own
 * surfaces and destroys them at the end, so no state passes between tests. One follows the map
 * count up and down, one writes through a mapping and reads the byte back through a second view of
 * the descriptor, and one feeds in arguments that must be refused.
 */
#include "platform/stubs/hostlibs/brix/brix_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

TEST(BrixSurface, CreateMapsOnePlaneOfClearedARGBRows)
{
    brix_surface_h surface = brix_surface_create(3, 2, BRIX_FORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(brix_surface_is_mapped(surface));

    brix_surface_info info;
    ASSERT_EQ(brix_surface_map(surface, BRIX_OPTION_WRITE, &info), BRIX_ERROR_NONE);
    EXPECT_TRUE(brix_surface_is_mapped(surface));
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.format, BRIX_FORMAT_ARGB8888);
    EXPECT_EQ(info.bpp, 32u);
    EXPECT_EQ(info.num_planes, 1u);
    // Rows are packed without padding: 3 pixels of 4 bytes make 12, and 2 such rows make the 24
    // bytes of the plane.
    EXPECT_EQ(info.planes[0].stride, 12u);
    EXPECT_EQ(info.planes[0].size, 24u);
    ASSERT_NE(info.planes[0].ptr, nullptr);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(info.planes[0].ptr[i], 0) << i;
    memset(info.planes[0].ptr, 0xab, 24);

    // A second map nests and sees the same memory; each map needs its unmap.
    brix_surface_info again;
    ASSERT_EQ(brix_surface_map(surface, BRIX_OPTION_READ, &again), BRIX_ERROR_NONE);
    EXPECT_EQ(again.planes[0].ptr, info.planes[0].ptr);
    EXPECT_EQ(brix_surface_unmap(surface), BRIX_ERROR_NONE);
    // One of the two maps is still open after the first unmap, so the surface counts as mapped
    // until the second.
    EXPECT_TRUE(brix_surface_is_mapped(surface));
    EXPECT_EQ(brix_surface_unmap(surface), BRIX_ERROR_NONE);
    EXPECT_FALSE(brix_surface_is_mapped(surface));
    // With no map left open, a further unmap is an error and not a silent success.
    EXPECT_EQ(brix_surface_unmap(surface), BRIX_ERROR_INVALID_OPERATION);

    // The description without a mapping carries no pointer.
    brix_surface_info described;
    ASSERT_EQ(brix_surface_get_info(surface, &described), BRIX_ERROR_NONE);
    EXPECT_EQ(described.planes[0].ptr, nullptr);
    EXPECT_EQ(described.planes[0].stride, 12u);
    EXPECT_EQ(brix_surface_destroy(surface), BRIX_ERROR_NONE);
}

TEST(BrixSurface, BufferObjectHandlesReachTheSameMemory)
{
    brix_surface_h surface = brix_surface_create(4, 4, BRIX_FORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    uint32_t planes = 0;
    ASSERT_EQ(brix_surface_internal_get_num_planes(BRIX_FORMAT_ARGB8888, &planes), 0);
    EXPECT_EQ(planes, 1u);
    int index = brix_surface_internal_get_plane_bo_idx(surface, 0);
    EXPECT_EQ(index, 0);
    // ARGB8888 has a single plane, so plane 1 is already out of range and gives -1, while index 0
    // is a valid buffer object.
    EXPECT_EQ(brix_surface_internal_get_plane_bo_idx(surface, 1), -1);
    brix_bo_h bo = brix_surface_internal_get_bo(surface, index);
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(brix_surface_internal_get_bo(surface, 1), nullptr);

    brix_surface_info info;
    ASSERT_EQ(brix_surface_map(surface, BRIX_OPTION_WRITE, &info), 0);
    // The CPU handle is the very address that mapping returns, not a second view.
    EXPECT_EQ(brix_bo_get_handle(bo, BRIX_DEVICE_CPU).ptr, info.planes[0].ptr);
    EXPECT_NE(brix_bo_get_handle(bo, BRIX_DEVICE_DEFAULT).u32, 0u);
    // An unknown device and a null buffer object both give an all-zero handle, read here through
    // the 64-bit member.
    EXPECT_EQ(brix_bo_get_handle(bo, 99).u64, 0u);
    EXPECT_EQ(brix_bo_get_handle(nullptr, BRIX_DEVICE_3D).u64, 0u);

    // The device handle is a descriptor of the shared memory itself.
    info.planes[0].ptr[5] = 77;
    int fd = brix_bo_get_handle(bo, BRIX_DEVICE_3D).s32;
    ASSERT_GE(fd, 0);
    // Maps all 64 bytes (4 x 4 pixels of 4 bytes) at an address of its own. Finding 77 there shows
    // that both views share the same pages and that nothing was copied.
    void* other = mmap(nullptr, 64, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(other, MAP_FAILED);
    EXPECT_EQ(static_cast<unsigned char*>(other)[5], 77);
    munmap(other, 64);
    brix_surface_unmap(surface);
    brix_surface_destroy(surface);
}

TEST(BrixSurface, RefusesWhatItCannotHold)
{
    struct Case {
        int width;
        int height;
        uint32_t format;
    };
    // Each row breaks one rule: zero width, negative height, another format, too many bytes. In
    // the last, a row of 65536 x 4 = 262144 bytes still fits 32 bits; only multiplying by the
    // height overflows.
    const Case refused[] = {
        { 0, 4, BRIX_FORMAT_ARGB8888 },
        { 4, -1, BRIX_FORMAT_ARGB8888 },
        { 4, 4, 0x34324258 }, // XB24
        { 65536, 65536, BRIX_FORMAT_ARGB8888 }, // 16 GiB does not fit 32-bit sizes
    };
    for (const Case& c : refused)
        EXPECT_EQ(brix_surface_create(c.width, c.height, c.format), nullptr) << c.width;

    brix_surface_info info;
    EXPECT_EQ(brix_surface_map(nullptr, BRIX_OPTION_WRITE, &info), BRIX_ERROR_INVALID_PARAMETER);
    brix_surface_h surface = brix_surface_create(1, 1, BRIX_FORMAT_ARGB8888);
    // The surface and info are valid here, so the option value alone causes the refusal.
    EXPECT_EQ(brix_surface_map(surface, 0, &info), BRIX_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(brix_surface_map(surface, 8, &info), BRIX_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(brix_surface_map(surface, BRIX_OPTION_WRITE, nullptr), BRIX_ERROR_INVALID_PARAMETER);
    // A refused map must not raise the map count, or the surface would stay mapped with no unmap
    // due.
    EXPECT_FALSE(brix_surface_is_mapped(surface));
    EXPECT_EQ(brix_surface_destroy(nullptr), BRIX_ERROR_INVALID_PARAMETER);
    brix_surface_destroy(surface);
}

} // namespace
