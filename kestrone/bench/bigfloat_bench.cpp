// n x n-limb products of the big-number library with the transform
// multiplication forced off (schoolbook) and on; the ratio at 100 limbs
// checks where the automatic switch sits.
#include <benchmark/benchmark.h>
#include <bigfloat.h>

#include <cstdlib>

namespace {

// Serves as the context's only allocator: size zero frees the block, any other size goes to
// realloc, which also allocates when ptr is null.
void *systemRealloc(void *, void *ptr, size_t size)
{
    // What realloc does with size zero varies between C libraries, so the release is spelled out.
    if (size == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, size);
}

void fill(bf_number *r, int64_t limbs, uint64_t seed)
{
    bf_resize_limbs(r, (limb_t)limbs);
    for (int64_t i = 0; i < limbs; i++) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // An odd limb is never zero, so the lowest limb always holds significant bits.
        r->limbs[i] = seed | 1;
    }
    // The top bit of the highest limb must be set for a normalized mantissa, so limbs must be at
    // least 1.
    r->limbs[limbs - 1] |= 1ull << 63;
    r->exponent = 64 * limbs;
    r->sign = 0;
}

void product(benchmark::State &state, int nttMode)
{
    bf_number_context ctx;
    bf_context_setup(&ctx, systemRealloc, nullptr);
    bf_number a, b, r;
    bf_number_init(&ctx, &a);
    bf_number_init(&ctx, &b);
    bf_number_init(&ctx, &r);
    fill(&a, state.range(0), 1);
    fill(&b, state.range(0), 2);
    // The mode outlives this call, hence the reset to 0 after the loop.
    bf_set_ntt_mode(nttMode);
    for (auto _ : state) {
        bf_product(&r, &a, &b, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        benchmark::DoNotOptimize(r.limbs);
    }
    bf_set_ntt_mode(0);
    bf_number_release(&a);
    bf_number_release(&b);
    bf_number_release(&r);
    bf_context_finish(&ctx);
}

void BM_ProductSchoolbook(benchmark::State &state) { product(state, 1); }
void BM_ProductTransform(benchmark::State &state) { product(state, 2); }

BENCHMARK(BM_ProductSchoolbook)->Arg(50)->Arg(100)->Arg(200)->Arg(2000);
BENCHMARK(BM_ProductTransform)->Arg(50)->Arg(100)->Arg(200)->Arg(2000);

}
