// The platform buffer manager: surfaces of pixels shared between a producer
// (the engine) and a consumer (the host, the GPU). On the device the platform
// supplies it; here it is a memory-backed stand-in. Every surface is one plane
// of 32-bit ARGB pixels in one buffer object, held in anonymous shared memory
// whose file descriptor serves as the buffer object's handle for the
// dma-buf-like device kind.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct brix_surface* brix_surface_h;
typedef struct brix_bo* brix_bo_h;

// Four-character code 'A','R','2','4' as a little-endian 32-bit value.
#define BRIX_FORMAT_ARGB8888 875713089u

// Map access options, combinable.
enum {
    BRIX_OPTION_READ = 1,
    BRIX_OPTION_WRITE = 2,
};

// Devices a buffer object's handle can be asked for.
enum {
    BRIX_DEVICE_DEFAULT = 0,
    BRIX_DEVICE_CPU = 1,
    BRIX_DEVICE_2D = 2,
    BRIX_DEVICE_3D = 3,
};

enum {
    BRIX_ERROR_NONE = 0,
    BRIX_ERROR_INVALID_PARAMETER = -22,
    BRIX_ERROR_INVALID_OPERATION = -38,
    BRIX_ERROR_OUT_OF_MEMORY = -12,
};

#define BRIX_MAX_PLANES 4

typedef struct {
    unsigned char* ptr; // null in the answer of brix_surface_get_info
    uint32_t size;
    uint32_t offset;
    uint32_t stride;
} brix_surface_plane;

typedef struct {
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint32_t bpp; // bits per pixel
    uint32_t size; // bytes of all planes
    uint32_t num_planes;
    brix_surface_plane planes[BRIX_MAX_PLANES];
} brix_surface_info;

typedef union {
    void* ptr;
    int32_t s32;
    uint32_t u32;
    int64_t s64;
    uint64_t u64;
} brix_bo_handle;

// A new cleared surface, or null for a size of zero or below, a format other
// than ARGB8888 or when memory runs out. Rows are width * 4 bytes.
brix_surface_h brix_surface_create(int width, int height, uint32_t format);
int brix_surface_destroy(brix_surface_h surface);
// Maps the surface for CPU access and fills `info`, the plane pointers
// included. Maps nest: each needs its unmap.
int brix_surface_map(brix_surface_h surface, int options, brix_surface_info* info);
int brix_surface_unmap(brix_surface_h surface);
// The surface's description without mapping it (plane pointers are null).
int brix_surface_get_info(brix_surface_h surface, brix_surface_info* info);
// Whether the surface is mapped now, for checks by hosts and tests.
int brix_surface_is_mapped(brix_surface_h surface);

int brix_surface_internal_get_num_planes(uint32_t format, uint32_t* num_planes);
// The index of the buffer object that holds a plane, or -1.
int brix_surface_internal_get_plane_bo_idx(brix_surface_h surface, int plane_index);
brix_bo_h brix_surface_internal_get_bo(brix_surface_h surface, int bo_index);
// CPU: the memory's address; 2D and 3D: the shared memory's file descriptor
// (owned by the buffer object); default: a small non-zero name. A zero handle
// for an unknown device or a null buffer object.
brix_bo_handle brix_bo_get_handle(brix_bo_h bo, int device);

#ifdef __cplusplus
}
#endif
