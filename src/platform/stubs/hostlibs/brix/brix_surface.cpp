/*
 * Creates and hands out pixel surfaces, each backed by one shared memory file that stays mapped
 * from creation to destruction. Mapping a surface therefore only raises a counter and fills in a
 * description; unmapping lowers the counter and leaves the memory in place. The buffer object is
 * part of its surface, and callers reach it through the internal functions to ask for an address,
 * descriptor or name. The map count and the name counter are atomic.
 */
#include "platform/stubs/hostlibs/brix/brix_surface.h"

#include <atomic>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

struct brix_bo {
    int fd;
    uint32_t name;
    unsigned char* memory;
    size_t size;
};

struct brix_surface {
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint32_t stride;
    // Held by value, so a brix_bo_h points into the surface and is valid only until
    // brix_surface_destroy.
    brix_bo bo;
    std::atomic<int> mapCount;
};

namespace {

// Names start at 1 because a handle of 0 stands for no buffer object.
std::atomic<uint32_t> nextName { 1 };

void describe(const brix_surface* surface, brix_surface_info* info, unsigned char* pointer)
{
    // Clears the entries of the planes array past the first, which the code below does not fill.
    memset(info, 0, sizeof(*info));
    info->width = surface->width;
    info->height = surface->height;
    info->format = surface->format;
    info->bpp = 32;
    info->size = static_cast<uint32_t>(surface->bo.size);
    info->num_planes = 1;
    info->planes[0].ptr = pointer;
    info->planes[0].size = static_cast<uint32_t>(surface->bo.size);
    info->planes[0].offset = 0;
    info->planes[0].stride = surface->stride;
}

} // namespace

extern "C" {

// Each failure undoes the steps before it, in reverse order, so a null result leaves no descriptor
// or mapping behind.
brix_surface_h brix_surface_create(int width, int height, uint32_t format)
{
    if (width <= 0 || height <= 0 || format != BRIX_FORMAT_ARGB8888)
        return nullptr;
    // The sizes are computed in 64 bits so they cannot wrap before the check: 32768 by 32768
    // pixels need 4294967296 bytes, one more than UINT32_MAX, and are refused.
    uint64_t stride = static_cast<uint64_t>(width) * 4;
    uint64_t size = stride * static_cast<uint64_t>(height);
    // Sizes and offsets are reported in 32 bits.
    if (size > UINT32_MAX)
        return nullptr;
    int fd = memfd_create("brix-surface", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Growing the empty file makes its bytes read as zero, which is what clears a new surface.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return nullptr;
    }
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* surface = new (std::nothrow) brix_surface;
    if (!surface) {
        munmap(memory, size);
        close(fd);
        return nullptr;
    }
    surface->width = static_cast<uint32_t>(width);
    surface->height = static_cast<uint32_t>(height);
    surface->format = format;
    surface->stride = static_cast<uint32_t>(stride);
    surface->bo = { fd, nextName++, static_cast<unsigned char*>(memory), size };
    surface->mapCount = 0;
    return surface;
}

// Does not look at the map count: plane pointers, buffer objects and descriptors obtained from the
// surface all end here, so users must be finished with them.
int brix_surface_destroy(brix_surface_h surface)
{
    if (!surface)
        return BRIX_ERROR_INVALID_PARAMETER;
    munmap(surface->bo.memory, surface->bo.size);
    close(surface->bo.fd);
    delete surface;
    return BRIX_ERROR_NONE;
}

int brix_surface_map(brix_surface_h surface, int options, brix_surface_info* info)
{
    // At least one of read and write must be given, and no other bit. The choice does not affect
    // the memory, which is readable and writable either way.
    if (!surface || !info || !(options & (BRIX_OPTION_READ | BRIX_OPTION_WRITE))
        || (options & ~(BRIX_OPTION_READ | BRIX_OPTION_WRITE)))
        return BRIX_ERROR_INVALID_PARAMETER;
    ++surface->mapCount;
    describe(surface, info, surface->bo.memory);
    return BRIX_ERROR_NONE;
}

int brix_surface_unmap(brix_surface_h surface)
{
    if (!surface)
        return BRIX_ERROR_INVALID_PARAMETER;
    int count = surface->mapCount.load();
    // A failed exchange reloads count, so the loop retries with the current value and never goes
    // below 0. On success count keeps the old value: with one map open it is still 1, giving
    // BRIX_ERROR_NONE, while a further unmap reads 0 and gets BRIX_ERROR_INVALID_OPERATION.
    while (count > 0 && !surface->mapCount.compare_exchange_weak(count, count - 1)) { }
    return count > 0 ? BRIX_ERROR_NONE : BRIX_ERROR_INVALID_OPERATION;
}

int brix_surface_get_info(brix_surface_h surface, brix_surface_info* info)
{
    if (!surface || !info)
        return BRIX_ERROR_INVALID_PARAMETER;
    describe(surface, info, nullptr);
    return BRIX_ERROR_NONE;
}

int brix_surface_is_mapped(brix_surface_h surface)
{
    return surface && surface->mapCount.load() > 0;
}

int brix_surface_internal_get_num_planes(uint32_t format, uint32_t* num_planes)
{
    if (!num_planes || format != BRIX_FORMAT_ARGB8888)
        return BRIX_ERROR_INVALID_PARAMETER;
    *num_planes = 1;
    return BRIX_ERROR_NONE;
}

int brix_surface_internal_get_plane_bo_idx(brix_surface_h surface, int plane_index)
{
    return surface && plane_index == 0 ? 0 : -1;
}

brix_bo_h brix_surface_internal_get_bo(brix_surface_h surface, int bo_index)
{
    return surface && bo_index == 0 ? &surface->bo : nullptr;
}

brix_bo_handle brix_bo_get_handle(brix_bo_h bo, int device)
{
    brix_bo_handle handle;
    // Zeroing the widest member first means that a handle set through u32 or s32 has no stray bits
    // when read as u64.
    handle.u64 = 0;
    if (!bo)
        return handle;
    switch (device) {
    case BRIX_DEVICE_DEFAULT:
        handle.u32 = bo->name;
        break;
    case BRIX_DEVICE_CPU:
        handle.ptr = bo->memory;
        break;
    case BRIX_DEVICE_2D:
    case BRIX_DEVICE_3D:
        // The descriptor is lent, not duplicated: closing it would break the surface, which closes
        // it on destruction.
        handle.s32 = bo->fd;
        break;
    default:
        break;
    }
    return handle;
}

} // extern "C"
