/*
 * bigfloat: arbitrary-precision binary floating-point numbers.
 *
 * A finite non-zero number is (limbs read as the fraction 0.L[n-1]...L[0] in
 * base 2^64) x 2^exponent, with bit 63 of the top limb set and a non-zero
 * lowest limb. Zero, infinity and NaN have no limbs and are told by their
 * exponent. Every operation rounds its result to a precision in bits (or
 * exactly, BF_PREC_INF) under the flags word and returns a status word.
 */
#include "bigfloat.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The double-width types hold a full product of two limbs or a two-limb dividend. The signed one
// is for the square root steps, whose remainder can go below zero before it is corrected.
typedef unsigned __int128 dlimb_t;
typedef __int128 sdlimb_t;

#define LIMB_BITS 64
// 10^19 is the largest power of ten below 2^64, so a decimal limb holds 19 digits and still leaves
// room for a carry to be added before it is reduced.
#define LIMB_DIGITS 19

/* Programming-error guard: prints the failed condition and aborts. */
#define bf_check(cond)                                                                                          \
    do {                                                                                                        \
        if (!(cond)) {                                                                                          \
            fprintf(stderr, "%s:%d: %s: internal check failed: %s\n", __FILE__, __LINE__, __func__, #cond);      \
            abort();                                                                                            \
        }                                                                                                       \
    } while (0)

// The compiler's bit-count builtins are undefined for zero, so zero is answered separately with 64
// here and in ctz64.
static inline int clz64(limb_t a) { return a ? __builtin_clzll(a) : 64; }
static inline int ctz64(limb_t a) { return a ? __builtin_ctzll(a) : 64; }
static inline slimb_t bf_max(slimb_t a, slimb_t b) { return a > b ? a : b; }
static inline slimb_t bf_min(slimb_t a, slimb_t b) { return a < b ? a : b; }
// The smallest k with 2^k >= a. For 5 it is 64 - clz64(4) = 3, and for 8 it is 64 - clz64(7) = 3
// as well. Both 0 and 1 give 0.
static inline int ceil_log2(limb_t a) { return a <= 1 ? 0 : 64 - clz64(a - 1); }
// C division truncates toward zero, so the two signs need different formulas here and in
// floor_div. With a = -5 and b = 3 the ceiling is -1 and the floor is -2. The divisor must be
// positive.
static inline slimb_t ceil_div(slimb_t a, slimb_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
static inline slimb_t floor_div(slimb_t a, slimb_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

/* ------------------------------------------------------------------------ */
/* Allocation                                                               */

static void *bf_malloc(bf_number_context *ctx, size_t size) { return ctx->realloc_func(ctx->opaque, NULL, size); }

// Releasing goes through the same callback as allocating, with a size of 0. A realloc function
// given to a context must therefore free the block when asked for zero bytes.
static void bf_free(bf_number_context *ctx, void *p)
{
    if (p)
        ctx->realloc_func(ctx->opaque, p, 0);
}

static limb_t *bf_alloc_limbs(bf_number_context *ctx, limb_t n)
{
    // A request for no limbs still gets one, so a null result means failure to the callers and
    // nothing else. The bound below keeps the multiplication by the limb size from wrapping.
    if (n == 0)
        n = 1;
    if (n > SIZE_MAX / sizeof(limb_t) / 2)
        return NULL;
    return (limb_t *)bf_malloc(ctx, n * sizeof(limb_t));
}

/* ------------------------------------------------------------------------ */
/* Context and numbers                                                      */

static void bf_cache_release(bf_constant_cache *cache)
{
    // A set context pointer marks a cache that has been used, since bf_cached_constant initialises
    // the number only on its first call. Clearing the record returns it to that unused state with
    // a precision of 0.
    if (cache->number.context)
        bf_number_release(&cache->number);
    memset(cache, 0, sizeof(*cache));
}

static void ntt_tables_release(bf_number_context *ctx);

void bf_context_setup(bf_number_context *ctx, bf_realloc_func *func, void *opaque)
{
    // Clearing everything leaves no transform tables and two unused constant caches. They are
    // built when first needed, so the setup allocates nothing and cannot fail.
    memset(ctx, 0, sizeof(*ctx));
    ctx->realloc_func = func;
    ctx->opaque = opaque;
}

// The context stays usable afterwards: the tables and constants released here are computed again
// when an operation next asks for them. Numbers made with the context are not touched, they belong
// to their holders.
void bf_context_release_caches(bf_number_context *ctx)
{
    ntt_tables_release(ctx);
    bf_cache_release(&ctx->ln2_cache);
    bf_cache_release(&ctx->second_cache);
}

void bf_context_finish(bf_number_context *ctx) { bf_context_release_caches(ctx); }

// A new number is a positive zero without an allocation, so this cannot fail and an early release
// does nothing. The context must outlive the number, because each later resize and the release go
// through it.
void bf_number_init(bf_number_context *ctx, bf_number *r)
{
    r->context = ctx;
    r->sign = 0;
    r->exponent = BF_EXP_ZERO;
    r->length = 0;
    r->limbs = NULL;
}

void bf_number_release(bf_number *r)
{
    // Only the limbs go. The exponent and sign keep their old values, so a released number must be
    // initialised or given a value again before anything reads it.
    if (r->limbs)
        bf_free(r->context, r->limbs);
    r->limbs = NULL;
    r->length = 0;
}

int bf_resize_limbs(bf_number *r, limb_t count)
{
    // Resizing keeps the low limbs and leaves added ones unset. A shrink therefore cuts limbs off
    // the top, and code that wants to keep the top moves it down first, as the rounding does. When
    // growth fails the number is unchanged and the caller gets -1.
    if (count == r->length)
        return 0;
    if (count == 0) {
        bf_free(r->context, r->limbs);
        r->limbs = NULL;
        r->length = 0;
        return 0;
    }
    if (count > SIZE_MAX / sizeof(limb_t) / 2)
        return -1;
    limb_t *p = (limb_t *)r->context->realloc_func(r->context->opaque, r->limbs, count * sizeof(limb_t));
    if (!p) {
        if (count < r->length) {
            /* A shrink that the allocator refuses keeps the larger block. */
            r->length = count;
            return 0;
        }
        return -1;
    }
    r->limbs = p;
    r->length = count;
    return 0;
}

void bf_make_nan(bf_number *r)
{
    // Dropping to no limbs needs no allocation, so a special value can be set even after memory
    // has run out. bf_no_memory depends on that.
    bf_resize_limbs(r, 0);
    r->exponent = BF_EXP_NAN;
    r->sign = 0;
}

void bf_make_zero(bf_number *r, int sign)
{
    bf_resize_limbs(r, 0);
    r->exponent = BF_EXP_ZERO;
    r->sign = sign;
}

void bf_make_infinity(bf_number *r, int sign)
{
    bf_resize_limbs(r, 0);
    r->exponent = BF_EXP_INF;
    r->sign = sign;
}

static int bf_no_memory(bf_number *r)
{
    // A failed operation leaves NaN in its result together with the status bit. The result can
    // still be read and released, and a NaN carries the failure into later operations even where a
    // caller drops the status.
    bf_make_nan(r);
    return BF_STATUS_NO_MEMORY;
}

int bf_copy_value(bf_number *r, const bf_number *a)
{
    if (r == a)
        return 0;
    // The copy is exact, whatever precision the caller works at. If it fails, r becomes NaN and
    // the old value of r is lost.
    if (bf_resize_limbs(r, a->length))
        return bf_no_memory(r);
    r->sign = a->sign;
    r->exponent = a->exponent;
    if (a->length)
        memcpy(r->limbs, a->limbs, a->length * sizeof(limb_t));
    return 0;
}

void bf_take_value(bf_number *r, bf_number *a)
{
    if (r == a)
        return;
    // The limbs change hands instead of being copied, and so does the context pointer. Afterwards
    // a still points at the same limbs, so it must be initialised again or abandoned. Releasing it
    // would free the limbs that r now owns.
    bf_number_release(r);
    *r = *a;
}

int bf_apply_with_alias_guard(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags,
                              bf_binary_op op)
{
    // The operations write r while they still read their operands, so a result that is also an
    // operand is computed into a temporary and then moved over. The status is returned unchanged,
    // and a failed temporary hands its NaN to r.
    if (r != a && r != b)
        return op(r, a, b, prec, flags);
    bf_number t;
    bf_number_init(r->context, &t);
    int status = op(&t, a, b, prec, flags);
    bf_take_value(r, &t);
    return status;
}

/* A number holding the one-limb value v (exact). */
static int bf_set_one_limb(bf_number *r, limb_t v, slimb_t exponent, int sign)
{
    // The caller supplies v with bit 63 set, or the number would break the normalised form on
    // which comparison and rounding rely.
    if (bf_resize_limbs(r, 1))
        return bf_no_memory(r);
    r->limbs[0] = v;
    r->exponent = exponent;
    r->sign = sign;
    return 0;
}

int bf_from_uint64(bf_number *r, uint64_t v)
{
    if (v == 0) {
        bf_make_zero(r, 0);
        return 0;
    }
    // Shifting out the leading zeros gives the normalised limb, and the bit length becomes the
    // exponent. For 5 there are 61 leading zeros, so the limb is 0.101 in binary and the exponent
    // is 3: 0.625 x 2^3 = 5.
    int z = clz64(v);
    return bf_set_one_limb(r, v << z, 64 - z, 0);
}

int bf_from_int64(bf_number *r, int64_t v)
{
    if (v >= 0)
        return bf_from_uint64(r, (uint64_t)v);
    // The negation is done on the unsigned value, so the most negative integer gives 2^63 without
    // a signed overflow.
    int status = bf_from_uint64(r, -(uint64_t)v);
    if (!bf_is_nan(r))
        r->sign = 1;
    return status;
}

int bf_from_double(bf_number *r, double d)
{
    uint64_t bits;
    // The conversion is exact in every branch: a double has at most 53 significant bits and they
    // fit one limb. No precision or flags are needed.
    memcpy(&bits, &d, 8);
    int sign = (int)(bits >> 63);
    int e = (int)((bits >> 52) & 0x7ff);
    uint64_t f = bits & (((uint64_t)1 << 52) - 1);
    if (e == 0x7ff) {
        if (f)
            bf_make_nan(r);
        else
            bf_make_infinity(r, sign);
        return 0;
    }
    if (e == 0) {
        if (f == 0) {
            bf_make_zero(r, sign);
            return 0;
        }
        // A subnormal is 0.f x 2^-1022. The shift by 12 brings the 52-bit field to the top of the
        // limb, and the leading zeros are then taken out. For the smallest one z is 51 and the
        // exponent is -1073, which gives 0.5 x 2^-1073 = 2^-1074.
        f <<= 12;
        int z = clz64(f);
        return bf_set_one_limb(r, f << z, -z - 1022, sign);
    }
    // A normal double is 1.f x 2^(e-1023), which is 0.1f x 2^(e-1022) in this format. For 1.0 the
    // field e is 1023, so the exponent becomes 1 and the limb has just its top bit set.
    return bf_set_one_limb(r, (f << 11) | ((uint64_t)1 << 63), e - 1022, sign);
}

/* ------------------------------------------------------------------------ */
/* Comparison                                                               */

int bf_compare_mantissas(const bf_number *a, const bf_number *b)
{
    // The arrays are lined up at their top limbs, because a mantissa is a fraction. A number that
    // runs out of limbs reads as zero from there on, so different lengths compare correctly.
    limb_t la = a->length, lb = b->length, n = la > lb ? la : lb;
    for (limb_t i = 0; i < n; i++) {
        limb_t va = i < la ? a->limbs[la - 1 - i] : 0;
        limb_t vb = i < lb ? b->limbs[lb - 1 - i] : 0;
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return 0;
}

/* Orders exponents so that zero < finite < infinity < NaN. */
static int bf_compare_exponents(slimb_t a, slimb_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int bf_compare_magnitudes(const bf_number *a, const bf_number *b)
{
    // Normalised mantissas lie in [1/2, 1), so a larger exponent alone means a larger magnitude.
    // The limbs are looked at when the exponents tie. Two special values of one kind have no limbs
    // and count as equal.
    int c = bf_compare_exponents(a->exponent, b->exponent);
    if (c || a->length == 0)
        return c;
    return bf_compare_mantissas(a, b);
}

int bf_compare_values(const bf_number *a, const bf_number *b)
{
    // The answer 2 means unordered. Callers that test for < 0 or >= 0 must keep NaN out
    // beforehand, or the 2 passes as greater.
    if (bf_is_nan(a) || bf_is_nan(b))
        return 2;
    if (a->sign != b->sign) {
        // Zeros of different sign are equal. Otherwise the sign alone decides: the expression
        // gives -1 when a is the negative one and 1 when b is.
        if (bf_is_zero(a) && bf_is_zero(b))
            return 0;
        return 1 - 2 * a->sign;
    }
    int c = bf_compare_magnitudes(a, b);
    return a->sign ? -c : c;
}

/* ------------------------------------------------------------------------ */
/* Rounding                                                                 */

static slimb_t bf_emax(uint32_t flags)
{
    // The code stored in the flags narrows the exponent range. A code of 50 gives a largest
    // exponent of 2^10 = 1024, and the rounding functions derive the smallest as 3 - 1024 = -1021.
    // A code of 0 gives 2^60, and the widest code has its own case.
    int code = (flags >> BF_EXP_CODE_SHIFT) & BF_EXP_CODE_MASK;
    if (code == BF_EXP_CODE_WIDEST)
        return (slimb_t)1 << 61;
    bf_check(code <= 60);
    return (slimb_t)1 << (60 - code);
}

/* Bit at absolute position pos (from bit 0 of limb 0); 0 outside the array. */
static inline limb_t get_bit(const limb_t *tab, limb_t len, slimb_t pos)
{
    if (pos < 0 || (limb_t)(pos >> 6) >= len)
        return 0;
    return (tab[pos >> 6] >> (pos & 63)) & 1;
}

/* 1 when any bit at a position <= pos is set. */
static int scan_low_bits(const limb_t *tab, limb_t len, slimb_t pos)
{
    if (pos < 0)
        return 0;
    slimb_t top = pos >> 6;
    // A position above the array is pulled down to its last bit, so the scan covers the whole
    // array. The shift that follows pushes out the bits of the top limb above the position.
    if ((limb_t)top >= len)
        top = (slimb_t)len - 1, pos = (slimb_t)len * 64 - 1;
    int shift = 63 - (int)(pos & 63);
    if ((tab[top] << shift) != 0)
        return 1;
    for (slimb_t i = top - 1; i >= 0; i--)
        if (tab[i])
            return 1;
    return 0;
}

/* 64 bits of the integer tab[0..len) starting at bit pos (bits outside read as 0). */
static inline limb_t get_bits(const limb_t *tab, limb_t len, slimb_t pos)
{
    // The floor division matters for negative positions. At -8 the limb index is -1 and the shift
    // is 56, so the result is limb 0 moved up by 8 with zeros entering below. An aligned position
    // returns early, because a shift by 64 is undefined.
    slimb_t i = floor_div(pos, 64);
    int sh = (int)(pos - i * 64);
    limb_t lo = (i >= 0 && (limb_t)i < len) ? tab[i] : 0;
    if (sh == 0)
        return lo;
    limb_t hi = (i + 1 >= 0 && (limb_t)(i + 1) < len) ? tab[i + 1] : 0;
    return (lo >> sh) | (hi << (64 - sh));
}

int bf_overflow_result(bf_number *r, int sign, limb_t prec, uint32_t flags)
{
    // When the mode rounds toward zero for this sign, the result is the largest finite number
    // instead of infinity: prec one-bits at the largest exponent. For 53 bits that is one limb
    // with its low 11 bits cleared. An exact precision has no such largest number and gives
    // infinity.
    int mode = flags & BF_ROUND_MASK;
    if (prec != BF_PREC_INF &&
        (mode == BF_ROUND_TOWARD_ZERO || (mode == BF_ROUND_DOWN && !sign) || (mode == BF_ROUND_UP && sign))) {
        limb_t n = (prec + 63) / 64;
        if (bf_resize_limbs(r, n))
            return bf_no_memory(r);
        for (limb_t i = 0; i < n; i++)
            r->limbs[i] = ~(limb_t)0;
        if (prec % 64)
            r->limbs[0] &= ~(limb_t)0 << (64 - prec % 64);
        r->exponent = bf_emax(flags);
        r->sign = sign;
    } else {
        bf_make_infinity(r, sign);
    }
    return BF_STATUS_OVERFLOW | BF_STATUS_INEXACT;
}

int __bf_round(bf_number *r, limb_t prec, uint32_t flags, limb_t l, int status)
{
    // The last step of nearly all the binary operations. It needs the l low limbs of r to be
    // normalised, with bit 63 of the top one set, and changes r in place. Operations put what they
    // know about lost digits into the lowest bit beforehand, so that the tests below see an
    // inexact value.
    slimb_t emax = bf_emax(flags), emin = 3 - emax;
    int mode = flags & BF_ROUND_MASK;
    slimb_t p;
    // p is the number of mantissa bits to keep, counted from the top. Counting from the binary
    // point adds the exponent: 10.5 has exponent 4, so a precision of 0 keeps 4 bits, the integer
    // part. p can come out zero or negative for values below 1.
    if (flags & BF_PREC_FROM_POINT) {
        p = prec == BF_PREC_INF ? (slimb_t)prec : (slimb_t)prec + r->exponent;
    } else {
        p = (slimb_t)prec;
        // Below the smallest normal exponent each further step down costs one bit. For a 53-bit
        // format with emin = -1021, a value with exponent -1073 keeps 53 - 1073 + 1021 = 1 bit.
        if ((flags & BF_SUBNORMALS) && r->exponent < emin) {
            bf_check(prec != BF_PREC_INF);
            p = (slimb_t)prec + r->exponent - emin;
        }
    }
    /* Bit p counted from the top sits at absolute position l*64-1-p. */
    slimb_t total = (slimb_t)l * 64;
    // This is the first bit to be dropped: with one limb and p = 53 it is bit 10. It tells whether
    // the discarded part reaches half a unit, and the sticky flag tells whether something non-zero
    // lies below it. A negative p means the value lies under half a unit, so just the flag is set.
    slimb_t pos1 = total - 1 - p;
    limb_t bit1 = (p >= 0 && pos1 >= 0) ? get_bit(r->limbs, l, pos1) : 0;
    int sticky;
    if (mode == BF_ROUND_FAITHFUL)
        sticky = 1;
    else if (p < 0)
        sticky = 1;
    else
        sticky = scan_low_bits(r->limbs, l, pos1 - 1);
    int inexact = bit1 || sticky;
    // Faithful rounding does not look at the low bits and reports an inexact result even when none
    // was dropped. Callers cannot use its status to find exact results.
    if (mode == BF_ROUND_FAITHFUL)
        inexact = 1;
    if (inexact)
        status |= BF_STATUS_INEXACT;
    int add_one;
    switch (mode) {
    case BF_ROUND_TOWARD_ZERO:
        add_one = 0;
        break;
    case BF_ROUND_NEAREST_EVEN:
        // Round up above one half, or at exactly one half when the last kept bit is 1. With p = 0
        // there is no kept bit, so a tie goes to zero: 0.5 rounds to the integer 0.
        add_one = bit1 && (sticky || (p >= 1 && get_bit(r->limbs, l, pos1 + 1)));
        break;
    case BF_ROUND_DOWN:
    case BF_ROUND_UP:
        // Rounding down enlarges the magnitude of negative numbers and rounding up that of
        // positive ones. The comparison picks those two combinations.
        add_one = inexact && (r->sign == (mode == BF_ROUND_DOWN));
        break;
    case BF_ROUND_AWAY:
        add_one = inexact;
        break;
    case BF_ROUND_NEAREST_AWAY:
    case BF_ROUND_FAITHFUL:
        add_one = (int)bit1;
        break;
    default:
        bf_check(!"invalid rounding mode");
        add_one = 0;
    }
    // No mantissa bit survives, so the result is zero or one unit of the last place, 2^(exponent -
    // p). Rounding 0.75 to an integer has exponent 0 and p = 0; the round bit is set and the new
    // exponent of 1 with mantissa 1/2 gives 1. The underflow status is reported for such integer
    // roundings too.
    if (p <= 0) {
        if (add_one) {
            if (bf_resize_limbs(r, 1))
                return bf_no_memory(r);
            r->limbs[0] = (limb_t)1 << 63;
            r->exponent += 1 - p;
        } else {
            bf_make_zero(r, r->sign);
        }
        return status | BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT;
    }
    // The unit is added at the lowest kept bit and the carry moves up through limbs that were all
    // ones. The dropped bits below are still there and are cleared at the end.
    if (add_one && p <= total) {
        slimb_t pos = total - p;
        limb_t i = (limb_t)(pos >> 6);
        limb_t add = (limb_t)1 << (pos & 63);
        limb_t carry = 0;
        for (; i < l; i++) {
            limb_t v = r->limbs[i] + add;
            carry = v < add;
            r->limbs[i] = v;
            if (!carry)
                break;
            add = 1;
        }
        // A carry out of the top means the kept bits were all ones and are now zero. The mantissa
        // moves down one place, the carry becomes its top bit and the exponent rises: 0.111 rounds
        // to 1.000, stored as 0.1 x 2^1.
        if (carry) {
            for (limb_t j = 0; j + 1 < l; j++)
                r->limbs[j] = (r->limbs[j] >> 1) | (r->limbs[j + 1] << 63);
            r->limbs[l - 1] = (r->limbs[l - 1] >> 1) | ((limb_t)1 << 63);
            r->exponent++;
        }
    }
    // With subnormals the lost precision was already taken into p, and underflow is reported for
    // inexact results alone. Without them a value below the range is flushed to zero whatever the
    // rounding mode. The test comes after the carry, which may have lifted the exponent back into
    // range.
    if (r->exponent < emin) {
        if (flags & BF_SUBNORMALS) {
            if (inexact)
                status |= BF_STATUS_UNDERFLOW;
        } else {
            bf_make_zero(r, r->sign);
            return status | BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT;
        }
    }
    if (r->exponent > emax)
        return status | bf_overflow_result(r, r->sign, prec, flags);
    /* Clear the discarded bits and drop zero limbs from the bottom. */
    limb_t start = 0;
    if (p < total) {
        slimb_t pos = total - p;
        start = (limb_t)(pos >> 6);
        r->limbs[start] &= ~(limb_t)0 << (pos & 63);
    }
    // Zero limbs at the bottom are dropped so that the lowest stored limb is non-zero. The kept
    // limbs must be moved down before the resize, since a resize preserves the low end of the
    // array.
    while (start < l && r->limbs[start] == 0)
        start++;
    limb_t n = l - start;
    if (start)
        memmove(r->limbs, r->limbs + start, n * sizeof(limb_t));
    bf_resize_limbs(r, n);
    return status;
}

int bf_renormalise(bf_number *r, limb_t prec, uint32_t flags)
{
    // Accepts the raw limbs an operation leaves: zero limbs on top, an unset top bit, zero limbs
    // below. Each zero limb dropped from the top lowers the exponent by 64 and each bit shifted
    // out by 1, so the value stays the same until the final rounding. No limbs, or nothing but
    // zeros, gives zero.
    limb_t l = r->length;
    if (l == 0) {
        r->exponent = BF_EXP_ZERO;
        return 0;
    }
    while (l > 0 && r->limbs[l - 1] == 0) {
        l--;
        r->exponent -= 64;
    }
    if (l == 0) {
        bf_make_zero(r, r->sign);
        return 0;
    }
    int shift = clz64(r->limbs[l - 1]);
    if (shift) {
        // The loop runs from the top down because each limb takes bits from the one below, which
        // must not have been shifted yet. A shift of 0 is left out, as the right shift by 64 would
        // be undefined.
        for (limb_t i = l - 1; i > 0; i--)
            r->limbs[i] = (r->limbs[i] << shift) | (r->limbs[i - 1] >> (64 - shift));
        r->limbs[0] <<= shift;
        r->exponent -= shift;
    }
    return __bf_round(r, prec, flags, l, 0);
}

int bf_scale_by_power_of_two(bf_number *r, slimb_t e, limb_t prec, uint32_t flags)
{
    if (r->length == 0)
        return 0;
    // The clamp keeps the sum of two exponents inside a signed 64-bit word: a stored exponent is
    // at most 2^61 and the step stays below 2^62. A clamped step still lands outside the allowed
    // range, so the rounding turns it into overflow or underflow.
    const slimb_t lim = ((slimb_t)1 << 62) - 1;
    if (e > lim)
        e = lim;
    if (e < -lim)
        e = -lim;
    r->exponent += e;
    return __bf_round(r, prec, flags, r->length, 0);
}

int bf_round_to_integer(bf_number *r, int rounding)
{
    // Zero, infinity and NaN stay as they are. For other numbers a precision of 0 counted from the
    // point keeps exactly the integer bits, and the mode decides what happens to the fraction.
    if (r->length == 0)
        return 0;
    return __bf_round(r, 0, (uint32_t)rounding | BF_PREC_FROM_POINT, r->length, 0);
}

/* Rounds a number (special or not) to prec with flags. */
static int bf_round(bf_number *r, limb_t prec, uint32_t flags)
{
    if (r->length == 0)
        return 0;
    return __bf_round(r, prec, flags, r->length, 0);
}

int bf_to_double(const bf_number *a, double *out, int rounding)
{
    uint64_t bits;
    if (bf_is_nan(a)) {
        bits = 0x7ff8000000000000ull;
        memcpy(out, &bits, 8);
        return 0;
    }
    // The rounding works in place, so it is done on a copy and the operand stays as it was. If
    // even the copy cannot be made, the caller gets a NaN and the memory status.
    bf_number t;
    bf_number_init(a->context, &t);
    int status = bf_copy_value(&t, a);
    if (status) {
        bf_number_release(&t);
        bits = 0x7ff8000000000000ull;
        memcpy(out, &bits, 8);
        return status;
    }
    // Rounding once with the double's own precision, exponent range and subnormals avoids a second
    // rounding later. The lines below just pack the result.
    status = bf_round(&t, 53, (uint32_t)rounding | BF_SUBNORMALS | BF_EXP_CODE(BF_EXP_CODE_DOUBLE));
    if (bf_is_nan(&t)) {
        bits = 0x7ff8000000000000ull;
    } else if (t.exponent == BF_EXP_INF) {
        bits = 0x7ff0000000000000ull;
    } else if (t.exponent == BF_EXP_ZERO) {
        bits = 0;
    } else {
        // e is the biased exponent. A normal number loses its leading one, which the format
        // implies, so the mask removes it. A subnormal keeps it and is shifted further: with
        // exponent -1073, e is -51 and the top bit moves down by 63 to become the field's last
        // bit.
        slimb_t e = t.exponent + 1022;
        limb_t m = t.limbs[t.length - 1];
        if (e >= 1)
            bits = ((uint64_t)e << 52) | ((m >> 11) & (((uint64_t)1 << 52) - 1));
        else
            bits = m >> (12 - e);
    }
    bits |= (uint64_t)t.sign << 63;
    memcpy(out, &bits, 8);
    bf_number_release(&t);
    return status;
}

/* The integer part of a finite number with 1 <= exponent <= 64 (top limbs). */
static limb_t bf_integer_word(const bf_number *a)
{
    // The exponent is the number of integer bits. For 5 it is 3, and the top three bits of the
    // limb come down by 61 places. The shift must stay below 64, hence the lower bound of 1.
    return a->limbs[a->length - 1] >> (64 - a->exponent);
}

/* Low 64 bits of the integer part of a number with exponent > 64. */
static limb_t bf_integer_low_word(const bf_number *a)
{
    // This is where the units bit sits in the array. It is negative when the integer ends in zeros
    // that are not stored: 2^70 has one limb and exponent 71, so the position is -7 and get_bits
    // supplies the zeros.
    slimb_t pos = (slimb_t)a->length * 64 - a->exponent;
    return get_bits(a->limbs, a->length, pos);
}

int bf_to_int64(int64_t *out, const bf_number *a, uint32_t flags)
{
    // The lowest flag bit selects wrapping modulo 2^64, otherwise values out of range stick to the
    // nearest limit. The fraction is cut off toward zero and that alone leaves the status at 0.
    int modulo = flags & 1;
    if (a->length == 0 && !bf_is_zero(a)) {
        if (modulo) {
            *out = 0;
        } else if (bf_is_nan(a)) {
            *out = INT64_MAX;
        } else {
            *out = a->sign ? INT64_MIN : INT64_MAX;
        }
        return BF_STATUS_INVALID;
    }
    // This takes in numbers below 1 in magnitude and zero itself, whose exponent marker sorts
    // below those of finite values.
    if (a->exponent <= 0) {
        *out = 0;
        return 0;
    }
    if (a->exponent <= 63) {
        limb_t v = bf_integer_word(a);
        *out = a->sign ? -(int64_t)v : (int64_t)v;
        return 0;
    }
    if (modulo) {
        // The low 64 bits of the magnitude are negated in unsigned arithmetic, which is the
        // two's-complement result. For -(2^64 + 1) the low word is 1 and the answer is -1.
        limb_t v = a->exponent == 64 ? a->limbs[a->length - 1] : bf_integer_low_word(a);
        *out = (int64_t)(a->sign ? -v : v);
        return 0;
    }
    // The one negative value with a 64-bit magnitude that fits is -2^63. It needs its own test,
    // because the 63-bit path above does not cover it.
    if (a->sign && a->exponent == 64 && a->limbs[a->length - 1] == ((limb_t)1 << 63)) {
        /* Exactly -2^63 when no fraction bits follow; the fraction is dropped anyway. */
        *out = INT64_MIN;
        return 0;
    }
    *out = a->sign ? INT64_MIN : INT64_MAX;
    return BF_STATUS_INVALID;
}

int bf_to_uint64(uint64_t *out, const bf_number *a, uint32_t flags)
{
    int modulo = flags & 1;
    if (bf_is_nan(a)) {
        *out = UINT64_MAX;
        return BF_STATUS_INVALID;
    }
    if (a->length && a->exponent <= 0) {
        *out = 0;
        return 0;
    }
    if (bf_is_zero(a)) {
        *out = 0;
        return 0;
    }
    // Negative numbers are converted as signed and their bits handed over. With -1 the result is
    // 2^64 - 1 and the status is 0. The limits of the signed type apply on this path.
    if (a->sign) {
        int64_t v;
        int status = bf_to_int64(&v, a, flags);
        *out = (uint64_t)v;
        return status;
    }
    if (a->length == 0) {
        *out = UINT64_MAX;
        return BF_STATUS_INVALID;
    }
    // A positive integer of up to 64 bits is a plain shift of the top limb. Larger ones either
    // keep their low word, in modulo mode, or stick to the largest value with the invalid status.
    if (a->exponent <= 64) {
        *out = bf_integer_word(a);
        return 0;
    }
    if (modulo) {
        *out = bf_integer_low_word(a);
        return 0;
    }
    *out = UINT64_MAX;
    return BF_STATUS_INVALID;
}

/* ------------------------------------------------------------------------ */
/* Addition and subtraction                                                 */

/* Leading bits that cancel in a - (b >> d) for d in {0, 1}, |a| >= |b >> d|:
   a lower bound is enough, it only sizes the kept window. */
int bf_add_signed(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags, int negate)
{
    // r must not be an operand: its limbs are resized and written while both inputs are still
    // being read. bf_sum and bf_difference take care of that with the alias guard.
    bf_check(r != a && r != b);
    int sign_a = a->sign, sign_b = b->sign ^ negate;
    // The operands are ordered so that a has the larger magnitude. A subtraction of magnitudes
    // then cannot go negative, and the result takes the sign that came with a. Zero, infinity and
    // NaN fit in, as their exponents sort below and above the finite ones.
    if (bf_compare_magnitudes(a, b) < 0) {
        const bf_number *t = a;
        a = b;
        b = t;
        int s = sign_a;
        sign_a = sign_b;
        sign_b = s;
    }
    int is_sub = sign_a != sign_b;
    if (bf_is_nan(a) || bf_is_nan(b)) {
        bf_make_nan(r);
        return 0;
    }
    // Equal magnitudes of opposite sign cancel. Two infinities have no defined difference and give
    // an invalid NaN. Other values give an exact zero, which is negative just when rounding down.
    if (is_sub && bf_compare_magnitudes(a, b) == 0) {
        if (a->exponent == BF_EXP_INF) {
            bf_make_nan(r);
            return BF_STATUS_INVALID;
        }
        bf_make_zero(r, (flags & BF_ROUND_MASK) == BF_ROUND_DOWN);
        return 0;
    }
    if (a->exponent == BF_EXP_INF) {
        bf_make_infinity(r, sign_a);
        return 0;
    }
    if (b->length == 0) {
        /* b is zero: the result is a (two zeros of one sign give that zero). */
        int status = bf_copy_value(r, a);
        if (status)
            return status;
        r->sign = sign_a;
        return bf_round(r, prec, flags);
    }
    // d is how many bits b sits below a. L is the length in limbs of a frame that holds both
    // operands in full. An exact sum needs all of it, so a gap of 2^40 bits asks for 2^34 limbs
    // and may run out of memory.
    slimb_t d = a->exponent - b->exponent;
    limb_t la = a->length, lb = b->length;
    limb_t L = (limb_t)bf_max((slimb_t)la, (slimb_t)lb + ceil_div(d, 64));
    limb_t n;
    // With a gap of two or more bits a subtraction loses at most one leading bit, so a window of
    // prec + 3 bits is enough, and an addition needs prec + 2. With a smaller gap many leading
    // bits can cancel, and the whole frame is kept. At 53 bits both windows are a single limb.
    if (prec == BF_PREC_INF || (is_sub && d < 2)) {
        n = L;
    } else {
        limb_t c = is_sub ? 1 : 0;
        n = (prec + c + 65) / 64;
        if (n > L)
            n = L;
    }
    /* Frame: L limbs with the top aligned on a's top limb. a's limb k sits at
       frame limb k + (L - la); b's mantissa bit 0 sits at frame bit off_b. */
    slimb_t a_lo = (slimb_t)(L - la);
    // b is placed by bit position, not by limb. With one limb each and d = 4, L is 2, a takes
    // frame limb 1 and b starts at bit 128 - 4 - 64 = 60, so it straddles limbs 0 and 1.
    slimb_t off_b = (slimb_t)L * 64 - d - (slimb_t)lb * 64;
    slimb_t b_lo = floor_div(off_b, 64);
    slimb_t b_hi = ceil_div(off_b + (slimb_t)lb * 64, 64); /* one past b's top frame limb */
    slimb_t win = (slimb_t)(L - n);
    // Subtraction is done as a + ~b + 1: the carry starts at 1 and b's limbs are inverted. Where b
    // has no limb it reads as 0 and inverts to all ones, which this scheme requires.
    limb_t carry = is_sub ? 1 : 0;
    int sticky = 0;
    /* Everything below the window only yields a carry and a sticky bit. */
    slimb_t i = bf_min(a_lo, b_lo);
    while (i < win) {
        limb_t va = (i >= a_lo) ? a->limbs[i - a_lo] : 0;
        limb_t vb = (i >= b_lo && i < b_hi) ? get_bits(b->limbs, lb, i * 64 - off_b) : 0;
        if (is_sub)
            vb = ~vb;
        limb_t s = va + vb;
        limb_t c1 = s < va;
        limb_t s2 = s + carry;
        carry = c1 | (s2 < s);
        if (s2)
            sticky = 1;
        i++;
        /* Skip a run where both operands are absent: it repeats the last step. */
        if (i < a_lo && i >= b_hi) {
            // Between the end of b and the start of a the limbs are alike, so one step stands for
            // the run. In a subtraction a pending carry of 1 turns all ones into zeros and lives
            // on, while without it the limbs stay all ones and are sticky. Without the jump the
            // loop would grow with the exponent gap.
            limb_t v = (is_sub ? ~(limb_t)0 : 0) + carry;
            if (v)
                sticky = 1;
            carry = is_sub ? carry : 0;
            i = bf_min(a_lo, win);
        }
    }
    if (bf_resize_limbs(r, n + 1))
        return bf_no_memory(r);
    for (limb_t j = 0; j < n; j++) {
        slimb_t fi = win + (slimb_t)j;
        limb_t va = (fi >= a_lo) ? a->limbs[fi - a_lo] : 0;
        limb_t vb = (fi >= b_lo && fi < b_hi) ? get_bits(b->limbs, lb, fi * 64 - off_b) : 0;
        if (is_sub)
            vb = ~vb;
        limb_t s = va + vb;
        limb_t c1 = s < va;
        limb_t s2 = s + carry;
        carry = c1 | (s2 < s);
        r->limbs[j] = s2;
    }
    // Non-zero digits below the window are recorded in its lowest bit. That bit lies under the
    // rounding position, so it can turn a tie or an exact case into an inexact one but does not
    // disturb the kept bits.
    r->limbs[0] |= (limb_t)sticky;
    /* One limb above the window takes an addition's carry out of the top. */
    r->limbs[n] = (!is_sub && carry) ? 1 : 0;
    // The extra limb on top puts the point 64 bits higher. Renormalising removes it again, or
    // keeps the one bit of carry it holds.
    r->exponent = a->exponent + 64;
    r->sign = sign_a;
    return bf_renormalise(r, prec, flags);
}

static int bf_add_step(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    // This function and the next give the signed addition the shape of a bf_binary_op, which the
    // alias guard takes. They differ in whether b's sign is flipped.
    return bf_add_signed(r, a, b, prec, flags, 0);
}

static int bf_subtract_step(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    return bf_add_signed(r, a, b, prec, flags, 1);
}

int bf_sum(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    return bf_apply_with_alias_guard(r, a, b, prec, flags, bf_add_step);
}

int bf_difference(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    return bf_apply_with_alias_guard(r, a, b, prec, flags, bf_subtract_step);
}

int bf_add_int64(bf_number *r, const bf_number *a, int64_t v, limb_t prec, uint32_t flags)
{
    bf_number t;
    bf_number_init(r->context, &t);
    int status = bf_from_int64(&t, v);
    if (status) {
        bf_number_release(&t);
        return bf_no_memory(r);
    }
    // The integer is converted exactly and the rounding happens once, in the sum. r may be a,
    // because bf_sum guards against the overlap.
    status |= bf_sum(r, a, &t, prec, flags);
    bf_number_release(&t);
    return status;
}

/* ------------------------------------------------------------------------ */
/* Limb-array helpers                                                       */

static limb_t mp_add(limb_t *r, const limb_t *a, const limb_t *b, limb_t n, limb_t carry)
{
    for (limb_t i = 0; i < n; i++) {
        // Two carries can arise, from the addition and from the incoming carry, but not in the
        // same limb: after the first wrap the sum is at most 2^64 - 2. ORing them is therefore
        // enough. r may be the same array as a or b.
        limb_t s = a[i] + b[i];
        limb_t c1 = s < a[i];
        limb_t s2 = s + carry;
        carry = c1 | (s2 < s);
        r[i] = s2;
    }
    return carry;
}

static limb_t mp_sub(limb_t *r, const limb_t *a, const limb_t *b, limb_t n, limb_t borrow)
{
    for (limb_t i = 0; i < n; i++) {
        limb_t ai = a[i], bi = b[i];
        limb_t d = ai - bi;
        limb_t b1 = ai < bi;
        limb_t d2 = d - borrow;
        borrow = b1 | (d < borrow);
        r[i] = d2;
    }
    return borrow;
}

static limb_t mp_add_ui(limb_t *r, limb_t n, limb_t v)
{
    // The loop ends as soon as the carry is used up, so a small addition usually touches one limb.
    // What is returned is the carry out of the top.
    for (limb_t i = 0; i < n && v; i++) {
        limb_t s = r[i] + v;
        v = s < v;
        r[i] = s;
    }
    return v;
}

static limb_t mp_sub_ui(limb_t *r, limb_t n, limb_t v)
{
    for (limb_t i = 0; i < n && v; i++) {
        limb_t x = r[i];
        r[i] = x - v;
        v = x < v;
    }
    return v;
}

/* r[0..n) = a[0..n) * b + carry; returns the high limb. */
static limb_t mp_mul1(limb_t *r, const limb_t *a, limb_t n, limb_t b, limb_t carry)
{
    for (limb_t i = 0; i < n; i++) {
        // This cannot overflow the double limb: (2^64 - 1)^2 plus a limb stays below 2^128. The
        // addmul step adds two limbs to the product and then reaches at most exactly 2^128 - 1.
        dlimb_t t = (dlimb_t)a[i] * b + carry;
        r[i] = (limb_t)t;
        carry = (limb_t)(t >> 64);
    }
    return carry;
}

/* r[0..n) += a[0..n) * b; returns the carry limb. */
static limb_t mp_addmul1(limb_t *r, const limb_t *a, limb_t n, limb_t b)
{
    limb_t carry = 0;
    for (limb_t i = 0; i < n; i++) {
        dlimb_t t = (dlimb_t)a[i] * b + r[i] + carry;
        r[i] = (limb_t)t;
        carry = (limb_t)(t >> 64);
    }
    return carry;
}

/* r[0..n) -= a[0..n) * b; returns the borrow limb. */
static limb_t mp_submul1(limb_t *r, const limb_t *a, limb_t n, limb_t b)
{
    limb_t carry = 0;
    for (limb_t i = 0; i < n; i++) {
        dlimb_t t = (dlimb_t)a[i] * b + carry;
        limb_t lo = (limb_t)t;
        carry = (limb_t)(t >> 64);
        limb_t x = r[i];
        r[i] = x - lo;
        // The borrow of the subtraction joins the high half of the product. The sum fits one limb,
        // because the high half of a limb product plus a carry is at most 2^64 - 2 when the low
        // half is non-zero.
        carry += x < lo;
    }
    return carry;
}

static void mp_shr(limb_t *r, const limb_t *a, limb_t n, int shift, limb_t high)
{
    // A zero shift is a plain move, as the counter-shift by 64 would be undefined. The limbs are
    // written from the bottom up and read from above, so r may be a. The bits that enter at the
    // top come from high.
    if (shift == 0) {
        memmove(r, a, n * sizeof(limb_t));
        return;
    }
    for (limb_t i = 0; i < n; i++) {
        limb_t next = i + 1 < n ? a[i + 1] : high;
        r[i] = (a[i] >> shift) | (next << (64 - shift));
    }
}

void mp_multiply_schoolbook(limb_t *result, const limb_t *a, limb_t na, const limb_t *b, limb_t nb)
{
    // The first row sets na + 1 limbs and each later row adds to the limbs before it and sets one
    // more, so the result needs no clearing. It must have room for na + nb limbs and must not
    // overlap the inputs.
    result[na] = mp_mul1(result, a, na, b[0], 0);
    for (limb_t j = 1; j < nb; j++)
        result[j + na] = mp_addmul1(result + j, a, na, b[j]);
}

// One setting for the whole process, not per context: 1 keeps to the schoolbook method, 2 forces
// the transform, and other values let the size of the shorter operand decide.
static int ntt_mode;

void bf_set_ntt_mode(int mode) { ntt_mode = mode; }

static int ntt_wanted(limb_t na, limb_t nb)
{
    if (ntt_mode == 1)
        return 0;
    if (ntt_mode == 2)
        return 1;
    return (na < nb ? na : nb) >= BF_NTT_THRESHOLD;
}

int mp_multiply(bf_number_context *ctx, limb_t *result, const limb_t *a, limb_t na, const limb_t *b, limb_t nb)
{
    if (ntt_wanted(na, nb))
        return ntt_multiply_limbs(ctx, result, a, na, b, nb);
    // The longer operand goes into the inner loop, so fewer rows with less loop overhead are run.
    // This path cannot fail; a non-zero return comes from the transform running out of memory.
    if (na >= nb)
        mp_multiply_schoolbook(result, a, na, b, nb);
    else
        mp_multiply_schoolbook(result, b, nb, a, na);
    return 0;
}

/* ------------------------------------------------------------------------ */
/* Multiplication                                                           */

static int bf_product_step(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    int sign = a->sign ^ b->sign;
    if (a->length == 0 || b->length == 0) {
        if (bf_is_nan(a) || bf_is_nan(b)) {
            bf_make_nan(r);
            return 0;
        }
        // Zero times infinity is undefined and gives an invalid NaN. Below it, one infinite
        // operand gives infinity and what remains is a signed zero.
        if ((a->exponent == BF_EXP_INF && bf_is_zero(b)) || (b->exponent == BF_EXP_INF && bf_is_zero(a))) {
            bf_make_nan(r);
            return BF_STATUS_INVALID;
        }
        if (a->exponent == BF_EXP_INF || b->exponent == BF_EXP_INF)
            bf_make_infinity(r, sign);
        else
            bf_make_zero(r, sign);
        return 0;
    }
    const limb_t *ta = a->limbs, *tb = b->limbs;
    limb_t la = a->length, lb = b->length;
    // A faithful result may be off in its last place, so operand limbs beyond prec + 2 bits are
    // cut off before multiplying. For a precision of 64 that keeps two limbs of each. The other
    // modes need the full product to round correctly.
    if ((flags & BF_ROUND_MASK) == BF_ROUND_FAITHFUL) {
        limb_t keep = (prec + 65) / 64;
        if (la > keep) {
            ta += la - keep;
            la = keep;
        }
        if (lb > keep) {
            tb += lb - keep;
            lb = keep;
        }
    }
    slimb_t exponent = a->exponent + b->exponent;
    // Two fractions in [1/2, 1) multiply to one in [1/4, 1). The product fills la + lb limbs with
    // at most one leading zero bit, which the renormalising shifts out.
    if (bf_resize_limbs(r, la + lb))
        return bf_no_memory(r);
    if (mp_multiply(r->context, r->limbs, ta, la, tb, lb))
        return bf_no_memory(r);
    r->sign = sign;
    r->exponent = exponent;
    return bf_renormalise(r, prec, flags);
}

int bf_product(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    return bf_apply_with_alias_guard(r, a, b, prec, flags, bf_product_step);
}

int bf_multiply_uint64(bf_number *r, const bf_number *a, uint64_t v, limb_t prec, uint32_t flags)
{
    bf_number t;
    bf_number_init(r->context, &t);
    int status = bf_from_uint64(&t, v);
    if (status) {
        bf_number_release(&t);
        return bf_no_memory(r);
    }
    // The small factor is exact, so the product is rounded once. r and a may be the same number,
    // since bf_product has the alias guard.
    status |= bf_product(r, a, &t, prec, flags);
    bf_number_release(&t);
    return status;
}

int bf_multiply_int64(bf_number *r, const bf_number *a, int64_t v, limb_t prec, uint32_t flags)
{
    bf_number t;
    bf_number_init(r->context, &t);
    int status = bf_from_int64(&t, v);
    if (status) {
        bf_number_release(&t);
        return bf_no_memory(r);
    }
    status |= bf_product(r, a, &t, prec, flags);
    bf_number_release(&t);
    return status;
}

/* ------------------------------------------------------------------------ */
/* Division                                                                 */

/* Reciprocal of a normalised limb d: floor((B^2 - 1) / d) - B. */
static inline limb_t limb_reciprocal(limb_t d)
{
    // The two limbs ~d and all ones form B^2 - 1 - dB for B = 2^64. Dividing by d gives the
    // reciprocal already lessened by B, and with the top bit of d set that fits one limb. For d =
    // 2^63 it is 2^64 - 1.
    dlimb_t num = ((dlimb_t)(~d) << 64) | ~(limb_t)0;
    return (limb_t)(num / d);
}

/* (u1:u0) / d with u1 < d, d normalised, v its reciprocal. */
static inline limb_t udiv_preinv(limb_t *rem, limb_t u1, limb_t u0, limb_t d, limb_t v)
{
    // The quotient limb comes from one multiplication by the reciprocal instead of a 128-bit
    // division. The candidate can be one too large, seen as a remainder above the low half q0, or
    // rarely one too small. One correction each way settles it. The remainder is computed modulo
    // 2^64, which is enough for these tests.
    dlimb_t q = (dlimb_t)v * u1 + (((dlimb_t)u1 << 64) | u0);
    limb_t q1 = (limb_t)(q >> 64) + 1;
    limb_t q0 = (limb_t)q;
    limb_t r = u0 - q1 * d;
    if (r > q0) {
        q1--;
        r += d;
    }
    if (r >= d) {
        q1++;
        r -= d;
    }
    *rem = r;
    return q1;
}

static inline limb_t udiv_plain(limb_t *rem, limb_t u1, limb_t u0, limb_t d)
{
    // The direct form for short divisions, where working out a reciprocal first would cost more
    // than it saves. u1 must be below d, or the quotient would not fit a limb.
    dlimb_t n = ((dlimb_t)u1 << 64) | u0;
    *rem = (limb_t)(n % d);
    return (limb_t)(n / d);
}

/* Normalised n-limb b at most a[0..n]? (a has n + 1 limbs, top first compared) */
static int mp_cmp(const limb_t *a, const limb_t *b, limb_t n)
{
    // Compares n limbs of each from the most significant down, so the first difference decides.
    for (limb_t i = n; i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

static int mp_divnorm_large(bf_number_context *ctx, limb_t *q, limb_t *a, limb_t na, const limb_t *b, limb_t nb);

int mp_divide_normalised(bf_number_context *ctx, limb_t *q, limb_t *a, limb_t na, const limb_t *b, limb_t nb)
{
    // Divides the na limbs of a by b, whose top bit must be set. q gets na - nb + 1 limbs and the
    // remainder replaces the low nb limbs of a, so callers pass a copy of the dividend. A non-zero
    // return means memory ran out in the large-size method.
    limb_t nq = na - nb;
    if (nb == 1) {
        limb_t d = b[0], r = 0;
        // A single-limb divisor is handled from the top down, with the remainder carried into the
        // next limb. From three limbs on the reciprocal pays for its own division. Just a[0] is
        // set to the remainder; the higher limbs keep dividend digits.
        if (na >= 3) {
            limb_t v = limb_reciprocal(d);
            for (limb_t i = na; i-- > 0;)
                q[i] = udiv_preinv(&r, r, a[i], d, v);
        } else {
            for (limb_t i = na; i-- > 0;)
                q[i] = udiv_plain(&r, r, a[i], d);
        }
        a[0] = r;
        return 0;
    }
    if ((nb < nq ? nb : nq) >= BF_NEWTON_DIVISION_THRESHOLD)
        return mp_divnorm_large(ctx, q, a, na, b, nb);
    limb_t top = b[nb - 1];
    int use_inv = nq > 2;
    limb_t v = use_inv ? limb_reciprocal(top) : 0;
    // The top quotient limb is 0 or 1: with b's top bit set, the upper nb limbs of a are less than
    // twice b. Subtracting once here makes the window smaller than b, which the loop needs at each
    // step.
    if (mp_cmp(a + nq, b, nb) >= 0) {
        mp_sub(a + nq, a + nq, b, nb, 0);
        q[nq] = 1;
    } else {
        q[nq] = 0;
    }
    for (limb_t j = nq; j-- > 0;) {
        limb_t a1 = a[j + nb], a0 = a[j + nb - 1], qhat, r;
        // The guess divides the top two limbs of the window by the top limb of b. When the
        // window's top limb is not below the divisor the quotient would not fit a limb, and the
        // largest limb is taken. The guess is not below the true digit and exceeds it by at most
        // two.
        if (a1 >= top)
            qhat = ~(limb_t)0;
        else if (use_inv)
            qhat = udiv_preinv(&r, a1, a0, top, v);
        else
            qhat = udiv_plain(&r, a1, a0, top);
        limb_t borrow = mp_submul1(a + j, b, nb, qhat);
        // The borrow from the subtraction comes off the limb above the window. If that limb is too
        // small the guess was too high, and b is added back, with one taken off the digit each
        // time.
        limb_t t = a[j + nb];
        a[j + nb] = t - borrow;
        if (t < borrow) {
            /* Went negative: add b back until the window is non-negative again. */
            do {
                qhat--;
                limb_t c = mp_add(a + j, a + j, b, nb, 0);
                a[j + nb] += c;
            } while ((slimb_t)a[j + nb] < 0);
        }
        q[j] = qhat;
    }
    return 0;
}

int mp_reciprocal(bf_number_context *ctx, limb_t *r, const limb_t *a, limb_t n)
{
    // Gives n + 1 limbs X close to B^(2n) / A with A X below B^(2n). For one or two limbs this is
    // an exact long division. If it leaves no remainder, one is subtracted to keep the product
    // strictly below the power. It also makes A = B^n / 2 fit, whose plain quotient is 2 B^n.
    if (n <= 2) {
        limb_t num[5], qt[4];
        memset(num, 0, sizeof(num));
        num[2 * n] = 1;
        if (mp_divide_normalised(ctx, qt, num, 2 * n + 1, a, n))
            return -1;
        int zero = 1;
        for (limb_t i = 0; i < n; i++)
            if (num[i])
                zero = 0;
        if (zero)
            mp_sub_ui(qt, n + 1, 1);
        memcpy(r, qt, (n + 1) * sizeof(limb_t));
        return 0;
    }
    // The top m limbs, a little over half, are inverted first: n = 5 gives k = 2 and m = 3. The
    // result is written where it will stay, as the upper limbs of r, and one Newton step adds the
    // k lower limbs.
    limb_t k = (n - 1) / 2, m = n - k;
    limb_t *X = r + k;
    if (mp_reciprocal(ctx, X, a + k, m))
        return -1;
    limb_t tn = n + m + 1;
    limb_t un = (2 * m + 1) + (m + 1);
    limb_t *T = bf_alloc_limbs(ctx, tn + un);
    if (!T)
        return -1;
    limb_t *U = T + tn;
    if (mp_multiply(ctx, T, a, n, X, m + 1)) {
        bf_free(ctx, T);
        return -1;
    }
    // The product of the full A and the partial reciprocal must stay below B^(n+m). The partial
    // one was made for the top limbs of A alone, so it can be slightly too large, and it is
    // lowered until the top limb clears.
    while (T[n + m] != 0) {
        mp_sub_ui(X, m + 1, 1);
        limb_t borrow = mp_sub(T, T, a, n, 0);
        mp_sub_ui(T + n, m + 1, borrow);
    }
    // Negating T over its full length and dropping the top limb gives B^(n+m) - A X, the error of
    // the partial reciprocal. It is positive thanks to the loop above.
    for (limb_t i = 0; i < tn; i++)
        T[i] = ~T[i];
    mp_add_ui(T, tn, 1);
    T[n + m] += 1;
    // Newton's correction is X times the error. The k lowest limbs of the error cannot matter at
    // this precision and are left out of the product.
    if (mp_multiply(ctx, U, T + k, tn - k, X, m + 1)) {
        bf_free(ctx, T);
        return -1;
    }
    // The correction's upper limbs are added to the partial reciprocal and the next k limbs become
    // the new low part of r. A carry goes into the top limb of X.
    memcpy(r, U + 2 * m - k, k * sizeof(limb_t));
    mp_add(X, X, U + 2 * m, m, 0) ? (void)mp_add_ui(X + m, 1, 1) : (void)0;
    bf_free(ctx, T);
    return 0;
}

static int mp_divnorm_large(bf_number_context *ctx, limb_t *q, limb_t *a, limb_t na, const limb_t *b, limb_t nb)
{
    limb_t nq = na - nb;
    bf_check(nq >= 1);
    // m is the size of the reciprocal. For a quotient shorter than the divisor, just the leading
    // limbs of b influence it, with one limb to spare; otherwise b is extended with zeros below.
    limb_t m = nq < nb ? nq + 1 : nq;
    /* Scratch: divisor part (m + 1), reciprocal (m + 1), product (2m + 2),
       estimate times b (nq + 1 + nb). */
    limb_t total = (m + 1) + (m + 1) + (2 * m + 2) + (nq + 1 + nb);
    limb_t *buf = bf_alloc_limbs(ctx, total);
    if (!buf)
        return -1;
    limb_t *bt = buf, *X = bt + m + 1, *P = X + m + 1, *QB = P + 2 * m + 2;
    int recip_is_power = 0;
    if (m < nb) {
        /* The top m limbs of b plus one: an upper bound, so the estimate stays low. */
        memcpy(bt, b + nb - m, m * sizeof(limb_t));
        // A carry out means the leading limbs were all ones and the upper bound is B^m itself.
        // That no longer fits m limbs, but its reciprocal is simply B^m, so it is written down
        // without a call.
        if (mp_add_ui(bt, m, 1))
            recip_is_power = 1;
    } else {
        memset(bt, 0, (m - nb) * sizeof(limb_t));
        memcpy(bt + (m - nb), b, nb * sizeof(limb_t));
    }
    if (recip_is_power) {
        memset(X, 0, (m + 1) * sizeof(limb_t));
        X[m] = 1;
    } else if (mp_reciprocal(ctx, X, bt, m)) {
        bf_free(ctx, buf);
        return -1;
    }
    /* Estimate = top nq + 1 limbs of (top m + 1 limbs of a) x X. */
    if (mp_multiply(ctx, P, a + na - (m + 1), m + 1, X, m + 1)) {
        bf_free(ctx, buf);
        return -1;
    }
    // The product of the leading limbs of a with the reciprocal has 2m + 2 limbs, and its top part
    // is the quotient estimate. It can be off by a few units, which the loops at the end repair.
    memcpy(q, P + (2 * m + 2) - (nq + 1), (nq + 1) * sizeof(limb_t));
    /* Remainder: a - q x b over nb + 1 limbs (the true remainder is small). */
    if (mp_multiply(ctx, QB, q, nq + 1, b, nb)) {
        bf_free(ctx, buf);
        return -1;
    }
    // The subtraction runs over nb + 1 limbs and ignores the rest. The true remainder with a close
    // estimate fits there, so the higher limbs would cancel anyway.
    limb_t borrow = mp_sub(a, a, QB, nb + 1 <= na ? nb + 1 : na, 0);
    (void)borrow;
    limb_t rn = nb + 1;
    /* An estimate above the quotient would leave a negative window: step down. */
    while ((slimb_t)a[rn - 1] < 0) {
        mp_sub_ui(q, nq + 1, 1);
        limb_t c = mp_add(a, a, b, nb, 0);
        a[nb] += c;
    }
    // While the remainder is still b or more, the estimate was low: take b off and raise q. When
    // this loop ends 0 <= remainder < b, the same guarantee the schoolbook method gives.
    while (a[nb] != 0 || mp_cmp(a, b, nb) >= 0) {
        limb_t bw = mp_sub(a, a, b, nb, 0);
        a[nb] -= bw;
        mp_add_ui(q, nq + 1, 1);
    }
    for (limb_t i = nb; i < na; i++)
        a[i] = 0;
    bf_free(ctx, buf);
    return 0;
}

int bf_quotient(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    bf_check(r != a && r != b);
    // A quotient of finite numbers often has no finite binary expansion, so an exact precision is
    // refused. r must also differ from both operands; bf_div adds the alias guard for callers that
    // need it.
    bf_check(prec != BF_PREC_INF);
    int sign = a->sign ^ b->sign;
    if (a->length == 0 || b->length == 0) {
        if (bf_is_nan(a) || bf_is_nan(b)) {
            bf_make_nan(r);
            return 0;
        }
        // Infinity over infinity and zero over zero are undefined. After them, an infinite
        // dividend gives infinity, an infinite divisor or zero dividend gives zero, and what is
        // left is a finite non-zero number over zero.
        if ((a->exponent == BF_EXP_INF && b->exponent == BF_EXP_INF) || (bf_is_zero(a) && bf_is_zero(b))) {
            bf_make_nan(r);
            return BF_STATUS_INVALID;
        }
        if (a->exponent == BF_EXP_INF) {
            bf_make_infinity(r, sign);
            return 0;
        }
        if (b->exponent == BF_EXP_INF || bf_is_zero(a)) {
            bf_make_zero(r, sign);
            return 0;
        }
        bf_make_infinity(r, sign);
        return BF_STATUS_DIV_BY_ZERO;
    }
    limb_t nb = b->length;
    // The dividend is padded with zeros below until it is n limbs longer than the divisor, so the
    // quotient has at least 64n bits. n covers prec + 2 bits, enough for the rounding bit and a
    // sticky bit below it.
    limb_t n = bf_max((slimb_t)a->length, (slimb_t)((prec + 65) / 64));
    limb_t na = n + nb;
    limb_t *scratch = bf_alloc_limbs(r->context, na + 1);
    if (!scratch)
        return bf_no_memory(r);
    memset(scratch, 0, (na - a->length) * sizeof(limb_t));
    memcpy(scratch + na - a->length, a->limbs, a->length * sizeof(limb_t));
    scratch[na] = 0;
    if (bf_resize_limbs(r, n + 1) || mp_divide_normalised(r->context, r->limbs, scratch, na, b->limbs, nb)) {
        bf_free(r->context, scratch);
        return bf_no_memory(r);
    }
    // A non-zero remainder means further quotient digits exist. Setting the lowest bit is all the
    // rounding needs to know about them. The scan stops at the first non-zero limb.
    for (limb_t i = 0; i < nb; i++) {
        if (scratch[i]) {
            r->limbs[0] |= 1;
            break;
        }
    }
    bf_free(r->context, scratch);
    // The quotient of the two fractions has one limb above the point, the last of its n + 1 limbs,
    // hence the added 64.
    r->exponent = a->exponent - b->exponent + 64;
    r->sign = sign;
    return bf_renormalise(r, prec, flags);
}

static int bf_quotient_step(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    return bf_quotient(r, a, b, prec, flags);
}

/* a / b through the alias guard (internal convenience). */
static int bf_div(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags)
{
    return bf_apply_with_alias_guard(r, a, b, prec, flags, bf_quotient_step);
}

int bf_divrem(bf_number *q, bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags,
              int mode)
{
    // Finds q = a / b rounded to an integer by mode, and r = a - q b rounded to prec. Both results
    // are written before the operands are last read, so none of the four may coincide except a
    // with b.
    bf_check(q != a && q != b);
    bf_check(r != a && r != b);
    bf_check(q != r);
    if (a->length == 0 || b->length == 0) {
        bf_make_zero(q, 0);
        if (bf_is_nan(a) || bf_is_nan(b)) {
            bf_make_nan(r);
            return 0;
        }
        // An infinite dividend or a zero divisor has no remainder. A finite value over infinity,
        // or zero over a non-zero divisor, has quotient 0 and is its own remainder, so a is copied
        // and rounded.
        if (a->exponent == BF_EXP_INF || bf_is_zero(b)) {
            bf_make_nan(r);
            return BF_STATUS_INVALID;
        }
        int status = bf_copy_value(r, a);
        if (status)
            return status;
        return bf_round(r, prec, flags);
    }
    int q_sign = a->sign ^ b->sign;
    int is_ceil;
    // The work is done on magnitudes. is_ceil says whether a non-zero remainder raises the
    // quotient's magnitude by one. For -7 / 2 in Euclidean mode the magnitudes give 3 remainder 1,
    // a is negative, so the quotient becomes -4 and the remainder 1.
    switch (mode) {
    case BF_ROUND_DOWN:
        is_ceil = q_sign;
        break;
    case BF_ROUND_UP:
        is_ceil = q_sign ^ 1;
        break;
    case BF_ROUND_AWAY:
        is_ceil = 1;
        break;
    case BF_DIVREM_EUCLIDEAN:
        is_ceil = a->sign;
        break;
    default:
        is_ceil = 0;
    }
    // These are shallow copies that share the operands' limbs and differ in sign. They must not be
    // released or changed in their limbs.
    bf_number a1 = *a, b1 = *b;
    a1.sign = 0;
    b1.sign = 0;
    int status = 0;
    if (bf_compare_magnitudes(&a1, &b1) < 0) {
        bf_make_zero(q, 0);
        status = bf_copy_value(r, &a1);
    } else {
        // With d the exponent difference, the quotient is below 2^(d+1), so d + 1 bits hold its
        // whole integer part. Truncating at that precision and then to an integer loses nothing
        // but the fraction.
        slimb_t qprec = bf_max(a1.exponent - b1.exponent + 1, 2);
        status = bf_quotient(q, &a1, &b1, (limb_t)qprec, BF_ROUND_TOWARD_ZERO);
        status |= bf_round_to_integer(q, BF_ROUND_TOWARD_ZERO);
        if (!(status & BF_STATUS_NO_MEMORY)) {
            bf_number t;
            bf_number_init(r->context, &t);
            // The product and the difference are exact, so r is the true remainder of the
            // magnitudes and not an approximation.
            status |= bf_product(&t, q, &b1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
            status |= bf_difference(r, &a1, &t, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
            bf_number_release(&t);
        }
    }
    if ((status & BF_STATUS_NO_MEMORY) || bf_is_nan(q) || bf_is_nan(r)) {
        bf_make_nan(q);
        bf_make_nan(r);
        return BF_STATUS_NO_MEMORY;
    }
    // An exact division needs no adjustment, whatever the mode. The zero remainder still takes the
    // sign of a.
    if (bf_is_zero(r)) {
        r->sign = a->sign;
        q->sign = q_sign;
        return 0;
    }
    int adjust;
    if (mode == BF_ROUND_NEAREST_EVEN || mode == BF_ROUND_NEAREST_AWAY) {
        /* Compare r with b1 / 2 as 2r with b1. */
        bf_number r2 = *r;
        // Raising the exponent of a shallow copy doubles the remainder without touching the limbs.
        // On a tie the even mode looks at the units bit of q and adjusts when it is odd.
        r2.exponent++;
        int c = bf_compare_magnitudes(&r2, &b1);
        if (c < 0)
            adjust = 0;
        else if (c > 0)
            adjust = 1;
        else if (mode == BF_ROUND_NEAREST_AWAY)
            adjust = 1;
        else
            adjust = !bf_is_zero(q) && q->exponent >= 1 &&
                     get_bit(q->limbs, q->length, (slimb_t)q->length * 64 - q->exponent);
    } else {
        adjust = is_ceil;
    }
    status = 0;
    // Raising the quotient by one takes one b off the remainder, which makes it negative here. The
    // sign of a is applied to it afterwards, so the final sign can be opposite to a's.
    if (adjust) {
        status |= bf_add_int64(q, q, 1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        status |= bf_difference(r, r, &b1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        if (status & BF_STATUS_NO_MEMORY) {
            bf_make_nan(q);
            bf_make_nan(r);
            return BF_STATUS_NO_MEMORY;
        }
    }
    r->sign ^= a->sign;
    q->sign = q_sign;
    // The status is that of rounding the remainder. That the division left a remainder is not
    // reported.
    return bf_round(r, prec, flags);
}

int bf_remainder(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags, int mode)
{
    bf_number q;
    bf_number_init(r->context, &q);
    int status = bf_divrem(&q, r, a, b, prec, flags, mode);
    bf_number_release(&q);
    return status;
}

/* ------------------------------------------------------------------------ */
/* Number-theoretic-transform multiplication                                */

#define NTT_MOD_LOG2_MIN 61
// Moduli below 2^62 leave room for values up to four times the modulus in a limb, which lets the
// transforms postpone their reductions.
#define NTT_MOD_LOG2_MAX 62
#define NTT_MODULI 5
#define NTT_ROOT_LOG2 51
// Transforms of up to 2^19 elements run from twiddle tables. Larger ones are split into rows and
// columns, and the columns are moved in strips of NTT_STRIP at a time.
#define NTT_TWIDDLE_MAX 19
#define NTT_STRIP 16

/* Five primes c x 2^51 + 1 between 2^61 and 2^62. */
static const limb_t ntt_mods[NTT_MODULI] = {0x28d8000000000001ull, 0x2a88000000000001ull, 0x2ed8000000000001ull,
                                            0x3508000000000001ull, 0x3aa8000000000001ull};
/* Primitive 2^51-th roots of unity: forward, then their inverses. */
static const limb_t ntt_roots[2][NTT_MODULI] = {
    {0x1b8ea61034a2bea7ull, 0x21a9762de58206fbull, 0x02ca782f0756a8eaull, 0x278384537a3e50a1ull,
     0x106e13fee74ce0abull},
    {0x233513af133e13b8ull, 0x1d13140d1c6f75f1ull, 0x12cde57f97e3eedaull, 0x0d6149e23cbe654full,
     0x36cd204f522a1379ull}};
/* floor(log2) of the product of the k largest moduli, k = 1..5. */
static const int ntt_usable_bits[NTT_MODULI + 1] = {0, 61, 123, 185, 246, 307};

// Kept in the context and shared by its multiplications. The roots and inverses are filled in at
// creation, while each twiddle table waits for the first transform of its size, direction and
// modulus.
struct ntt_tables {
    bf_number_context *context;
    limb_t reduce_factor[NTT_MODULI];
    /* root[m][dir][k]: a primitive 2^k-th root of unity and its multiplication factor. */
    limb_t root[NTT_MODULI][2][NTT_ROOT_LOG2 + 1];
    limb_t root_factor[NTT_MODULI][2][NTT_ROOT_LOG2 + 1];
    /* twiddle[m][dir][k]: 2^(k-1) pairs (w_k^i, factor), built on first use. */
    limb_t *twiddle[NTT_MODULI][2][NTT_TWIDDLE_MAX + 1];
    /* crt[i][k]: inverse of m_i modulo m_k (i < k) and its factor. */
    limb_t crt[NTT_MODULI][NTT_MODULI];
    limb_t crt_factor[NTT_MODULI][NTT_MODULI];
};

/* x mod m for x < 2^125, f = floor(2^125 / m). */
static inline limb_t ntt_reduce(dlimb_t x, limb_t m, limb_t f)
{
    // The quotient is estimated from the top bits of x and falls short of or equals the true one
    // by a small amount. Subtracting 2m more than the estimate and adding m back at most twice
    // brings the result into [0, m). The low 64 bits are enough, as the values involved are small.
    limb_t q = (limb_t)(((dlimb_t)(limb_t)(x >> 61) * f) >> 64);
    slimb_t r = (slimb_t)((limb_t)x - q * m - 2 * m);
    if (r < 0)
        r += (slimb_t)m;
    if (r < 0)
        r += (slimb_t)m;
    return (limb_t)r;
}

static inline limb_t ntt_mul(limb_t a, limb_t b, limb_t m, limb_t f) { return ntt_reduce((dlimb_t)a * b, m, f); }

/* a x b mod m in [0, 2m) for any 64-bit a, b < m, bf = floor(b x 2^64 / m). */
static inline limb_t ntt_mul_lazy(limb_t a, limb_t b, limb_t bf, limb_t m)
{
    // The factor prepared for b turns the division into one high multiplication. The result may be
    // one m too large. It stays below 2^63, so computing it modulo 2^64 gives the true value.
    limb_t q = (limb_t)(((dlimb_t)a * bf) >> 64);
    return a * b - q * m;
}

static inline limb_t ntt_factor(limb_t b, limb_t m) { return (limb_t)(((dlimb_t)b << 64) / m); }

static limb_t ntt_pow(limb_t a, limb_t e, limb_t m, limb_t f)
{
    // Square and multiply from the lowest bit of e. The moduli are prime, so the exponent m - 2
    // gives an inverse, which is how the table of inverses is filled.
    limb_t r = 1;
    while (e) {
        if (e & 1)
            r = ntt_mul(r, a, m, f);
        a = ntt_mul(a, a, m, f);
        e >>= 1;
    }
    return r;
}

static void init_mul_mod_fast(limb_t *factor, limb_t m)
{
    // The lower bound makes floor(2^125 / m) fit one limb, and the upper bound gives the lazy sums
    // their headroom. Both are conditions of ntt_reduce.
    bf_check(m >= ((limb_t)1 << NTT_MOD_LOG2_MIN));
    bf_check(m < ((limb_t)1 << NTT_MOD_LOG2_MAX));
    *factor = (limb_t)(((dlimb_t)1 << 125) / m);
}

static struct ntt_tables *ntt_get_tables(bf_number_context *ctx)
{
    if (ctx->ntt)
        return ctx->ntt;
    struct ntt_tables *t = (struct ntt_tables *)bf_malloc(ctx, sizeof(struct ntt_tables));
    if (!t)
        return NULL;
    memset(t, 0, sizeof(*t));
    t->context = ctx;
    for (int j = 0; j < NTT_MODULI; j++) {
        limb_t m = ntt_mods[j];
        init_mul_mod_fast(&t->reduce_factor[j], m);
        limb_t f = t->reduce_factor[j];
        for (int dir = 0; dir < 2; dir++) {
            limb_t w = ntt_roots[dir][j];
            // The stored roots have order 2^51. Squaring halves the order, so going down from
            // there fills in a root for each smaller size, ending with 1 at k = 0.
            for (int k = NTT_ROOT_LOG2; k >= 0; k--) {
                t->root[j][dir][k] = w;
                t->root_factor[j][dir][k] = ntt_factor(w, m);
                w = ntt_mul(w, w, m, f);
            }
        }
        for (int i = 0; i < j; i++) {
            // The inverse of an earlier modulus modulo a later one, by Fermat's theorem.
            // ntt_store_limbs needs these to put the residues together.
            limb_t inv = ntt_pow(ntt_mods[i] % m, m - 2, m, f);
            t->crt[i][j] = inv;
            t->crt_factor[i][j] = ntt_factor(inv, m);
        }
    }
    ctx->ntt = t;
    return t;
}

static void ntt_tables_release(bf_number_context *ctx)
{
    struct ntt_tables *t = ctx->ntt;
    if (!t)
        return;
    // Tables that were not built are null, and bf_free passes over those. The pointer in the
    // context is cleared, so a later multiplication builds fresh tables.
    for (int j = 0; j < NTT_MODULI; j++)
        for (int dir = 0; dir < 2; dir++)
            for (int k = 0; k <= NTT_TWIDDLE_MAX; k++)
                bf_free(ctx, t->twiddle[j][dir][k]);
    bf_free(ctx, t);
    ctx->ntt = NULL;
}

static const limb_t *ntt_twiddle_table(struct ntt_tables *t, int k, int inverse, int mod)
{
    // A null result means either a size beyond the tables or no memory, and the transforms report
    // both as failure. The convolution splits large sizes beforehand, so the first case does not
    // come up there.
    if (k > NTT_TWIDDLE_MAX)
        return NULL;
    limb_t *tab = t->twiddle[mod][inverse][k];
    if (tab)
        return tab;
    limb_t half = k ? (limb_t)1 << (k - 1) : 1;
    tab = bf_alloc_limbs(t->context, 2 * half);
    if (!tab)
        return NULL;
    limb_t m = ntt_mods[mod], f = t->reduce_factor[mod];
    limb_t w = t->root[mod][inverse][k], c = 1;
    // Each power is followed by its prepared factor, so a butterfly finds both side by side. Half
    // the transform size is enough, since the second half of the powers are the negatives of the
    // first.
    for (limb_t i = 0; i < half; i++) {
        tab[2 * i] = c;
        tab[2 * i + 1] = ntt_factor(c, m);
        c = ntt_mul(c, w, m, f);
    }
    t->twiddle[mod][inverse][k] = tab;
    return tab;
}

/* Forward transform of size 2^k in place: decimation in frequency, natural
   order in, bit-reversed order out; values stay in [0, 2m). */
static int ntt_forward(struct ntt_tables *t, limb_t *a, int k, int mod)
{
    limb_t m = ntt_mods[mod], m2 = 2 * m, n = (limb_t)1 << k;
    // Each level halves the block length. The results come out in bit-reversed order and are not
    // sorted, because the pointwise product just needs both operands in the same order and the
    // inverse transform starts from it.
    for (int lev = k; lev >= 2; lev--) {
        limb_t len = (limb_t)1 << lev, half = len >> 1;
        const limb_t *tw = ntt_twiddle_table(t, lev, 0, mod);
        if (!tw)
            return -1;
        for (limb_t s = 0; s < n; s += len) {
            limb_t *p = a + s, *q = a + s + half;
            for (limb_t j = 0; j < half; j++) {
                limb_t u = p[j], v = q[j];
                limb_t x = u + v;
                if (x >= m2)
                    x -= m2;
                p[j] = x;
                // u and v are below 2m, so u - v + 2m is positive and below 4m, which fits a limb.
                // The lazy product takes any 64-bit value and brings it back below 2m.
                q[j] = ntt_mul_lazy(u - v + m2, tw[2 * j], tw[2 * j + 1], m);
            }
        }
    }
    /* The last level's twiddle is 1. */
    if (k >= 1) {
        for (limb_t s = 0; s < n; s += 2) {
            limb_t u = a[s], v = a[s + 1];
            limb_t x = u + v, y = u - v + m2;
            a[s] = x >= m2 ? x - m2 : x;
            a[s + 1] = y >= m2 ? y - m2 : y;
        }
    }
    return 0;
}

/* Inverse transform of size 2^k in place (without the 1/n scaling):
   decimation in time, bit-reversed order in, natural order out. */
static int ntt_inverse(struct ntt_tables *t, limb_t *a, int k, int mod)
{
    limb_t m = ntt_mods[mod], m2 = 2 * m, n = (limb_t)1 << k;
    // Runs the levels of the forward transform in the opposite order with the inverse roots,
    // beginning with the pairs whose twiddle is 1. The output is n times the wanted value;
    // ntt_convolution puts the compensating factor in beforehand.
    if (k >= 1) {
        for (limb_t s = 0; s < n; s += 2) {
            limb_t u = a[s], v = a[s + 1];
            limb_t x = u + v, y = u - v + m2;
            a[s] = x >= m2 ? x - m2 : x;
            a[s + 1] = y >= m2 ? y - m2 : y;
        }
    }
    for (int lev = 2; lev <= k; lev++) {
        limb_t len = (limb_t)1 << lev, half = len >> 1;
        const limb_t *tw = ntt_twiddle_table(t, lev, 1, mod);
        if (!tw)
            return -1;
        for (limb_t s = 0; s < n; s += len) {
            limb_t *p = a + s, *q = a + s + half;
            for (limb_t j = 0; j < half; j++) {
                limb_t u = p[j], v = ntt_mul_lazy(q[j], tw[2 * j], tw[2 * j + 1], m);
                limb_t x = u + v;
                if (x >= m2)
                    x -= m2;
                limb_t y = u - v + m2;
                if (y >= m2)
                    y -= m2;
                p[j] = x;
                q[j] = y;
            }
        }
    }
    return 0;
}

/* Multiplies element r of a column by c^bitrev(r), the twist between the
   column and row transforms of a split transform (c = w^column). */
static void ntt_twist_column(limb_t *col, limb_t *powers, int k1, limb_t c, limb_t m, limb_t f)
{
    limb_t P = (limb_t)1 << k1;
    limb_t squares[NTT_ROOT_LOG2 + 1];
    squares[0] = c;
    for (int s = 1; s < k1; s++)
        squares[s] = ntt_mul(squares[s - 1], squares[s - 1], m, f);
    // The powers are built by doubling, directly in bit-reversed order. For k1 = 2 the list is 1,
    // c^2, c, c^3, the exponents 0, 2, 1, 3. That is the order in which the column transform
    // leaves its rows.
    powers[0] = 1;
    for (int s = 0; s < k1; s++) {
        limb_t cs = squares[k1 - 1 - s], h = (limb_t)1 << s;
        for (limb_t r = 0; r < h; r++)
            powers[r + h] = ntt_mul(powers[r], cs, m, f);
    }
    for (limb_t r = 0; r < P; r++) {
        limb_t v = col[r];
        // Column values may be up to 2m after a transform. One subtraction brings them below m,
        // which keeps the product within the range ntt_reduce accepts.
        if (v >= m)
            v -= m;
        col[r] = ntt_mul(v, powers[r], m, f);
    }
}

/* The column half of a split transform of size 2^(k1 + k2): P = 2^k1 rows of
   Q = 2^k2 elements; each column is transformed and twisted (forward) or
   untwisted and transformed back (inverse), in strips of columns. */
static int ntt_fft_partial(struct ntt_tables *t, limb_t *buf, int k1, int k2, int inverse, int mod)
{
    limb_t P = (limb_t)1 << k1, Q = (limb_t)1 << k2;
    bf_check((Q % NTT_STRIP) == 0);
    limb_t m = ntt_mods[mod], f = t->reduce_factor[mod];
    // Room for sixteen columns plus one more for the twist powers. Copying a strip makes each
    // column contiguous, so the transform does not jump a whole row per element through memory.
    limb_t *tmp = bf_alloc_limbs(t->context, (NTT_STRIP + 1) * P);
    if (!tmp)
        return -1;
    limb_t *powers = tmp + NTT_STRIP * P;
    int L = k1 + k2;
    limb_t w = t->root[mod][inverse][L];
    limb_t c = 1;
    int status = 0;
    for (limb_t j0 = 0; j0 < Q && !status; j0 += NTT_STRIP) {
        for (limb_t i = 0; i < P; i++)
            for (limb_t s = 0; s < NTT_STRIP; s++)
                tmp[s * P + i] = buf[i * Q + j0 + s];
        // c is w to the power of the column number and is multiplied by w after each column.
        // Columns must therefore be visited in order and without gaps. The number of columns must
        // be a multiple of the strip width for the same loop to cover them.
        for (limb_t s = 0; s < NTT_STRIP; s++) {
            limb_t *col = tmp + s * P;
            if (!inverse) {
                if (ntt_forward(t, col, k1, mod)) {
                    status = -1;
                    break;
                }
                ntt_twist_column(col, powers, k1, c, m, f);
            } else {
                ntt_twist_column(col, powers, k1, c, m, f);
                if (ntt_inverse(t, col, k1, mod)) {
                    status = -1;
                    break;
                }
            }
            c = ntt_mul(c, w, m, f);
        }
        for (limb_t i = 0; i < P; i++)
            for (limb_t s = 0; s < NTT_STRIP; s++)
                buf[i * Q + j0 + s] = tmp[s * P + i];
    }
    bf_free(t->context, tmp);
    return status;
}

/* buf1 becomes the cyclic convolution of buf1 and buf2 (buf2 may be buf1). */
static int ntt_convolution(struct ntt_tables *t, limb_t *buf1, limb_t *buf2, int L, int L_total, int mod)
{
    limb_t m = ntt_mods[mod], f = t->reduce_factor[mod];
    limb_t n = (limb_t)1 << L;
    if (L <= NTT_TWIDDLE_MAX) {
        if (ntt_forward(t, buf1, L, mod))
            return -1;
        if (buf2 != buf1 && ntt_forward(t, buf2, L, mod))
            return -1;
        /* 2^-L_total: the inverse transform's scaling, applied once. */
        limb_t scale = ntt_pow((m + 1) / 2, (limb_t)L_total, m, f);
        // (m + 1) / 2 is the inverse of 2, so its power undoes the factor the inverse transforms
        // add. L_total is the size of the whole transform, even when this call handles one row of
        // a split one. The rows thus also carry the scaling for the columns.
        limb_t scale_factor = ntt_factor(scale, m);
        for (limb_t i = 0; i < n; i++) {
            limb_t x = buf1[i], y = buf2[i];
            if (x >= m)
                x -= m;
            if (y >= m)
                y -= m;
            /* left in [0, 2m): the inverse transform takes lazy values */
            buf1[i] = ntt_mul_lazy(ntt_mul(x, y, m, f), scale, scale_factor, m);
        }
        return ntt_inverse(t, buf1, L, mod);
    }
    // About half of the size goes to the columns, limited by the twiddle tables. A size of 2^20
    // becomes 2^10 rows of 2^10 elements. Rows that are still too long are split again by the
    // recursive call.
    int k1 = L / 2 < NTT_TWIDDLE_MAX ? L / 2 : NTT_TWIDDLE_MAX;
    int k2 = L - k1;
    limb_t P = (limb_t)1 << k1, Q = (limb_t)1 << k2;
    if (ntt_fft_partial(t, buf1, k1, k2, 0, mod))
        return -1;
    if (buf2 != buf1 && ntt_fft_partial(t, buf2, k1, k2, 0, mod))
        return -1;
    // After the column step each row is an independent convolution, so it is done completely,
    // forward, product and inverse, before the next one. When both buffers are the same, the row
    // must be passed as the same pointer or it would be transformed twice.
    for (limb_t i = 0; i < P; i++) {
        limb_t *r2 = buf2 == buf1 ? buf1 + i * Q : buf2 + i * Q;
        if (ntt_convolution(t, buf1 + i * Q, r2, k2, L_total, mod))
            return -1;
    }
    return ntt_fft_partial(t, buf1, k1, k2, 1, mod);
}

void ntt_size_for_length(limb_t n, int *log2_size, int *digit_bits, int *moduli)
{
    int best_k = 0, best_d = 0, best_L = 0;
    limb_t best_cost = 0;
    // For each count of moduli the largest digit width d is sought for which a coefficient, a sum
    // of up to 2^L products of two d-bit digits, stays below the product of the moduli: L + 2d <=
    // U. For 100 limbs, three moduli give d = 89, L = 7 and cost 3072; four give d = 120, L = 6
    // and 1792; five give 150, 6 and 2240. Four win.
    for (int k = 3; k <= 5; k++) {
        int U = ntt_usable_bits[k];
        int d0 = (U - 4) / 2;
        // Digits above 188 bits could not be reduced in two steps by ntt_load_limbs: the part
        // above the low 63 bits must stay within 125 bits.
        if (d0 > 188)
            d0 = 188;
        for (int d = d0; d >= 1; d--) {
            limb_t N = (limb_t)ceil_div((slimb_t)(n * 64), d);
            int L = ceil_log2(N);
            if (L > NTT_ROOT_LOG2)
                break;
            if (L + 2 * d <= U) {
                limb_t cost = (limb_t)k * (limb_t)(L + 1) << L;
                if (best_k == 0 || cost < best_cost) {
                    best_cost = cost;
                    best_k = k;
                    best_d = d;
                    best_L = L;
                }
                break;
            }
        }
    }
    if (best_k == 0) {
        fprintf(stderr, "bigfloat: product too large for the transform\n");
        abort();
    }
    // Digits of up to 125 bits need a single reduction when loaded. If that width still covers the
    // product at the chosen size, it is preferred over a wider one.
    if (best_d > 125 && ((limb_t)125 << best_L) >= 64 * n)
        best_d = 125;
    *log2_size = best_L;
    *digit_bits = best_d;
    *moduli = best_k;
}

/* Splits limbs into d-bit digits and stores each digit's residue modulo the
   moduli first..first+count-1, one block of N per modulus. */
static void ntt_load_limbs(struct ntt_tables *t, limb_t *buf, limb_t N, const limb_t *tab, limb_t len, int d,
                           int first, int count)
{
    // Clearing first makes the coefficients past the end of the input zero. The cyclic convolution
    // needs that padding to act as an ordinary product.
    memset(buf, 0, (size_t)count * N * sizeof(limb_t));
    limb_t ncoef = (limb_t)ceil_div((slimb_t)(64 * len), d);
    if (ncoef > N)
        ncoef = N;
    for (limb_t i = 0; i < ncoef; i++) {
        slimb_t pos = (slimb_t)i * d;
        limb_t w0 = get_bits(tab, len, pos);
        for (int c = 0; c < count; c++) {
            int mod = first + c;
            limb_t m = ntt_mods[mod], f = t->reduce_factor[mod];
            limb_t res;
            // ntt_reduce takes values below 2^125, so the width of a digit decides how it is
            // reduced. Wider digits are done in two parts: the bits above the lowest 63 are
            // reduced first, then that residue, shifted by 63 and joined with the low bits, is
            // again within range.
            if (d <= 64) {
                limb_t v = d == 64 ? w0 : w0 & (((limb_t)1 << d) - 1);
                res = ntt_reduce(v, m, f);
            } else if (d <= 125) {
                limb_t w1 = get_bits(tab, len, pos + 64) & (((limb_t)1 << (d - 64)) - 1);
                res = ntt_reduce(((dlimb_t)w1 << 64) | w0, m, f);
            } else {
                limb_t w1 = get_bits(tab, len, pos + 64);
                limb_t w2 = get_bits(tab, len, pos + 128) & (((limb_t)1 << (d - 128)) - 1);
                dlimb_t high = ((dlimb_t)w2 << 65) | ((dlimb_t)w1 << 1) | (w0 >> 63);
                limb_t low = w0 & (((limb_t)1 << 63) - 1);
                res = ntt_reduce(((dlimb_t)ntt_reduce(high, m, f) << 63) + low, m, f);
            }
            buf[(limb_t)c * N + i] = res;
        }
    }
}

/* ORs the low nbits of v (multi-limb) into tab at bit pos. */
static void put_bits(limb_t *tab, limb_t len, slimb_t pos, const limb_t *v, int nbits)
{
    // The bits are ORed in, so the target must be zero there. The caller clears the result and
    // places its digits side by side without overlap. Bits beyond the end of the array are
    // dropped.
    for (int w = 0; w * 64 < nbits; w++) {
        limb_t chunk = v[w];
        int left = nbits - w * 64;
        if (left < 64)
            chunk &= ((limb_t)1 << left) - 1;
        slimb_t p = pos + (slimb_t)w * 64;
        limb_t i = (limb_t)(p >> 6);
        int sh = (int)(p & 63);
        if (i < len)
            tab[i] |= chunk << sh;
        if (sh && i + 1 < len)
            tab[i + 1] |= chunk >> (64 - sh);
    }
}

#define NTT_ACC_LIMBS 7

static void ntt_store_limbs(struct ntt_tables *t, limb_t *result, limb_t r_len, const limb_t *buf, limb_t N, int d,
                            int k)
{
    memset(result, 0, r_len * sizeof(limb_t));
    // The last k moduli of the table are used. They are the largest ones, as ntt_usable_bits
    // assumes, and the loading uses the same choice.
    int first = NTT_MODULI - k;
    limb_t ncoef = (limb_t)ceil_div((slimb_t)(64 * r_len), d);
    if (ncoef > N)
        ncoef = N;
    limb_t carry[NTT_ACC_LIMBS], acc[NTT_ACC_LIMBS];
    memset(carry, 0, sizeof(carry));
    for (limb_t i = 0; i < ncoef; i++) {
        limb_t y[NTT_MODULI] = {0, 0, 0, 0, 0};
        for (int c = 0; c < k; c++) {
            limb_t m = ntt_mods[first + c];
            limb_t v = buf[(limb_t)c * N + i];
            if (v >= m)
                v -= m;
            y[c] = v;
        }
        /* Mixed-radix digits: x = y0 + m0 (y1 + m1 (y2 + ...)). */
        for (int j = 0; j < k - 1; j++) {
            for (int c = j + 1; c < k; c++) {
                int mj = first + j, mc = first + c;
                limb_t m = ntt_mods[mc];
                // This recovers the coefficient's mixed-radix digits one after another. The moduli
                // are in rising order, so y[j], below a smaller modulus, is also below m, and
                // adding m keeps the difference positive.
                limb_t v = ntt_mul_lazy(y[c] - y[j] + m, t->crt[mj][mc], t->crt_factor[mj][mc], m);
                y[c] = v >= m ? v - m : v;
            }
        }
        memset(acc, 0, sizeof(acc));
        acc[0] = y[k - 1];
        int used = 1;
        // Horner's rule turns the mixed-radix digits into one integer, from the highest digit
        // down. used grows when a product spills into a new limb, so the multiplication skips
        // limbs that are still zero.
        for (int c = k - 2; c >= 0; c--) {
            limb_t hi = mp_mul1(acc, acc, (limb_t)used, ntt_mods[first + c], y[c]);
            if (hi)
                acc[used++] = hi;
        }
        // A coefficient is much wider than d bits. Its low d bits, together with what came over
        // from the coefficients below, form this digit of the result, and the rest is carried to
        // the next one.
        mp_add(acc, acc, carry, NTT_ACC_LIMBS, 0);
        put_bits(result, r_len, (slimb_t)i * d, acc, d);
        /* carry = acc >> d */
        int ws = d / 64, bs = d % 64;
        for (int w = 0; w < NTT_ACC_LIMBS; w++) {
            limb_t lo = w + ws < NTT_ACC_LIMBS ? acc[w + ws] : 0;
            limb_t hi = w + ws + 1 < NTT_ACC_LIMBS ? acc[w + ws + 1] : 0;
            carry[w] = bs ? (lo >> bs) | (hi << (64 - bs)) : lo;
        }
    }
}

int ntt_multiply_limbs(bf_number_context *ctx, limb_t *result, const limb_t *a, limb_t na, const limb_t *b,
                       limb_t nb)
{
    struct ntt_tables *t = ntt_get_tables(ctx);
    if (!t)
        return -1;
    int L, d, k;
    ntt_size_for_length(na + nb, &L, &d, &k);
    limb_t N = (limb_t)1 << L;
    int first = NTT_MODULI - k;
    // Squaring is recognised by the same array and length. It saves the second buffer and one of
    // the forward transforms.
    int square = a == b && na == nb;
    /* From 2^14 coefficients on, b's residues are made one modulus at a time
       to save memory; below, all at once in one pass over b. */
    int one_at_a_time = L >= 14;
    limb_t *buf1 = bf_alloc_limbs(ctx, (limb_t)k * N);
    limb_t *buf2 = square ? NULL : bf_alloc_limbs(ctx, one_at_a_time ? N : (limb_t)k * N);
    if (!buf1 || (!square && !buf2)) {
        bf_free(ctx, buf1);
        bf_free(ctx, buf2);
        return -1;
    }
    ntt_load_limbs(t, buf1, N, a, na, d, first, k);
    if (!square && !one_at_a_time)
        ntt_load_limbs(t, buf2, N, b, nb, d, first, k);
    int status = 0;
    // The moduli are independent of one another: each block of buf1 turns into the product's
    // residues for its modulus. The blocks are joined at the end, and the result is written only
    // if none of them failed.
    for (int c = 0; c < k && !status; c++) {
        limb_t *p1 = buf1 + (limb_t)c * N, *p2 = p1;
        if (!square) {
            if (one_at_a_time)
                ntt_load_limbs(t, buf2, N, b, nb, d, first + c, 1);
            p2 = one_at_a_time ? buf2 : buf2 + (limb_t)c * N;
        }
        status = ntt_convolution(t, p1, p2, L, L, first + c);
    }
    bf_free(ctx, buf2);
    if (!status)
        ntt_store_limbs(t, result, na + nb, buf1, N, d, k);
    bf_free(ctx, buf1);
    return status;
}

/* ------------------------------------------------------------------------ */
/* Square roots                                                             */

/* seed[i] = floor(sqrt((i + 64) x 256)): an 8-bit root of a top byte 64..255. */
struct sqrt_seed_table {
    uint16_t v[192];
    constexpr sqrt_seed_table() : v()
    {
        for (int i = 0; i < 192; i++) {
            // Found by counting up, which costs nothing at run time since the table is a constant
            // expression. For the smallest top byte, 64, the entry is floor(sqrt(16384)) = 128.
            int x = (i + 64) * 256, s = 0;
            while ((s + 1) * (s + 1) <= x)
                s++;
            v[i] = (uint16_t)s;
        }
    }
};
static constexpr sqrt_seed_table sqrt_seed;

limb_t mp_sqrt_64(limb_t a, limb_t *remainder)
{
    // a must be at least 2^62, as the table starts at a top byte of 64. The result is
    // floor(sqrt(a)), a 32-bit number, with remainder a - s^2. For a = 2^62 the seed is 128 with
    // no remainder, and the two steps widen it to 2^31.
    limb_t s1 = sqrt_seed.v[(a >> 56) - 64];
    limb_t r1 = (a >> 48) - s1 * s1;
    // The seed was made for the top byte alone, while r1 uses the top 16 bits, so the root can be
    // one too small. A remainder above 2 s1 shows that.
    if (r1 > 2 * s1) {
        r1 -= 2 * s1 + 1;
        s1++;
    }
    /* 16-bit step */
    limb_t num = (r1 << 8) | ((a >> 40) & 0xff);
    // Dividing the remainder and the next bits by twice the root gives the next digit of the root.
    // The digit's square was left out of that division, so when subtracting it makes the remainder
    // negative, the root is lowered by one and 2s + 1 is given back. The 32-bit step works the
    // same way.
    limb_t q = num / (2 * s1), u = num % (2 * s1);
    limb_t s = (s1 << 8) + q;
    slimb_t r = (slimb_t)(((u << 8) | ((a >> 32) & 0xff)) - q * q);
    if (r < 0) {
        s--;
        r += 2 * (slimb_t)s + 1;
    }
    /* 32-bit step */
    dlimb_t num2 = ((dlimb_t)(limb_t)r << 16) | ((a >> 16) & 0xffff);
    dlimb_t q2 = num2 / (2 * (dlimb_t)s), u2 = num2 % (2 * (dlimb_t)s);
    dlimb_t s2 = ((dlimb_t)s << 16) + q2;
    sdlimb_t r2 = (sdlimb_t)((u2 << 16) | (a & 0xffff)) - (sdlimb_t)(q2 * q2);
    if (r2 < 0) {
        s2--;
        r2 += 2 * (sdlimb_t)s2 + 1;
    }
    *remainder = (limb_t)r2;
    return (limb_t)s2;
}

limb_t isqrt_uint64(limb_t a)
{
    // The shift is even, so the root is scaled by half as many bits. For 10 it is 60, and the root
    // of 10 x 2^60 is about 3.16 x 2^30, which shifts down to 3. a must not be zero.
    int k = clz64(a) & ~1;
    limb_t rem;
    return mp_sqrt_64(a << k, &rem) >> (k / 2);
}

int mp_sqrt_128(limb_t *s, limb_t *a)
{
    limb_t r1;
    limb_t s1 = mp_sqrt_64(a[1], &r1);
    dlimb_t num = ((dlimb_t)r1 << 32) | (a[0] >> 32);
    dlimb_t q = num / (2 * (dlimb_t)s1), u = num % (2 * (dlimb_t)s1);
    dlimb_t root = ((dlimb_t)s1 << 32) + q;
    sdlimb_t r = (sdlimb_t)((u << 32) | (a[0] & 0xffffffff));
    if (q == ((dlimb_t)1 << 32))
        r -= (sdlimb_t)1 << 64;
    else
        r -= (sdlimb_t)(q * q);
    if (r < 0) {
        root--;
        r += 2 * (sdlimb_t)root + 1;
    }
    *s = (limb_t)root;
    a[0] = (limb_t)r;
    // The remainder can be as large as twice the root and so need 65 bits. The low limb is left in
    // a[0] and the top bit is the return value. The input must have a[1] >= 2^62.
    return (int)((dlimb_t)r >> 64) & 1;
}

/* Karatsuba square root: s (n limbs) = floor(sqrt(a)), a has 2n limbs with
   a[2n-1] >= 2^62; the remainder is left in a[0..n) with its top bit in a[n]. */
static int mp_sqrtrem_rec(bf_number_context *ctx, limb_t *s, limb_t *a, limb_t n, limb_t *scratch)
{
    if (n == 1) {
        a[1] = (limb_t)mp_sqrt_128(s, a);
        return 0;
    }
    // The upper 2h limbs give the upper half of the root by recursion. Dividing their remainder,
    // extended by the next l limbs, by twice that root gives the lower half. The remainder of the
    // whole is then corrected by the square of the lower half.
    limb_t l = n / 2, h = n - l;
    if (mp_sqrtrem_rec(ctx, s + l, a + 2 * l, h, scratch))
        return -1;
    limb_t qh = a[2 * l + h];
    // The remainder of the upper part may have one bit above its h limbs. Taking the divisor off
    // once removes it, and qh remembers it as the top of the quotient.
    if (qh)
        mp_sub(a + 2 * l, a + 2 * l, s + l, h, 0);
    if (mp_divide_normalised(ctx, scratch, a + l, n, s + l, h))
        return -1;
    qh += scratch[l];
    memcpy(s, scratch, l * sizeof(limb_t));
    limb_t ql = s[0] & 1;
    // The division was by the root and not by twice the root, because the root is normalised and
    // twice it would not fit. The quotient is therefore halved here, and when it was odd the root
    // is added back to the remainder.
    mp_shr(s, s, l, 1, qh & 1);
    qh >>= 1;
    slimb_t rh = 0;
    if (ql)
        rh = (slimb_t)mp_add(a + l, a + l, s + l, h, 0);
    mp_add_ui(s + l, h, qh);
    limb_t c;
    // If the halved quotient is exactly B^l, its low limbs are zero and its square is B^(2l). That
    // is just a borrow of one above the low part, so no multiplication is needed.
    if (qh) {
        c = qh;
    } else {
        /* a[n..n+2l) is free here: the square of the low quotient goes there. */
        if (mp_multiply(ctx, a + n, s, l, s, l))
            return -1;
        c = mp_sub(a, a, a + n, 2 * l, 0);
    }
    c = mp_sub_ui(a + 2 * l, n - 2 * l, c);
    rh -= (slimb_t)c;
    // A negative remainder means the root is one too large. With the root lowered to s, the
    // remainder grows by 2s + 1, done as two additions of s and one of 1.
    if (rh < 0) {
        mp_sub_ui(s, n, 1);
        limb_t c1 = mp_add(a, a, s, n, 0);
        c1 += mp_add(a, a, s, n, 0);
        c1 += mp_add_ui(a, n, 1);
        rh += (slimb_t)c1;
    }
    a[n] = (limb_t)rh;
    return 0;
}

int mp_sqrtrem_limbs(bf_number_context *ctx, limb_t *s, limb_t *a, limb_t n)
{
    limb_t stack[8];
    limb_t need = n / 2 + 1;
    // The scratch space takes the quotient of the outermost division. The recursion shares it,
    // since each level has finished with it before its parent starts dividing. Up to 15 limbs need
    // at most 8, which fit on the stack.
    limb_t *scratch = n < 16 ? stack : bf_alloc_limbs(ctx, need);
    if (!scratch)
        return -1;
    int status = mp_sqrtrem_rec(ctx, s, a, n, scratch);
    if (scratch != stack)
        bf_free(ctx, scratch);
    return status;
}

int bf_sqrt(bf_number *r, const bf_number *a, limb_t prec, uint32_t flags)
{
    bf_check(r != a);
    bf_check(prec != BF_PREC_INF);
    if (a->length == 0) {
        if (bf_is_nan(a)) {
            bf_make_nan(r);
        } else if (a->exponent == BF_EXP_INF && a->sign) {
            bf_make_nan(r);
            return BF_STATUS_INVALID;
        } else {
            bf_copy_value(r, a);
        }
        return 0;
    }
    if (a->sign) {
        bf_make_nan(r);
        return BF_STATUS_INVALID;
    }
    // A root of n limbs needs a radicand of 2n. n is chosen to cover prec + 2 bits, so one limb is
    // enough for 53 bits.
    limb_t n = (2 * (prec + 2) + 127) / 128;
    limb_t *w = bf_alloc_limbs(r->context, 2 * n + 1);
    if (!w)
        return bf_no_memory(r);
    limb_t copied = a->length < 2 * n ? a->length : 2 * n;
    memset(w, 0, (2 * n + 1) * sizeof(limb_t));
    memcpy(w + 2 * n - copied, a->limbs + a->length - copied, copied * sizeof(limb_t));
    int inexact = 0;
    // The exponent must be even for the root to halve it. An odd one is raised by one and the
    // mantissa halved to match, which may push out its lowest bit. For a = 1 the mantissa 1/2
    // becomes 1/4, its root is 1/2, and with the exponent 1 that is 1.
    if (a->exponent & 1) {
        inexact = (int)(w[0] & 1);
        mp_shr(w, w, 2 * n, 1, 0);
    }
    for (limb_t i = 0; i < a->length - copied; i++)
        if (a->limbs[i])
            inexact = 1;
    if (bf_resize_limbs(r, n) || mp_sqrtrem_limbs(r->context, r->limbs, w, n)) {
        bf_free(r->context, w);
        return bf_no_memory(r);
    }
    // Three sources make the root inexact: the bit shifted out, limbs of a that did not fit, and a
    // remainder. Together they set the lowest bit of the root as a sticky bit.
    for (limb_t i = 0; i <= n; i++)
        if (w[i])
            inexact = 1;
    bf_free(r->context, w);
    if (inexact)
        r->limbs[0] |= 1;
    r->sign = 0;
    r->exponent = floor_div(a->exponent + 1, 2);
    // No renormalising is needed. The radicand is at least 1/4 as a fraction, so its root is at
    // least 1/2 and has its top bit set.
    return bf_round(r, prec, flags);
}

int bf_integer_sqrt_remainder(bf_number *r, bf_number *rem, const bf_number *a)
{
    if (a->length == 0 || a->sign) {
        int status = 0;
        if (a->length == 0)
            status = bf_sqrt(r, a, 64, BF_ROUND_TOWARD_ZERO);
        else {
            bf_make_nan(r);
            status = BF_STATUS_INVALID;
        }
        if (rem)
            bf_make_zero(rem, 0);
        return status;
    }
    if (a->exponent <= 0) {
        /* 0 < a < 1: the integer root is 0. */
        bf_make_zero(r, 0);
        if (rem)
            return bf_copy_value(rem, a) ? BF_STATUS_NO_MEMORY : BF_STATUS_INEXACT;
        return BF_STATUS_INEXACT;
    }
    // The root of a number with exponent e has floor((e + 1) / 2) integer bits. At that precision
    // rounding toward zero gives the integer root. For 10, e is 4, two bits are kept and 3.16
    // becomes 3.
    int status = bf_sqrt(r, a, (limb_t)floor_div(a->exponent + 1, 2), BF_ROUND_TOWARD_ZERO);
    status |= bf_round_to_integer(r, BF_ROUND_TOWARD_ZERO);
    if (status & BF_STATUS_NO_MEMORY)
        return status;
    bf_number tmp, sq;
    bf_number_init(r->context, &tmp);
    bf_number_init(r->context, &sq);
    // The remainder is worked out even when the caller does not ask for it, as it decides whether
    // the root is reported as inexact.
    bf_number *rr = rem ? rem : &tmp;
    status = bf_product(&sq, r, r, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    status |= bf_difference(rr, a, &sq, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    bf_number_release(&sq);
    if (bf_is_nan(rr) || (status & BF_STATUS_NO_MEMORY)) {
        bf_number_release(&tmp);
        bf_make_nan(r);
        return BF_STATUS_NO_MEMORY;
    }
    status = bf_is_zero(rr) ? 0 : BF_STATUS_INEXACT;
    bf_number_release(&tmp);
    return status;
}

/* ------------------------------------------------------------------------ */
/* Integer powers                                                           */

static const limb_t pow10_table[20] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};

int bf_pow_ui(bf_number *r, const bf_number *a, uint64_t e, limb_t prec, uint32_t flags)
{
    bf_check(r != a);
    // The zeroth power is 1 for any base, NaN and infinity included.
    if (e == 0)
        return bf_from_uint64(r, 1);
    int status = bf_copy_value(r, a);
    if (status)
        return status;
    int top = 63 - clz64(e);
    // Walks the bits of e below its highest one: square for each bit and multiply by a for each 1.
    // For e = 13, binary 1101, r goes a, a^3, a^6, a^13. Each step is rounded to prec, so at a
    // finite precision the errors add up and callers ask for extra bits.
    for (int i = top - 1; i >= 0; i--) {
        status |= bf_product(r, r, r, prec, flags);
        if ((e >> i) & 1)
            status |= bf_product(r, r, a, prec, flags);
        if (status & BF_STATUS_NO_MEMORY)
            return bf_no_memory(r);
    }
    // An exponent of 1 makes no product and leaves an unrounded copy, so the rounding is repeated
    // here.
    if (r->length)
        status |= bf_round(r, prec, flags);
    return status;
}

int bf_power_of_radix(bf_number *r, limb_t radix, limb_t e, limb_t prec, uint32_t flags)
{
    // These powers are exact in one limb and are rounded once. Larger ones go through repeated
    // multiplication.
    if (radix == 10 && e < 20) {
        int status = bf_from_uint64(r, pow10_table[e]);
        return status | bf_round(r, prec, flags);
    }
    bf_number t;
    bf_number_init(r->context, &t);
    int status = bf_from_uint64(&t, radix);
    if (status) {
        bf_number_release(&t);
        return bf_no_memory(r);
    }
    status = bf_pow_ui(r, &t, e, prec, flags);
    bf_number_release(&t);
    return status;
}

/* ------------------------------------------------------------------------ */
/* Bitwise logic on integers                                                */

/* 64 bits of a's two's-complement integer at limb i above the binary point. */
static inline limb_t bf_logic_word(const bf_number *a, limb_t i, limb_t invert)
{
    if (a->length == 0 || a->exponent < 1)
        return invert;
    // The units bit of the integer, moved up by i limbs. Bits below the stored limbs read as zero,
    // and so do those above the mantissa, before the inversion gives a negative number its endless
    // ones.
    slimb_t pos = (slimb_t)a->length * 64 - a->exponent + (slimb_t)i * 64;
    limb_t w = get_bits(a->limbs, a->length, pos);
    /* Bits above the top of the mantissa are zero in the magnitude. */
    slimb_t top = (slimb_t)a->length * 64;
    if (pos + 64 > top) {
        if (pos >= top)
            w = 0;
        else
            w &= ((limb_t)1 << (top - pos)) - 1;
    }
    return w ^ invert;
}

int bf_logic_op(bf_number *r, const bf_number *a1, const bf_number *b1, int op)
{
    bf_check(r != a1 && r != b1);
    int sa = a1->exponent >= 1 && a1->length ? a1->sign : 0;
    int sb = b1->exponent >= 1 && b1->length ? b1->sign : 0;
    bf_number ta, tb;
    bf_number_init(r->context, &ta);
    bf_number_init(r->context, &tb);
    const bf_number *a = a1, *b = b1;
    int status = 0;
    // The two's complement of a negative number is the inverse of its magnitude minus one. Adding
    // 1 to -5 gives magnitude 4, and inverting 4 gives the bits of -5. The masks ma and mb do the
    // inverting later.
    if (sa) {
        status |= bf_add_int64(&ta, a1, 1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        a = &ta;
    }
    if (sb) {
        status |= bf_add_int64(&tb, b1, 1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        b = &tb;
    }
    if (status & BF_STATUS_NO_MEMORY) {
        bf_number_release(&ta);
        bf_number_release(&tb);
        return bf_no_memory(r);
    }
    int sr = op == 0 ? (sa | sb) : op == 1 ? (sa ^ sb) : (sa & sb);
    slimb_t ea = a->length && a->exponent >= 1 ? a->exponent : 0;
    slimb_t eb = b->length && b->exponent >= 1 ? b->exponent : 0;
    slimb_t L;
    // ANDing with a non-negative number cannot reach above that number's top bit, so the shorter
    // bound is enough. For the other cases the longer operand decides the length.
    if (op == 2 && !sr) {
        if (!sa && !sb)
            L = bf_min(ea, eb);
        else if (!sa)
            L = ea;
        else
            L = eb;
    } else {
        L = bf_max(ea, eb);
    }
    limb_t n = (limb_t)ceil_div(bf_max(L, 1), 64);
    limb_t ma = sa ? ~(limb_t)0 : 0, mb = sb ? ~(limb_t)0 : 0, mr = sr ? ~(limb_t)0 : 0;
    if (bf_resize_limbs(r, n)) {
        bf_number_release(&ta);
        bf_number_release(&tb);
        return bf_no_memory(r);
    }
    for (limb_t i = 0; i < n; i++) {
        limb_t p = bf_logic_word(a, i, ma), q = bf_logic_word(b, i, mb), v;
        if (op == 0)
            v = p | q;
        else if (op == 1)
            v = p ^ q;
        else
            v = p & q;
        // A negative result is turned back into a magnitude in two steps: inverting here gives the
        // magnitude minus one, and adding -1 at the end completes it. For -5 | 2 the loop leaves
        // 4, which becomes -4 and then -5.
        r->limbs[i] = v ^ mr;
    }
    r->exponent = (slimb_t)n * 64;
    r->sign = sr;
    status = bf_renormalise(r, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    if (sr)
        status |= bf_add_int64(r, r, -1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    bf_number_release(&ta);
    bf_number_release(&tb);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    return 0;
}

int bf_bitwise_or(bf_number *r, const bf_number *a, const bf_number *b) { return bf_logic_op(r, a, b, 0); }
int bf_bitwise_xor(bf_number *r, const bf_number *a, const bf_number *b) { return bf_logic_op(r, a, b, 1); }
int bf_bitwise_and(bf_number *r, const bf_number *a, const bf_number *b) { return bf_logic_op(r, a, b, 2); }

/* ------------------------------------------------------------------------ */
/* Decimal numbers (19 digits per limb)                                     */

static const limb_t DEC_BASE = 10000000000000000000ull; /* 10^19 */

int mp_decimal_digit_at(const limb_t *limbs, limb_t l, slimb_t p)
{
    // Position 0 is the lowest digit of the lowest limb. Positions outside the array give 0, so
    // rounding and printing can ask for digits beyond the stored ones.
    if (p < 0 || (limb_t)(p / LIMB_DIGITS) >= l)
        return 0;
    return (int)((limbs[p / LIMB_DIGITS] / pow10_table[p % LIMB_DIGITS]) % 10);
}

limb_t mp_shr_dec(limb_t *result, const limb_t *limbs, limb_t n, int k, limb_t high)
{
    bf_check(k >= 1 && k < LIMB_DIGITS);
    limb_t pk = pow10_table[k], up = pow10_table[LIMB_DIGITS - k];
    // Works from the top down and hands the k digits that fall out of one limb to the top of the
    // next. Shifting the limb 12345 by one digit with high = 7 gives 7 x 10^18 + 1234 and returns
    // 5.
    for (limb_t i = n; i-- > 0;) {
        limb_t a = limbs[i];
        limb_t q = a / pk;
        limb_t low = a - q * pk;
        result[i] = q + high * up;
        high = low;
    }
    return high;
}

static void mp_shl_dec(limb_t *tab, limb_t n, int d)
{
    bf_check(d >= 1 && d < LIMB_DIGITS);
    // The caller makes sure that the top d digits of the highest limb are zero, so the last carry
    // is zero and is not kept.
    limb_t div = pow10_table[LIMB_DIGITS - d], mul = pow10_table[d], carry = 0;
    for (limb_t i = 0; i < n; i++) {
        limb_t q = tab[i] / div;
        tab[i] = (tab[i] - q * div) * mul + carry;
        carry = q;
    }
}

static int dec_digit_count(limb_t v)
{
    // A zero limb counts as having one digit. The caller has already removed zero limbs from the
    // top.
    int n = 1;
    while (n < LIMB_DIGITS && v >= pow10_table[n])
        n++;
    return n;
}

int __bfdec_round(bfdec_number *r, limb_t prec, uint32_t flags, limb_t l)
{
    // The decimal counterpart of __bf_round: positions count digits, and the top digit of the
    // highest limb must be non-zero. The number is 0.d1d2... x 10^exponent.
    slimb_t emax = bf_emax(flags), emin = 3 - emax;
    int mode = flags & BF_ROUND_MASK;
    int status = 0;
    slimb_t p;
    if (flags & BF_PREC_FROM_POINT) {
        p = prec == BF_PREC_INF ? (slimb_t)prec : (slimb_t)prec + r->exponent;
    } else {
        p = (slimb_t)prec;
        if ((flags & BF_SUBNORMALS) && r->exponent < emin) {
            bf_check(prec != BF_PREC_INF);
            p = (slimb_t)prec + r->exponent - emin;
        }
    }
    slimb_t total = (slimb_t)l * LIMB_DIGITS;
    slimb_t pos1 = total - 1 - p;
    int digit1 = (p >= 0 && pos1 >= 0) ? mp_decimal_digit_at(r->limbs, l, pos1) : 0;
    int sticky = 0;
    if (mode == BF_ROUND_FAITHFUL || p < 0) {
        sticky = 1;
    } else if (pos1 > 0) {
        // Digits below the rounding digit are tested in two parts: the limb that holds the first
        // of them by a remainder, then the limbs under it whole.
        slimb_t top = bf_min(pos1 - 1, total - 1);
        limb_t li = (limb_t)(top / LIMB_DIGITS);
        int dd = (int)(top % LIMB_DIGITS) + 1;
        limb_t low = dd == LIMB_DIGITS ? r->limbs[li] : r->limbs[li] % pow10_table[dd];
        sticky = low != 0;
        for (limb_t i = 0; i < li && !sticky; i++)
            if (r->limbs[i])
                sticky = 1;
    }
    int inexact = digit1 != 0 || sticky;
    if (inexact)
        status |= BF_STATUS_INEXACT;
    int add_one;
    switch (mode) {
    case BF_ROUND_TOWARD_ZERO:
        add_one = 0;
        break;
    case BF_ROUND_NEAREST_EVEN:
        // Above 5 round up. At exactly 5 it depends on what follows, and with nothing following,
        // on whether the last kept digit is odd: 2.5 goes to 2 and 3.5 to 4.
        add_one = digit1 > 5 ||
                  (digit1 == 5 && (sticky || (p >= 1 && (mp_decimal_digit_at(r->limbs, l, pos1 + 1) & 1))));
        break;
    case BF_ROUND_DOWN:
    case BF_ROUND_UP:
        add_one = inexact && (r->sign == (mode == BF_ROUND_DOWN));
        break;
    case BF_ROUND_AWAY:
        add_one = inexact;
        break;
    case BF_ROUND_NEAREST_AWAY:
    case BF_ROUND_FAITHFUL:
        add_one = digit1 >= 5;
        break;
    default:
        bf_check(!"invalid rounding mode");
        add_one = 0;
    }
    if (p <= 0) {
        if (add_one) {
            if (bf_resize_limbs(r, 1))
                return bf_no_memory(r);
            // No digit is kept, so the result is a single unit of the last place. 10^18 puts the
            // digit 1 at the top of a limb, which is 0.1 as a fraction.
            r->limbs[0] = pow10_table[18];
            r->exponent += 1 - p;
        } else {
            bf_make_zero(r, r->sign);
        }
        return status | BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT;
    }
    if (add_one && p <= total) {
        slimb_t pos = total - p;
        limb_t i = (limb_t)(pos / LIMB_DIGITS);
        limb_t add = pow10_table[pos % LIMB_DIGITS], carry = 0;
        for (; i < l; i++) {
            limb_t v = r->limbs[i] + add;
            // The sum cannot wrap: a limb is below 10^19 and the added unit is at most 10^18, well
            // under 2^64. The carry is therefore found by comparing with the base.
            carry = v >= DEC_BASE;
            if (carry)
                v -= DEC_BASE;
            r->limbs[i] = v;
            if (!carry)
                break;
            add = 1;
        }
        if (carry) {
            // The kept digits were all nines and are now zero. Shifting in a 1 from above gives
            // 0.1, and the exponent goes up by one.
            mp_shr_dec(r->limbs, r->limbs, l, 1, 1);
            r->exponent++;
        }
    }
    if (r->exponent < emin) {
        if (flags & BF_SUBNORMALS) {
            if (inexact)
                status |= BF_STATUS_UNDERFLOW;
        } else {
            bf_make_zero(r, r->sign);
            return status | BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT;
        }
    }
    if (r->exponent > emax) {
        // Decimal overflow gives infinity in all modes, unlike the binary rounding, which returns
        // the largest finite number for some.
        bf_make_infinity(r, r->sign);
        return status | BF_STATUS_OVERFLOW | BF_STATUS_INEXACT;
    }
    limb_t start = 0;
    if (p < total) {
        slimb_t pos = total - p;
        start = (limb_t)(pos / LIMB_DIGITS);
        limb_t pw = pow10_table[pos % LIMB_DIGITS];
        // Division and multiplication by the same power of ten clear the digits below the last
        // kept one.
        r->limbs[start] = r->limbs[start] / pw * pw;
    }
    while (start < l && r->limbs[start] == 0)
        start++;
    limb_t n = l - start;
    if (start)
        memmove(r->limbs, r->limbs + start, n * sizeof(limb_t));
    bf_resize_limbs(r, n);
    return status;
}

int bfdec_renormalise(bfdec_number *r, limb_t prec, uint32_t flags)
{
    limb_t l = r->length;
    if (l == 0) {
        r->exponent = BF_EXP_ZERO;
        return 0;
    }
    while (l > 0 && r->limbs[l - 1] == 0) {
        l--;
        r->exponent -= LIMB_DIGITS;
    }
    if (l == 0) {
        bf_make_zero(r, r->sign);
        return 0;
    }
    // The digits of the top limb are moved up until its highest place is used. A top limb of 42
    // has 2 digits, so the shift is 17 and the exponent drops by 17.
    int d = LIMB_DIGITS - dec_digit_count(r->limbs[l - 1]);
    if (d) {
        mp_shl_dec(r->limbs, l, d);
        r->exponent -= d;
    }
    return __bfdec_round(r, prec, flags, l);
}

/* ------------------------------------------------------------------------ */
/* Exponential, logarithm and power                                         */

#define BF_FLAGS_WIDE (BF_ROUND_NEAREST_EVEN | BF_EXP_CODE(BF_EXP_CODE_WIDEST))
// Intermediate results use the widest exponent range, so that a step cannot overflow where the
// final value would still fit the caller's range. The faithful variant is for steps whose last bit
// does not matter.
#define BF_FLAGS_WIDE_FAITHFUL (BF_ROUND_FAITHFUL | BF_EXP_CODE(BF_EXP_CODE_WIDEST))

int bf_rounding_is_settled(const bf_number *a, limb_t prec, int rounding, limb_t k)
{
    if (a->length == 0)
        return 0;
    if (rounding == BF_ROUND_FAITHFUL)
        return k >= prec + 1;
    if (k < prec + 2)
        return 0;
    slimb_t top = (slimb_t)a->length * 64 - 1;
    // a is taken to be right in about its first k bits. The rounding stays open while the bits
    // from prec to k - 1 form a pattern that a tiny error could flip: 1000... or 0111... for the
    // nearest modes, 0000... or 1111... for the others. One bit that breaks the pattern settles
    // it.
    limb_t b = get_bit(a->limbs, a->length, top - (slimb_t)prec);
    if (rounding == BF_ROUND_NEAREST_EVEN || rounding == BF_ROUND_NEAREST_AWAY)
        b ^= 1;
    for (limb_t i = prec + 1; i < k; i++) {
        slimb_t pos = top - (slimb_t)i;
        // The number has ended and the remaining bits are zeros. They break the pattern exactly
        // when ones were expected.
        if (pos < 0)
            return b != 0;
        if (get_bit(a->limbs, a->length, pos) != b)
            return 1;
    }
    return 0;
}

typedef int (*bf_approx_func)(bf_number *r, const bf_number *a, limb_t prec, void *extra);

static int bf_round_with_retries(bf_number *r, const bf_number *a, limb_t prec, uint32_t flags, bf_approx_func f,
                                 void *extra)
{
    int mode = flags & BF_ROUND_MASK;
    int status;
    if (mode == BF_ROUND_FAITHFUL) {
        status = f(r, a, prec, extra);
        if (status & (BF_STATUS_OVERFLOW | BF_STATUS_UNDERFLOW | BF_STATUS_NO_MEMORY))
            return status;
        status = 0;
    } else {
        limb_t x = 32;
        // The function is computed with 32 extra bits, and the extra is doubled until the rounding
        // is certain. f must omit the inexact status for exact results, because an exact tie or an
        // exact value would look undecided at whatever precision and the loop would not end.
        for (;;) {
            int s = f(r, a, prec + x, extra);
            // These results are final as f left them: they are returned without rounding.
            if (s & (BF_STATUS_OVERFLOW | BF_STATUS_UNDERFLOW | BF_STATUS_NO_MEMORY))
                return s;
            if (!(s & BF_STATUS_INEXACT)) {
                status = 0;
                break;
            }
            if (bf_rounding_is_settled(r, prec, mode, prec + x)) {
                status = BF_STATUS_INEXACT;
                break;
            }
            x *= 2;
        }
    }
    if (r->length)
        return __bf_round(r, prec, flags, r->length, status);
    return status;
}

/* Binary splitting of ln 2 = 3/4 sum (-1)^n n!^2 / (2^n (2n+1)!). */
static int bf_ln2_split(bf_number *T, bf_number *P, bf_number *Q, slimb_t lo, slimb_t hi, int need_p)
{
    int status = 0;
    if (hi - lo == 1) {
        // The leaves hold one term each. The quotient of the products of P and Q up to n is term
        // n: 3/4, then 3 x (-1) / (4 x 12) = -1/16, then +1/160. The sum 0.69375 after three terms
        // is already near ln 2.
        status |= bf_from_int64(P, lo == 0 ? 3 : -lo);
        status |= bf_from_int64(Q, 4 * (2 * lo + 1));
        status |= bf_copy_value(T, P);
        return status;
    }
    slimb_t m = lo + (hi - lo) / 2;
    bf_number T1, P1, Q1;
    bf_number_init(T->context, &T1);
    bf_number_init(T->context, &P1);
    bf_number_init(T->context, &Q1);
    // The left half must deliver its P, which the right half's terms are multiplied by. P of the
    // right half is needed only when this range is itself a left part, which need_p says.
    // Everything is exact integer arithmetic until the one division at the end.
    status |= bf_ln2_split(T, P, Q, lo, m, 1);
    status |= bf_ln2_split(&T1, &P1, &Q1, m, hi, need_p);
    /* T = T_left Q_right + P_left T_right */
    status |= bf_product(T, T, &Q1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    status |= bf_product(&T1, P, &T1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    status |= bf_sum(T, T, &T1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    if (need_p)
        status |= bf_product(P, P, &P1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    status |= bf_product(Q, Q, &Q1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    bf_number_release(&T1);
    bf_number_release(&P1);
    bf_number_release(&Q1);
    return status & BF_STATUS_NO_MEMORY;
}

static int bf_ln2_series(bf_number *r, limb_t prec)
{
    // Each term is less than an eighth of the one before and brings 3 bits. For 64 bits that makes
    // 27 terms, including the margin.
    slimb_t N = (slimb_t)(prec + 15) / 3 + 1;
    bf_number T, P, Q;
    bf_number_init(r->context, &T);
    bf_number_init(r->context, &P);
    bf_number_init(r->context, &Q);
    int status = bf_ln2_split(&T, &P, &Q, 0, N, 0);
    if (!status)
        status = bf_div(r, &T, &Q, prec, BF_ROUND_NEAREST_EVEN);
    bf_number_release(&T);
    bf_number_release(&P);
    bf_number_release(&Q);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    return BF_STATUS_INEXACT;
}

static int bf_cached_constant(bf_number *r, limb_t prec, uint32_t flags, bf_constant_cache *cache,
                              int (*compute)(bf_number *, limb_t), int sign)
{
    int mode = flags & BF_ROUND_MASK;
    limb_t x = 32;
    if (!cache->number.context)
        bf_number_init(r->context, &cache->number);
    for (;;) {
        limb_t p = prec + x;
        // The cache keeps the most precise value computed so far. A longer cached value serves
        // shorter requests and gives the settling test more bits to look at. Otherwise it is
        // computed anew with 32 extra bits, and with half as many again on each retry.
        if (cache->precision < p) {
            if (compute(&cache->number, p) & BF_STATUS_NO_MEMORY) {
                // A failed computation has left NaN in the cached number. A precision of 0 makes
                // the next call compute it again.
                cache->precision = 0;
                return bf_no_memory(r);
            }
            cache->precision = p;
        } else {
            p = cache->precision;
        }
        if (bf_copy_value(r, &cache->number))
            return BF_STATUS_NO_MEMORY;
        r->sign = sign;
        if (bf_rounding_is_settled(r, prec, mode, p))
            break;
        x += x / 2;
    }
    return bf_round(r, prec, flags) | BF_STATUS_INEXACT;
}

int bf_ln2(bf_number *r, limb_t prec, uint32_t flags)
{
    return bf_cached_constant(r, prec, flags, &r->context->ln2_cache, bf_ln2_series, 0);
}

static int bf_log_internal(bf_number *r, const bf_number *a, limb_t p, void *)
{
    bf_check(r != a);
    bf_number_context *ctx = r->context;
    bf_number T, U, V, X, Y;
    bf_number_init(ctx, &T);
    bf_number_init(ctx, &U);
    bf_number_init(ctx, &V);
    bf_number_init(ctx, &X);
    bf_number_init(ctx, &Y);
    int status = bf_copy_value(&T, a);
    slimb_t E = T.exponent;
    T.exponent = 0;
    // The argument is written as T x 2^E with T between 2/3 and 4/3, so that T - 1 is small on
    // either side of 1. A fraction below 2/3 is doubled and E lowered. For a = 2 the fraction 1/2
    // becomes 1 and E is 1, so the logarithm is ln 2 alone.
    if (T.length && T.limbs[T.length - 1] < 0xaaaaaaaa00000000ull) {
        T.exponent = 1;
        E--;
    }
    // The work is balanced between K square roots and l series terms. For p = 200, K is 10, l is
    // 11 and the working precision w is 264. The extra bits absorb the rounding errors of the
    // steps.
    limb_t K = (p != 0 && p != ~(limb_t)0) ? isqrt_uint64((p + 1) / 2) : 0;
    limb_t l = K ? p / (2 * K) + 1 : 1;
    limb_t w = K + 2 * l + p + 32;
    status |= bf_add_int64(&T, &T, -1, w, BF_FLAGS_WIDE);
    // With T = x - 1, each round replaces x by its square root and so halves the logarithm. The
    // new T is written as T / (sqrt(1 + T) + 1) instead of sqrt(1 + T) - 1, which would cancel
    // leading bits as T gets small.
    for (limb_t i = 0; i < K; i++) {
        status |= bf_add_int64(&U, &T, 1, w, BF_FLAGS_WIDE);
        status |= bf_sqrt(&V, &U, w, BF_FLAGS_WIDE_FAITHFUL);
        status |= bf_add_int64(&V, &V, 1, w, BF_FLAGS_WIDE);
        status |= bf_div(&T, &T, &V, w, BF_FLAGS_WIDE);
    }
    /* atanh series: log(1 + T) = 2 atanh(T / (T + 2)) */
    status |= bf_add_int64(&U, &T, 2, w, BF_FLAGS_WIDE);
    status |= bf_div(&X, &T, &U, w, BF_FLAGS_WIDE);
    status |= bf_product(&Y, &X, &X, w, BF_FLAGS_WIDE);
    bf_make_zero(&T, 0);
    // The atanh series 1 + Y/3 + Y^2/5 + ... is summed from its last term inward, where Y is X
    // squared.
    for (limb_t n = 2 * l + 1; n >= 3; n -= 2) {
        status |= bf_from_uint64(&U, 1);
        status |= bf_from_uint64(&V, n);
        status |= bf_div(&U, &U, &V, w, BF_FLAGS_WIDE);
        status |= bf_sum(&T, &T, &U, w, BF_FLAGS_WIDE);
        status |= bf_product(&T, &T, &Y, w, BF_FLAGS_WIDE);
    }
    status |= bf_add_int64(&T, &T, 1, w, BF_FLAGS_WIDE);
    status |= bf_product(r, &T, &X, w, BF_FLAGS_WIDE);
    // The factor 2^K undoes the square roots, and one more factor of 2 belongs to the formula with
    // atanh.
    status |= bf_scale_by_power_of_two(r, (slimb_t)K + 1, BF_PREC_INF, BF_FLAGS_WIDE);
    if (E != 0) {
        status |= bf_ln2(&U, w, BF_FLAGS_WIDE_FAITHFUL);
        status |= bf_multiply_int64(&V, &U, E, w, BF_FLAGS_WIDE);
        status |= bf_sum(r, r, &V, w, BF_FLAGS_WIDE);
    }
    bf_number_release(&T);
    bf_number_release(&U);
    bf_number_release(&V);
    bf_number_release(&X);
    bf_number_release(&Y);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    // Other than for 1, the logarithm of such a number is irrational, so inexact is the right
    // answer. bf_log takes out the argument 1 first, whose exact zero would keep the retry loop
    // from settling.
    return BF_STATUS_INEXACT;
}

int bf_log(bf_number *r, const bf_number *a, limb_t prec, uint32_t flags)
{
    bf_check(r != a);
    if (a->length == 0) {
        if (bf_is_nan(a)) {
            bf_make_nan(r);
        } else if (bf_is_zero(a)) {
            // The logarithm of zero is minus infinity and carries no status bit, while a negative
            // argument is invalid.
            bf_make_infinity(r, 1);
        } else if (a->sign) {
            bf_make_nan(r);
            return BF_STATUS_INVALID;
        } else {
            bf_make_infinity(r, 0);
        }
        return 0;
    }
    if (a->sign) {
        bf_make_nan(r);
        return BF_STATUS_INVALID;
    }
    if (a->exponent == 1 && a->length == 1 && a->limbs[0] == ((limb_t)1 << 63)) {
        bf_make_zero(r, 0);
        return 0;
    }
    return bf_round_with_retries(r, a, prec, flags, bf_log_internal, NULL);
}

static int bf_exp_internal(bf_number *r, const bf_number *a, limb_t p, void *)
{
    bf_check(r != a);
    bf_number_context *ctx = r->context;
    bf_number T, U, V;
    bf_number_init(ctx, &T);
    bf_number_init(ctx, &U);
    bf_number_init(ctx, &V);
    int status = 0;
    slimb_t n;
    // The argument is split into n ln 2 + T, with n the floor of a / ln 2. Below 1/2 in magnitude,
    // n is 0 or -1 by the sign alone. Otherwise 64-bit arithmetic is enough, since a quotient
    // slightly off just makes T a little larger.
    if (a->exponent < 0) {
        n = a->sign ? -1 : 0;
    } else {
        status |= bf_ln2(&U, 64, BF_ROUND_TOWARD_ZERO);
        status |= bf_div(&V, a, &U, 64, BF_ROUND_DOWN);
        int64_t v;
        bf_to_int64(&v, &V, 0);
        n = v;
    }
    limb_t K = isqrt_uint64((p + 1) / 2);
    limb_t l = (p - 1) / K + 1;
    // For p = 200 and a below 1, K is 10, l is 20 and w is 286. Subtracting n ln 2 cancels about
    // as many leading bits as a has integer bits, so those are added on top.
    limb_t w = p + 2 * K + 2 * l + 26 + (a->exponent > 0 ? (limb_t)a->exponent : 0);
    status |= bf_ln2(&U, w, BF_FLAGS_WIDE_FAITHFUL);
    status |= bf_multiply_int64(&V, &U, n, w, BF_FLAGS_WIDE);
    status |= bf_difference(&T, a, &V, w, BF_FLAGS_WIDE);
    // T is divided by 2^K to make the series converge fast, and the loop of K squarings raises the
    // result back to the power 2^K.
    status |= bf_scale_by_power_of_two(&T, -(slimb_t)K, BF_PREC_INF, BF_FLAGS_WIDE);
    status |= bf_from_uint64(r, 1);
    // The Taylor series in Horner form: r becomes 1 + r T / i, from the last term down to the
    // first.
    for (limb_t i = l; i >= 1; i--) {
        status |= bf_from_uint64(&V, i);
        status |= bf_div(&U, &T, &V, w, BF_FLAGS_WIDE);
        status |= bf_product(r, r, &U, w, BF_FLAGS_WIDE);
        status |= bf_add_int64(r, r, 1, w, BF_FLAGS_WIDE);
    }
    for (limb_t i = 0; i < K; i++)
        status |= bf_product(r, r, r, w, BF_FLAGS_WIDE);
    status |= bf_scale_by_power_of_two(r, n, BF_PREC_INF, BF_ROUND_TOWARD_ZERO | BF_EXP_CODE(BF_EXP_CODE_WIDEST));
    bf_number_release(&T);
    bf_number_release(&U);
    bf_number_release(&V);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    return BF_STATUS_INEXACT;
}

/* Decides overflow and underflow of e^x for x in [low, high] before computing. */
static int bf_exp_range_check(bf_number *r, const bf_number *low, const bf_number *high, limb_t prec,
                              uint32_t flags)
{
    if (high->length == 0 || high->exponent <= 0)
        return 0;
    // An argument of 1 or more in size may leave the exponent range. This is decided here by
    // comparison, because computing such a value would take a huge working precision. A return of
    // 0 means go on; otherwise r already holds the final result.
    slimb_t emax = bf_emax(flags), emin = 3 - emax;
    if (flags & BF_SUBNORMALS)
        emin -= (slimb_t)prec - 1;
    bf_number T, U;
    bf_number_init(r->context, &T);
    bf_number_init(r->context, &U);
    int result = 0;
    // Each bound is rounded away from the doubtful side: ln 2 and the product upward for overflow,
    // downward for underflow. Borderline arguments are therefore let through and handled by the
    // real computation. The lower end low must pass the overflow limit and the upper end high the
    // underflow limit.
    int status = bf_ln2(&T, 64, BF_ROUND_UP);
    status |= bf_multiply_int64(&U, &T, emax, 64, BF_ROUND_UP);
    if (!(status & BF_STATUS_NO_MEMORY) && bf_compare_values(&U, low) < 0) {
        result = bf_overflow_result(r, 0, prec, flags);
    } else {
        status |= bf_ln2(&T, 64, BF_ROUND_DOWN);
        status |= bf_multiply_int64(&U, &T, emin - 2, 64, BF_ROUND_DOWN);
        if (!(status & BF_STATUS_NO_MEMORY) && bf_compare_values(high, &U) < 0) {
            // The true value is a tiny positive number, so rounding up cannot give zero. The
            // result is 2^(emin - 1), with emin already lowered by prec - 1 when subnormals are
            // allowed.
            if ((flags & BF_ROUND_MASK) == BF_ROUND_UP) {
                bf_set_one_limb(r, (limb_t)1 << 63, emin, 0);
            } else {
                bf_make_zero(r, 0);
            }
            result = BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT;
        }
    }
    bf_number_release(&T);
    bf_number_release(&U);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    return result;
}

int bf_exp(bf_number *r, const bf_number *a, limb_t prec, uint32_t flags)
{
    bf_check(r != a);
    if (a->length == 0) {
        if (bf_is_nan(a))
            bf_make_nan(r);
        else if (a->exponent == BF_EXP_INF)
            a->sign ? bf_make_zero(r, 0) : bf_make_infinity(r, 0);
        else
            return bf_from_uint64(r, 1);
        return 0;
    }
    int status = bf_exp_range_check(r, a, a, prec, flags);
    if (status)
        return status;
    return bf_round_with_retries(r, a, prec, flags, bf_exp_internal, NULL);
}

/* 1 when a is an integer; *odd tells whether it is odd. */
static int bf_is_integer(const bf_number *a, int *odd)
{
    *odd = 0;
    if (bf_is_zero(a))
        return 1;
    if (a->length == 0 || a->exponent < 1)
        return 0;
    slimb_t low = (slimb_t)a->length * 64 - a->exponent; /* position of the units bit */
    // A set bit below the units bit is a fraction. When the position is zero or negative, the
    // number has no stored fraction bits, and a negative one makes it a multiple of 2, whose units
    // bit reads as 0.
    if (low > 0 && scan_low_bits(a->limbs, a->length, low - 1))
        return 0;
    *odd = (int)get_bit(a->limbs, a->length, low);
    return 1;
}

/* Exponent of the lowest set bit (units bit = 0). */
static slimb_t bf_lowest_bit_exponent(const bf_number *a)
{
    // The lowest limb of a normalised number is non-zero, but the search also copes with zero
    // limbs. For 12 the mantissa's lowest set bit is bit 62 and the exponent is 4, giving 4 - (64
    // - 62) = 2. The number must not be zero.
    limb_t i = 0;
    while (a->limbs[i] == 0)
        i++;
    slimb_t pos = (slimb_t)i * 64 + ctz64(a->limbs[i]);
    return a->exponent - ((slimb_t)a->length * 64 - pos);
}

static int bf_pow_integer_exponent(bf_number *r, const bf_number *x, limb_t p, void *extra)
{
    const bf_number *y = (const bf_number *)extra;
    int64_t n64;
    bf_number ay = *y;
    ay.sign = 0;
    bf_to_int64(&n64, &ay, 0);
    limb_t n = (limb_t)n64;
    // Each multiplication adds a small relative error, so the margin grows with the number of
    // steps. For an exponent of 10 it is 8 + 2 x 4 = 16 bits.
    limb_t w = p + 8 + (n >= 2 ? 2 * (limb_t)ceil_log2(n) : 0);
    int status = bf_pow_ui(r, x, n, w, BF_FLAGS_WIDE);
    // A negative exponent takes the reciprocal at the end, so the power itself may still be
    // reported as exact when the division is exact too, as it is for powers of two.
    if (y->sign) {
        bf_number one;
        bf_number_init(r->context, &one);
        status |= bf_from_uint64(&one, 1);
        status |= bf_div(r, &one, r, w, BF_FLAGS_WIDE);
        bf_number_release(&one);
    }
    return status;
}

static int bf_pow_via_exp_log(bf_number *r, const bf_number *x, limb_t p, void *extra)
{
    const bf_number *y = (const bf_number *)extra;
    // An error in y ln x becomes a relative error of the result, so the logarithm and the product
    // get 32 bits more than asked for. The exponential adds its own margin for the size of its
    // argument.
    limb_t w = p + 32;
    bf_number T;
    bf_number_init(r->context, &T);
    int status = bf_log(&T, x, w, BF_FLAGS_WIDE_FAITHFUL);
    status |= bf_product(&T, &T, y, w, BF_FLAGS_WIDE_FAITHFUL);
    if (bf_is_nan(&T)) {
        bf_make_nan(r);
    } else {
        status |= bf_exp_internal(r, &T, w, NULL);
    }
    bf_number_release(&T);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    return BF_STATUS_INEXACT;
}

/* When T is an exact 2^k-th power, replaces it by its 2^k-th root. */
static int bf_exact_root_power_of_two(bf_number *T, slimb_t k)
{
    bf_number_context *ctx = T->context;
    /* T = m x 2^e with m odd */
    slimb_t e = bf_lowest_bit_exponent(T);
    if (k > 63) {
        if (e != 0)
            return 0;
    } else if (e % ((slimb_t)1 << k) != 0) {
        return 0;
    }
    bf_number m, s, rem;
    bf_number_init(ctx, &m);
    bf_number_init(ctx, &s);
    bf_number_init(ctx, &rem);
    int ok = 0;
    if (bf_copy_value(&m, T) == 0) {
        m.exponent -= e;
        // The square of an odd number leaves 1 when divided by 8. This cheap test turns most
        // candidates away before a square root is tried.
        if ((bf_integer_low_word(&m) & 7) == 1 || (m.exponent <= 64 && (bf_integer_word(&m) & 7) == 1)) {
            ok = 1;
            for (slimb_t i = 0; i < k && ok; i++) {
                int st = bf_integer_sqrt_remainder(&s, &rem, &m);
                if (st || !bf_is_zero(&rem))
                    ok = 0;
                else
                    bf_take_value(&m, &s), bf_number_init(ctx, &s);
            }
            if (ok) {
                m.exponent += k > 63 ? 0 : e >> k;
                bf_take_value(T, &m);
                bf_number_init(ctx, &m);
            }
        }
    }
    bf_number_release(&m);
    bf_number_release(&s);
    bf_number_release(&rem);
    return ok;
}

int bf_pow(bf_number *r, const bf_number *x, const bf_number *y, limb_t prec, uint32_t flags)
{
    bf_number_context *ctx = r->context;
    if (x->length == 0 || y->length == 0) {
        // The exponent zero comes first: it gives 1 even for a NaN base.
        if (bf_is_zero(y))
            return bf_from_uint64(r, 1);
        if (bf_is_nan(x)) {
            bf_make_nan(r);
            return 0;
        }
        int x_is_one = x->length == 1 && x->exponent == 1 && x->limbs[0] == ((limb_t)1 << 63);
        if (x_is_one) {
            // Under this flag a base of 1 or -1 with an infinite or NaN exponent gives NaN.
            // Without it, 1 to any power is 1.
            if ((flags & BF_POW_SCRIPT) && y->length == 0) {
                bf_make_nan(r);
                return 0;
            }
            if (x->sign && bf_is_nan(y)) {
                bf_make_nan(r);
                return 0;
            }
            int odd = 0;
            int neg = x->sign && y->length && bf_is_integer(y, &odd) && odd;
            int status = bf_from_uint64(r, 1);
            r->sign = neg;
            return status;
        }
        if (bf_is_nan(y)) {
            bf_make_nan(r);
            return 0;
        }
        if (y->exponent == BF_EXP_INF) {
            bf_number one;
            bf_number_init(ctx, &one);
            bf_from_uint64(&one, 1);
            bf_number ax = *x;
            ax.sign = 0;
            int greater = bf_compare_magnitudes(&ax, &one) > 0;
            bf_number_release(&one);
            // With |x| = 1 already dealt with, the power runs to zero when a base above 1 meets
            // minus infinity or one below 1 meets plus infinity. In the two other cases it runs to
            // infinity.
            if (y->sign == greater)
                bf_make_zero(r, 0);
            else
                bf_make_infinity(r, 0);
            return 0;
        }
        /* x is zero or infinite, y finite non-zero */
        int odd = 0;
        bf_is_integer(y, &odd);
        int rsign = odd && x->sign;
        // Zero to a negative power and infinity to a positive one are infinite. The first of them
        // counts as a division by zero. The sign is that of x when y is an odd integer.
        if (y->sign == bf_is_zero(x)) {
            bf_make_infinity(r, rsign);
            return y->sign ? BF_STATUS_DIV_BY_ZERO : 0;
        }
        bf_make_zero(r, rsign);
        return 0;
    }
    bf_number T;
    bf_number_init(ctx, &T);
    int status = bf_copy_value(&T, x);
    if (status) {
        bf_number_release(&T);
        return bf_no_memory(r);
    }
    int odd = 0;
    int y_int = bf_is_integer(y, &odd);
    slimb_t y_emin = bf_lowest_bit_exponent(y);
    int rsign = 0;
    // A negative base has a real power for integer exponents alone. The work goes on with |x|, and
    // the sign is put on at the end. Up and down must therefore trade places now, or a negative
    // result would be rounded the wrong way.
    if (x->sign) {
        if (!y_int) {
            bf_number_release(&T);
            bf_make_nan(r);
            return BF_STATUS_INVALID;
        }
        rsign = odd;
        T.sign = 0;
        if (rsign) {
            int mode = flags & BF_ROUND_MASK;
            if (mode == BF_ROUND_DOWN)
                flags = (flags & ~BF_ROUND_MASK) | BF_ROUND_UP;
            else if (mode == BF_ROUND_UP)
                flags = (flags & ~BF_ROUND_MASK) | BF_ROUND_DOWN;
        }
    }
    // A magnitude of 1 is settled here, since the result is exact. Its logarithm would be zero and
    // tell the range check and the approximations nothing.
    if (T.length == 1 && T.exponent == 1 && T.limbs[0] == ((limb_t)1 << 63)) {
        bf_number_release(&T);
        status = bf_from_uint64(r, 1);
        r->sign = rsign;
        return status;
    }
    /* Range check with ln|x| x y bounded from both sides. */
    {
        bf_number lo, hi, t;
        bf_number_init(ctx, &lo);
        bf_number_init(ctx, &hi);
        bf_number_init(ctx, &t);
        int st = bf_log(&lo, &T, 64, BF_ROUND_DOWN);
        st |= bf_log(&hi, &T, 64, BF_ROUND_UP);
        // The logarithm lies between lo and hi. Multiplying by a negative y reverses the order, so
        // the new lower end comes from hi and the new upper end from lo. Each product is rounded
        // outward to keep the true value inside.
        if (y->sign) {
            st |= bf_product(&t, &hi, y, 64, BF_ROUND_DOWN);
            st |= bf_product(&hi, &lo, y, 64, BF_ROUND_UP);
            bf_take_value(&lo, &t);
            bf_number_init(ctx, &t);
        } else {
            st |= bf_product(&t, &lo, y, 64, BF_ROUND_DOWN);
            bf_take_value(&lo, &t);
            bf_number_init(ctx, &t);
            st |= bf_product(&t, &hi, y, 64, BF_ROUND_UP);
            bf_take_value(&hi, &t);
            bf_number_init(ctx, &t);
        }
        int rc = (st & BF_STATUS_NO_MEMORY) ? BF_STATUS_NO_MEMORY : bf_exp_range_check(r, &lo, &hi, prec, flags);
        bf_number_release(&lo);
        bf_number_release(&hi);
        bf_number_release(&t);
        if (rc) {
            bf_number_release(&T);
            if (rc & BF_STATUS_NO_MEMORY)
                return bf_no_memory(r);
            r->sign = rsign;
            return rc;
        }
    }
    bf_number Y;
    bf_number_init(ctx, &Y);
    const bf_number *yy = y;
    // For 9^0.5 the result is exactly 3, and the approximation by exponential and logarithm would
    // retry without end on such a value. So when y has fraction bits, the matching root of |x| is
    // tried first. If it is exact, y is scaled up to an integer and the integer path is taken.
    if (!y_int && (flags & BF_ROUND_MASK) != BF_ROUND_FAITHFUL && y_emin < 0 &&
        bf_exact_root_power_of_two(&T, -y_emin)) {
        /* |x| was an exact 2^k-th power: y x 2^k is an integer. */
        status |= bf_copy_value(&Y, y);
        Y.exponent += -y_emin;
        yy = &Y;
        y_int = 1;
    }
    if (y_int) {
        if (T.length && bf_lowest_bit_exponent(&T) == T.exponent - 1 && T.limbs[0] == ((limb_t)1 << 63) &&
            T.length == 1) {
            /* |x| = 2^b: a single exponent scaling. */
            slimb_t b = T.exponent - 1;
            bf_number e, bb;
            bf_number_init(ctx, &e);
            bf_number_init(ctx, &bb);
            status |= bf_from_int64(&bb, b);
            status |= bf_product(&e, yy, &bb, 64, BF_ROUND_TOWARD_ZERO);
            int64_t s;
            bf_to_int64(&s, &e, 0);
            status |= bf_from_uint64(r, 1);
            status |= bf_scale_by_power_of_two(r, s, prec, flags);
            bf_number_release(&e);
            bf_number_release(&bb);
        } else if (prec == BF_PREC_INF) {
            // An exact result is possible for non-negative exponents only, as a reciprocal usually
            // has no finite expansion. Exponents from 2^61 on are answered as overflow instead of
            // being tried.
            bf_check(!yy->sign);
            bf_number lim;
            bf_number_init(ctx, &lim);
            bf_from_uint64(&lim, (limb_t)1 << 61);
            if (bf_compare_values(yy, &lim) >= 0) {
                status |= bf_overflow_result(r, 0, prec, flags);
            } else {
                uint64_t n;
                bf_to_uint64(&n, yy, 0);
                status |= bf_pow_ui(r, &T, n, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
            }
            bf_number_release(&lim);
        } else {
            // bits is the length of the mantissa without its trailing zeros. With it the length of
            // the exact power can be estimated.
            limb_t bits = 0;
            for (limb_t i = 0; i < T.length; i++)
                if (T.limbs[i]) {
                    bits = T.length * 64 - i * 64 - (limb_t)ctz64(T.limbs[i]);
                    break;
                }
            uint64_t yv = 0;
            // Exponents below 2^31 are done by repeated multiplication. A larger one is too when
            // the exact power could fit the precision, that is when y (bits - 1) <= prec. Such a
            // result must be found exactly, because the logarithm path cannot settle it.
            int small = yy->exponent <= 31;
            if (!small && !yy->sign && yy->exponent < 62) {
                bf_to_uint64(&yv, yy, 0);
                small = (flags & BF_ROUND_MASK) != BF_ROUND_FAITHFUL && bits >= 1 &&
                        (bits == 1 || yv <= prec / (bits - 1));
            }
            if (small)
                status |= bf_round_with_retries(r, &T, prec, flags, bf_pow_integer_exponent, (void *)yy);
            else
                status |= bf_round_with_retries(r, &T, prec, flags, bf_pow_via_exp_log, (void *)yy);
        }
    } else {
        status |= bf_round_with_retries(r, &T, prec, flags, bf_pow_via_exp_log, (void *)yy);
    }
    bf_number_release(&T);
    bf_number_release(&Y);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    // NaN is kept without a sign. Everything else was computed for |x| and now gets the sign of
    // the power.
    if (!bf_is_nan(r))
        r->sign = rsign;
    return status;
}

/* ------------------------------------------------------------------------ */
/* Radix tables and scaling                                                 */

/* Largest k with radix^k <= 2^64, for radix 2..36. */
static const uint8_t digits_per_limb_table[35] = {64, 40, 32, 27, 24, 22, 21, 20, 19, 18, 17, 17,
                                                  16, 16, 16, 15, 15, 15, 14, 14, 14, 14, 13, 13,
                                                  13, 13, 13, 13, 13, 12, 12, 12, 12, 12, 12};
/* log2(radix) x 2^61, rounded to nearest. */
static const limb_t log2_radix_table[35] = {
    0x2000000000000000ull, 0x32b803473f7ad0f4ull, 0x4000000000000000ull, 0x4a4d3c25e68dc57full,
    0x52b803473f7ad0f4ull, 0x59d5d9fd5010b366ull, 0x6000000000000000ull, 0x6570068e7ef5a1e8ull,
    0x6a4d3c25e68dc57full, 0x6eb3a9f01975077full, 0x72b803473f7ad0f4ull, 0x766a008e4788cbcdull,
    0x79d5d9fd5010b366ull, 0x7d053f6d26089673ull, 0x8000000000000000ull, 0x82cc7edf592262d0ull,
    0x8570068e7ef5a1e8ull, 0x87ef05ae409a0289ull, 0x8a4d3c25e68dc57full, 0x8c8ddd448f8b845aull,
    0x8eb3a9f01975077full, 0x90c10500d63aa659ull, 0x92b803473f7ad0f4ull, 0x949a784bcd1b8afeull,
    0x966a008e4788cbcdull, 0x982809d5be7072dcull, 0x99d5d9fd5010b366ull, 0x9b74948f5532da4bull,
    0x9d053f6d26089673ull, 0x9e88c6b3626a72aaull, 0xa000000000000000ull, 0xa16bad3758efd873ull,
    0xa2cc7edf592262d0ull, 0xa4231623369e78e6ull, 0xa570068e7ef5a1e8ull};
/* 2^95 / log2(radix), rounded to nearest: 96 bits as (high 32, low 64). */
static const struct {
    uint32_t hi;
    limb_t lo;
} inv_log2_radix_table[35] = {
    {0x80000000, 0x0000000000000000ull}, {0x50c24e60, 0xd4d4f4a7021f57bcull}, {0x40000000, 0x0000000000000000ull},
    {0x372068d2, 0x0a1ee5ca19ea911bull}, {0x3184648d, 0xb8153e7a7fc2d2e1ull}, {0x2d983275, 0x9d5369c44dec1661ull},
    {0x2aaaaaaa, 0xaaaaaaaaaaaaaaabull}, {0x28612730, 0x6a6a7a53810fabdeull}, {0x268826a1, 0x3ef3fde623e2566bull},
    {0x25001383, 0xbac8a744385a3349ull}, {0x23b46706, 0x82c0c7093f891718ull}, {0x229729f1, 0xb2c83ded15fba800ull},
    {0x219e7ffd, 0xa5ad572ae169744bull}, {0x20c33b88, 0xda7c29aa9bddee52ull}, {0x20000000, 0x0000000000000000ull},
    {0x1f50b57e, 0xac5884b370e28eeeull}, {0x1eb22cc6, 0x8aa6e26f06d1a2a2ull}, {0x1e21e118, 0x0c5daab181b4f4bfull},
    {0x1d9dcd21, 0x439834e381667575ull}, {0x1d244c78, 0x367a0d64c8204d6dull}, {0x1cb40589, 0xac173e0c3b7b16baull},
    {0x1c4bd95b, 0xa8d72b0d5879f25aull}, {0x1bead768, 0x98f8ce4c66cc2858ull}, {0x1b903469, 0x050f72e50cf5488eull},
    {0x1b3b433f, 0x2eb06f148c89719cull}, {0x1aeb6f75, 0x9c46fc37ab5fc7e9ull}, {0x1aa038eb, 0x0e3bfd171bd62080ull},
    {0x1a593062, 0xb38d8c567998ab45ull}, {0x1a15f4c3, 0x2b95a2e646aed6a0ull}, {0x19d630dc, 0xcc7ddef95aadd61bull},
    {0x19999999, 0x999999999999999aull}, {0x195fec80, 0x8a609430e1106014ull}, {0x1928ee7b, 0x0b4f22f95f69791dull},
    {0x18f46acf, 0x8c06e3184d2aeb2cull}, {0x18c23246, 0xdc0a9f3d3fe16970ull}};

static int radix_bits(int radix)
{
    // The number of bits per digit for radices 2, 4, 8, 16 and 32, so 16 gives 4. For other
    // radices it is 0, which callers use as the test for the slower conversions.
    return (radix & (radix - 1)) == 0 ? ctz64((limb_t)radix) : 0;
}

static limb_t radix_limb_base(int radix, int k)
{
    // For radices 2, 4 and 16 the digits fill the limb exactly and the product wraps to 0.
    // radix_power_get and its callers treat that 0 as 2^64.
    limb_t v = 1;
    for (int i = 0; i < k; i++)
        v *= (limb_t)radix;
    return v; /* 0 means 2^64 (power-of-two radices only) */
}

slimb_t bf_log2_radix_scale(slimb_t a, int radix, int inverse, int ceiling)
{
    // Converts between counts of digits and counts of bits by fixed-point multiplication. A
    // negative count is done by magnitude, and floor and ceiling trade places so that the bound
    // keeps its direction.
    int neg = a < 0;
    limb_t x = neg ? -(limb_t)a : (limb_t)a;
    if (neg)
        ceiling ^= 1;
    limb_t v;
    int b = radix_bits(radix);
    if (x == 0) {
        v = 0;
    } else if (b) {
        if (!inverse)
            v = x * (limb_t)b;
        else
            v = ceiling ? (x + (limb_t)b - 1) / (limb_t)b : x / (limb_t)b;
    } else if (!inverse) {
        // For 100 decimal digits the product is 332.19, giving 332 or, with ceiling, 333. The
        // ceiling is the floor plus one without a test, so for these radices it is an upper bound
        // and can be one above the true ceiling. The inverse works alike: 53 bits give 15 or 16
        // decimal digits.
        v = (limb_t)(((dlimb_t)x * log2_radix_table[radix - 2]) >> 61) + (ceiling ? 1 : 0);
    } else {
        /* x x (hi 2^64 + lo) >> 95 */
        dlimb_t lo = (dlimb_t)x * inv_log2_radix_table[radix - 2].lo;
        dlimb_t hi = (dlimb_t)x * inv_log2_radix_table[radix - 2].hi + (lo >> 64);
        v = (limb_t)(hi >> 31) + (ceiling ? 1 : 0);
    }
    return neg ? -(slimb_t)v : (slimb_t)v;
}

/* r = T x radix^e rounded to prec (T an integer-valued number). */
static int bf_scale_by_radix_power(bf_number *r, const bf_number *T, int radix, slimb_t e, limb_t prec,
                                   uint32_t flags)
{
    bf_number_context *ctx = r->context;
    if (T->length == 0 || e == 0) {
        int status = bf_copy_value(r, T);
        return status ? status : bf_round(r, prec, flags);
    }
    // Negating in unsigned arithmetic also covers the most negative exponent. A negative e divides
    // by the positive power instead of multiplying by a reciprocal, so one rounding error fewer
    // enters.
    limb_t ae = e < 0 ? -(limb_t)e : (limb_t)e;
    bf_number B;
    bf_number_init(ctx, &B);
    int status;
    if (prec == BF_PREC_INF) {
        status = bf_power_of_radix(&B, (limb_t)radix, ae, BF_PREC_INF, BF_ROUND_NEAREST_EVEN);
        if (e > 0)
            status |= bf_product(r, T, &B, BF_PREC_INF, BF_ROUND_NEAREST_EVEN);
        else
            status |= bf_div(r, T, &B, 64 * T->length, BF_ROUND_NEAREST_EVEN);
    } else {
        int mode = flags & BF_ROUND_MASK;
        limb_t x = 16;
        for (;;) {
            // The power of the radix takes about 2 log2(e) roundings, so that many bits are added
            // to a margin of 16. The margin grows by half when the result cannot be rounded with
            // certainty.
            limb_t p = prec + x + 2 * (limb_t)ceil_log2(ae) + 1;
            status = bf_power_of_radix(&B, (limb_t)radix, ae, p, BF_FLAGS_WIDE);
            if (e > 0)
                status |= bf_product(r, T, &B, p, BF_FLAGS_WIDE);
            else
                status |= bf_div(r, T, &B, p, BF_FLAGS_WIDE);
            // An exact product or quotient ends the loop at once, since a value lying exactly on a
            // rounding boundary does not settle. A power that became infinite ends it as well.
            if ((status & BF_STATUS_NO_MEMORY) || !(status & BF_STATUS_INEXACT) || !bf_is_finite(&B) ||
                bf_rounding_is_settled(r, prec, mode, prec + x))
                break;
            x += x / 2;
        }
        status |= bf_round(r, prec, flags);
    }
    bf_number_release(&B);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    return status;
}

/* ------------------------------------------------------------------------ */
/* Text parsing                                                             */

static int digit_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    // 36 is above the largest digit of the largest radix, so a test against the radix rejects
    // other characters, including the terminating zero.
    return 36;
}

static int starts_with_word(const char *p, const char *word)
{
    // The word must be given in lower case, and the text is compared without regard to case. Just
    // the beginning has to match: "Infinity" also starts with "inf", and the caller then moves on
    // by three characters.
    for (; *word; p++, word++) {
        int c = *p;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c != *word)
            return 0;
    }
    return 1;
}

/* Growable limb array filled from the top: limbs [pos, length) are in use. */
static int bf_push_front_limb(bf_number *r, slimb_t *pos, limb_t v)
{
    // pos is the next free place below the limbs in use. When it falls below zero the array grows
    // by half, the limbs move to the upper end and pos moves with them. The first call turns -1
    // and no limbs into one limb at place 0.
    if (*pos < 0) {
        limb_t old = r->length;
        limb_t n = old + old / 2;
        if (n < old + 1)
            n = old + 1;
        if (bf_resize_limbs(r, n))
            return -1;
        memmove(r->limbs + (n - old), r->limbs, old * sizeof(limb_t));
        *pos += (slimb_t)(n - old);
    }
    r->limbs[*pos] = v;
    (*pos)--;
    return 0;
}

/* Level-by-level cache of powers of the limb radix for the conversions. */
typedef struct {
    bf_number number;
    limb_t count; /* the power held (0 = none) */
} radix_power_entry;

static int radix_power_get(radix_power_entry *entry, bf_number_context *ctx, limb_t radixl, limb_t h,
                           const bf_number **out, bf_number *scratch)
{
    // An entry holding this very power is reused, an empty one is filled, and one that holds
    // another power is left alone while the caller's scratch number takes the result. Callers must
    // keep the scratch number until they are done with *out.
    if (entry && entry->count == h) {
        *out = &entry->number;
        return 0;
    }
    bf_number *dst = scratch;
    if (entry && entry->count == 0)
        dst = &entry->number;
    bf_number base;
    bf_number_init(ctx, &base);
    int status;
    if (radixl == 0) {
        /* 2^64 */
        status = bf_from_uint64(&base, 1);
        base.exponent += 64;
    } else {
        status = bf_from_uint64(&base, radixl);
    }
    status |= bf_pow_ui(dst, &base, h, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    bf_number_release(&base);
    if (status & BF_STATUS_NO_MEMORY)
        return -1;
    // The power is recorded after it has been computed. A failed entry stays marked as empty and
    // is tried again.
    if (dst == &entry->number)
        entry->count = h;
    *out = dst;
    return 0;
}

static limb_t split_size(limb_t N, int level)
{
    // The split depends on the total length and the level but not on the piece at hand, so the
    // pieces of one level can share one power. For N = 10 the levels split at 5, 3 and 1.
    limb_t t = level + 1 >= 64 ? 0 : (2 * N) >> (level + 1);
    return (t + 1) / 2;
}

static int bf_integer_from_radix_limbs(bf_number *r, const limb_t *tab, limb_t n, int level, limb_t N,
                                       limb_t radixl, radix_power_entry *cache, int cache_size)
{
    if (n == 1)
        return bf_from_uint64(r, tab[0]);
    // Divide and conquer: the upper limbs are converted apart from the lower h, multiplied by the
    // limb radix to the power h, and the lower part is added. Equal halves let the fast
    // multiplication do most of the work.
    limb_t h = split_size(N, level);
    radix_power_entry *entry = level < cache_size ? &cache[level] : NULL;
    // A piece at the edge can be shorter than its level's split. It is then halved on its own and
    // does without the cache, so the shared power is not replaced by an odd one.
    if (h == 0 || h >= n) {
        h = n / 2;
        entry = NULL;
    }
    bf_number hi, lo, scratch;
    bf_number_init(r->context, &hi);
    bf_number_init(r->context, &lo);
    bf_number_init(r->context, &scratch);
    const bf_number *pw = NULL;
    int status = 0;
    if (radix_power_get(entry, r->context, radixl, h, &pw, &scratch))
        status = BF_STATUS_NO_MEMORY;
    if (!status) {
        status |= bf_integer_from_radix_limbs(&hi, tab + h, n - h, level + 1, N, radixl, cache, cache_size);
        status |= bf_integer_from_radix_limbs(&lo, tab, h, level + 1, N, radixl, cache, cache_size);
        status |= bf_product(r, &hi, pw, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        status |= bf_sum(r, r, &lo, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    }
    bf_number_release(&hi);
    bf_number_release(&lo);
    bf_number_release(&scratch);
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    return 0;
}

int bf_atof_internal(bf_number *r, slimb_t *exponent_out, const char *text, const char **end, int radix,
                     limb_t prec, uint32_t flags, int decimal)
{
    bf_check(radix == 0 || (radix >= 2 && radix <= 36));
    const char *p = text;
    int sign = 0, status = 0;
    if (exponent_out)
        *exponent_out = 0;
    bf_make_zero(r, 0);
    // The words are recognised up to radix 16, because in larger radices n or i can be digits.
    // This test comes before the sign, so a signed "nan" is not taken as the word; it ends as NaN
    // for want of digits, with *end left before the letters.
    if (!(flags & BF_TEXT_NO_NAN_INF) && radix <= 16 && starts_with_word(p, "nan")) {
        bf_make_nan(r);
        if (end)
            *end = p + 3;
        return 0;
    }
    if (*p == '+') {
        p++;
    } else if (*p == '-') {
        sign = 1;
        p++;
    }
    // A prefix sets the radix, where the given radix and the flags allow it. It must be followed
    // by a digit, or the result is NaN with *end after the prefix. Without a prefix the zero is an
    // ordinary digit.
    if (p[0] == '0') {
        int prefix = 0;
        if ((p[1] == 'x' || p[1] == 'X') && (radix == 0 || radix == 16) && !(flags & BF_TEXT_NO_HEX)) {
            radix = 16;
            prefix = 1;
        } else if ((p[1] == 'o' || p[1] == 'O') && radix == 0 && (flags & BF_TEXT_BIN_OCT)) {
            radix = 8;
            prefix = 1;
        } else if ((p[1] == 'b' || p[1] == 'B') && radix == 0 && (flags & BF_TEXT_BIN_OCT)) {
            radix = 2;
            prefix = 1;
        }
        if (prefix) {
            p += 2;
            if (digit_value((unsigned char)*p) >= radix) {
                bf_make_nan(r);
                if (end)
                    *end = p;
                return 0;
            }
        }
    } else if (!(flags & BF_TEXT_NO_NAN_INF) && radix <= 16 && starts_with_word(p, "inf")) {
        bf_make_infinity(r, sign);
        if (end)
            *end = p + 3;
        return 0;
    }
    if (radix == 0)
        radix = 10;
    if (decimal)
        bf_check(radix == 10);
    const char *start = p;
    int has_digits = 0;
    // Leading zeros are skipped so that they fill no limbs and do not count as integer digits.
    // They still count as having seen a digit, which makes "0" a number.
    while (*p == '0') {
        p++;
        has_digits = 1;
    }
    int b = decimal ? 0 : radix_bits(radix);
    int k = decimal ? LIMB_DIGITS : digits_per_limb_table[radix - 2];
    slimb_t pos = -1;
    limb_t cur = 0;
    int filled = 0;     /* digits in cur (non-power-of-two radices) */
    int shift = 64;     /* free bits at the bottom of cur (power-of-two radices) */
    int dot_seen = 0;
    slimb_t int_digits = 0, digits = 0;
    for (;;) {
        int c = (unsigned char)*p;
        if (c == '.') {
            if (dot_seen)
                break;
            // A point with no digit on either side is not part of a number. After digits, a
            // closing point as in "12." is accepted.
            if (!has_digits && digit_value((unsigned char)p[1]) >= radix)
                break;
            dot_seen = 1;
            p++;
            continue;
        }
        int v = digit_value(c);
        if (v >= radix)
            break;
        has_digits = 1;
        p++;
        if (!dot_seen)
            int_digits++;
        digits++;
        // For a power of two the digits' bits are packed into limbs from the top, with no
        // arithmetic. In radix 8 a limb takes 21 digits and one bit of the next: shift becomes -2,
        // one bit ends the limb and the other two start the next one at shift 62.
        if (b) {
            shift -= b;
            if (shift >= 0) {
                cur |= (limb_t)v << shift;
                if (shift == 0) {
                    if (bf_push_front_limb(r, &pos, cur))
                        goto fail;
                    cur = 0;
                    shift = 64;
                }
            } else {
                cur |= (limb_t)v >> -shift;
                if (bf_push_front_limb(r, &pos, cur))
                    goto fail;
                cur = (limb_t)v << (64 + shift);
                shift += 64;
            }
        } else {
            // Other radices gather k digits into a limb, the most that fit. The limbs then form a
            // number in base radix^k, which is converted as a whole later.
            cur = cur * (limb_t)radix + (limb_t)v;
            if (++filled == k) {
                if (bf_push_front_limb(r, &pos, cur))
                    goto fail;
                cur = 0;
                filled = 0;
            }
        }
    }
    if (!has_digits) {
        bf_make_nan(r);
        if (end)
            *end = start;
        return 0;
    }
    if (b) {
        if (shift != 64 && bf_push_front_limb(r, &pos, cur))
            goto fail;
    } else if (filled) {
        // The last limb is filled up with zero digits so that it has the same weight as the
        // others. The exponent computed below counts these padding digits and takes them back.
        for (; filled < k; filled++)
            cur *= (limb_t)radix;
        if (bf_push_front_limb(r, &pos, cur))
            goto fail;
    }
    {
        /* Drop the unused bottom of the array. */
        limb_t used = r->length - (limb_t)(pos + 1);
        if (pos + 1 > 0) {
            memmove(r->limbs, r->limbs + pos + 1, used * sizeof(limb_t));
            bf_resize_limbs(r, used);
        }
    }
    {
        /* Exponent */
        slimb_t expn = 0;
        int exp_is_bits = 0;
        int c = *p;
        // The letter e is a digit in radix 15 and above, so radices other than 10 use @ for their
        // exponent. In the power-of-two radices p gives an exponent in bits.
        int is_exp = (radix == 10 && (c == 'e' || c == 'E')) || (radix != 10 && c == '@') ||
                     (b && (c == 'p' || c == 'P'));
        if (is_exp) {
            const char *q = p + 1;
            int esign = 0;
            if (*q == '+') {
                q++;
            } else if (*q == '-') {
                esign = 1;
                q++;
            }
            // A mark without digits after it is not an exponent. Then *end stays at the mark, so
            // "12e" is read as 12 with the e left over.
            if (*q >= '0' && *q <= '9') {
                exp_is_bits = c == 'p' || c == 'P';
                while (*q >= '0' && *q <= '9') {
                    // Stops before expn can wrap. An exponent this large is answered as zero or
                    // infinity directly, after the rest of its digits have been passed over so
                    // that *end is right.
                    if (expn > 922337203685477579ll) {
                        if (end) {
                            while (*q >= '0' && *q <= '9')
                                q++;
                            *end = q;
                        }
                        if (esign) {
                            bf_make_zero(r, sign);
                            return BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT;
                        }
                        bf_make_infinity(r, sign);
                        return BF_STATUS_OVERFLOW | BF_STATUS_INEXACT;
                    }
                    expn = expn * 10 + (*q - '0');
                    q++;
                }
                if (esign)
                    expn = -expn;
                p = q;
            }
        }
        if (end)
            *end = p;
        r->sign = sign;
        if (decimal) {
            // The digits are a fraction with int_digits places before the point. Decimal numbers
            // need no change of radix, so they are normalised and rounded as they stand.
            r->exponent = expn + int_digits;
            return bfdec_renormalise(r, prec, flags);
        }
        if (b) {
            // For "0x1.8p3" there is one integer digit, so the exponent is 3 + 4 = 7. The mantissa
            // 0.00011 in binary times 2^7 is 12, which is 1.5 x 2^3.
            r->exponent = (exp_is_bits ? expn : expn * b) + int_digits * b;
            return bf_renormalise(r, prec, flags);
        }
        if (r->length == 0) {
            bf_make_zero(r, sign);
            return 0;
        }
        limb_t l = r->length;
        // The limbs are read as an integer of l k digits, and this exponent puts the point back.
        // "12.5" fills one limb as 125 x 10^16 with two integer digits, so the exponent is 2 - 19
        // = -17 and the value is 12.5.
        slimb_t radix_exp = expn - ((slimb_t)l * k - int_digits);
        limb_t radixl = radix_limb_base(radix, k);
        int cache_size = ceil_log2(l) + 2;
        radix_power_entry cache[66];
        for (int i = 0; i < cache_size; i++) {
            bf_number_init(r->context, &cache[i].number);
            cache[i].count = 0;
        }
        bf_number T;
        bf_number_init(r->context, &T);
        status = bf_integer_from_radix_limbs(&T, r->limbs, l, 0, l, radixl, cache, cache_size);
        for (int i = 0; i < cache_size; i++)
            bf_number_release(&cache[i].number);
        if (status & BF_STATUS_NO_MEMORY) {
            bf_number_release(&T);
            return bf_no_memory(r);
        }
        T.sign = sign;
        // The caller takes the integer unrounded and the power of the radix separately, so nothing
        // is lost by scaling.
        if (flags & BF_TEXT_RETURN_EXPONENT) {
            bf_take_value(r, &T);
            if (exponent_out)
                *exponent_out = radix_exp;
            return 0;
        }
        status = bf_scale_by_radix_power(r, &T, radix, radix_exp, prec, flags);
        bf_number_release(&T);
        return status;
    }
// Out of memory while collecting digits. The partly filled number becomes NaN, and *end shows how
// far the text was read.
fail:
    if (end)
        *end = p;
    return bf_no_memory(r);
}

int bf_from_text(bf_number *r, const char *text, const char **end, int radix, limb_t prec, uint32_t flags)
{
    return bf_atof_internal(r, NULL, text, end, radix, prec, flags, 0);
}

/* ------------------------------------------------------------------------ */
/* Text formatting                                                          */

typedef struct bf_text_buffer {
    char *bytes;
    size_t size;
    size_t allocated;
    // Once set, the error makes each later append do nothing. Formatting code can append without
    // checking and look at the flag once at the end.
    int error;
    bf_realloc_func *realloc_func;
    void *opaque;
} bf_text_buffer;

static void *text_buffer_default_realloc(void *, void *ptr, size_t size)
{
    if (size == 0) {
        free(ptr);
        return NULL;
    }
    return realloc(ptr, size);
}

static void *text_buffer_context_realloc(void *opaque, void *ptr, size_t size)
{
    bf_number_context *ctx = (bf_number_context *)opaque;
    return ctx->realloc_func(ctx->opaque, ptr, size);
}

static void text_buffer_init(bf_text_buffer *s, void *opaque, bf_realloc_func *func)
{
    s->bytes = NULL;
    s->size = 0;
    s->allocated = 0;
    s->error = 0;
    s->realloc_func = func ? func : text_buffer_default_realloc;
    s->opaque = opaque;
}

static int text_buffer_reserve(bf_text_buffer *s, size_t size)
{
    if (s->error)
        return -1;
    if (size <= s->allocated)
        return 0;
    // Growing by half keeps the total copying in proportion to the final length. When the
    // allocator refuses, the old block stays in place and is released by the owner.
    size_t n = s->allocated + s->allocated / 2;
    if (n < size)
        n = size;
    char *p = (char *)s->realloc_func(s->opaque, s->bytes, n);
    if (!p) {
        s->error = 1;
        return -1;
    }
    s->bytes = p;
    s->allocated = n;
    return 0;
}

static int text_buffer_append(bf_text_buffer *s, const char *bytes, size_t length)
{
    if (text_buffer_reserve(s, s->size + length))
        return -1;
    memcpy(s->bytes + s->size, bytes, length);
    s->size += length;
    return 0;
}

static int text_buffer_append_char(bf_text_buffer *s, char c) { return text_buffer_append(s, &c, 1); }

static int text_buffer_append_string(bf_text_buffer *s, const char *str)
{
    return text_buffer_append(s, str, strlen(str));
}

static int text_buffer_append_repeat(bf_text_buffer *s, char c, slimb_t n)
{
    for (slimb_t i = 0; i < n; i++)
        if (text_buffer_append_char(s, c))
            return -1;
    return 0;
}

static int text_buffer_printf(bf_text_buffer *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

static int text_buffer_printf(bf_text_buffer *s, const char *fmt, ...)
{
    char small[128];
    va_list ap;
    va_start(ap, fmt);
    int len = vsnprintf(small, sizeof(small), fmt, ap);
    va_end(ap);
    if (len < 0)
        return -1;
    // Short texts are formatted once on the stack. A longer one is formatted a second time into
    // the buffer, with one byte more for the terminator, which is not counted in the size. The
    // argument list has to be started again for the second pass.
    if (len < (int)sizeof(small))
        return text_buffer_append(s, small, (size_t)len);
    if (text_buffer_reserve(s, s->size + (size_t)len + 1))
        return -1;
    va_start(ap, fmt);
    vsnprintf(s->bytes + s->size, (size_t)len + 1, fmt, ap);
    va_end(ap);
    s->size += (size_t)len;
    return 0;
}

/* r = round(|a| x radix^(P - E)), an integer of P digits; E found or given. */
static int bf_radix_scale_for_digits(bf_number *r, slimb_t *E_io, const bf_number *a, int radix, limb_t P,
                                     int mode, int fixed)
{
    bf_number_context *ctx = r->context;
    if (bf_is_zero(a)) {
        *E_io = 0;
        return bf_copy_value(r, a);
    }
    // The estimate of the digit count before the point is a lower bound, made from the power of
    // two just below a. If it is too small, the scaled number comes out with P + 1 digits, and the
    // outer loop raises it.
    slimb_t E = fixed ? *E_io : 1 + bf_log2_radix_scale(a->exponent - 1, radix, 1, 0);
    bf_number B, A;
    bf_number_init(ctx, &B);
    A = *a;
    A.sign = 0;
    int status = 0;
    for (;;) {
        slimb_t e = (slimb_t)P - E;
        limb_t ae = e < 0 ? -(limb_t)e : (limb_t)e;
        limb_t p0 = (limb_t)bf_log2_radix_scale((slimb_t)P, radix, 0, 1);
        limb_t x = 16;
        for (;;) {
            // The precision covers P digits, a margin and the error of the power. The inner loop
            // widens the margin until rounding to an integer is certain, which is tested at re,
            // the number of integer bits. An exact result needs no test.
            limb_t prec = p0 + x + 2 * (limb_t)ceil_log2(ae) + 1;
            status = bf_power_of_radix(&B, (limb_t)radix, ae, prec, BF_FLAGS_WIDE);
            if (e >= 0)
                status |= bf_product(r, &A, &B, prec, BF_FLAGS_WIDE);
            else
                status |= bf_div(r, &A, &B, prec, BF_FLAGS_WIDE);
            if (status & BF_STATUS_NO_MEMORY) {
                bf_number_release(&B);
                return bf_no_memory(r);
            }
            slimb_t re = r->length ? bf_max(r->exponent, 0) : 0;
            if ((status & BF_STATUS_INEXACT) && !bf_rounding_is_settled(r, (limb_t)re, mode, p0 + x)) {
                x += x / 2;
                continue;
            }
            status = bf_round_to_integer(r, mode) & BF_STATUS_NO_MEMORY;
            break;
        }
        if (fixed || status)
            break;
        status = bf_power_of_radix(&B, (limb_t)radix, P, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        if (status & BF_STATUS_NO_MEMORY)
            break;
        // With fewer than P + 1 digits the scaling was right. For 1000 and P = 3 the first guess E
        // = 3 gives 1000, one digit too many, so E becomes 4 and the integer 100. A value rounded
        // up to radix^P, like 999.6 to 1000, is caught the same way.
        if (bf_compare_magnitudes(r, &B) < 0)
            break;
        E++;
    }
    bf_number_release(&B);
    *E_io = E;
    if (status & BF_STATUS_NO_MEMORY)
        return bf_no_memory(r);
    return 0;
}

/* Writes the n base-radixl digits of the integer a into out (low first). */
static int bf_integer_to_radix_rec(radix_power_entry *cache, int cache_size, limb_t *out, const bf_number *a,
                                   limb_t n, int level, limb_t N, limb_t radixl, int bits)
{
    bf_check(n >= 1);
    bf_number_context *ctx = a->context;
    if (n == 1) {
        out[0] = bf_is_zero(a) ? 0 : bf_integer_low_word(a);
        return 0;
    }
    // Two limbs are split by one double-limb division. The integer is below radixl squared, so
    // both digits fit.
    if (n == 2) {
        limb_t lo = bf_is_zero(a) ? 0 : bf_integer_low_word(a);
        limb_t hi = 0;
        if (!bf_is_zero(a))
            hi = get_bits(a->limbs, a->length, (slimb_t)a->length * 64 - a->exponent + 64);
        dlimb_t v = ((dlimb_t)hi << 64) | lo;
        out[0] = (limb_t)(v % radixl);
        out[1] = (limb_t)(v / radixl);
        return 0;
    }
    limb_t h = split_size(N, level);
    // Each level owns two cache entries: the power of the limb radix and, next to it, its
    // reciprocal. A piece that is split differently from its level uses neither.
    radix_power_entry *pe = 2 * level + 1 < cache_size ? &cache[2 * level] : NULL;
    if (h == 0 || h >= n) {
        h = n / 2;
        pe = NULL;
    }
    limb_t l = n - h;
    bf_number s1, s2, Q, R, T;
    bf_number_init(ctx, &s1);
    bf_number_init(ctx, &s2);
    bf_number_init(ctx, &Q);
    bf_number_init(ctx, &R);
    bf_number_init(ctx, &T);
    const bf_number *B = NULL, *invB = NULL;
    int status = 0;
    if (radix_power_get(pe, ctx, radixl, h, &B, &s1)) {
        status = BF_STATUS_NO_MEMORY;
    } else {
        radix_power_entry *ie = pe ? &cache[2 * level + 1] : NULL;
        if (ie && ie->count == h) {
            invB = &ie->number;
        } else {
            bf_number *dst = ie ? &ie->number : &s2;
            bf_number one;
            bf_number_init(ctx, &one);
            status |= bf_from_uint64(&one, 1);
            // The reciprocal is needed only to the size of the quotient, a little more than h
            // limbs. It is computed once per level, and each division at that level becomes two
            // multiplications.
            status |= bf_div(dst, &one, B, (h + 1) * (limb_t)bits + 2, BF_ROUND_NEAREST_EVEN);
            bf_number_release(&one);
            if (ie && !(status & BF_STATUS_NO_MEMORY))
                ie->count = h;
            invB = dst;
        }
    }
    if (!(status & BF_STATUS_NO_MEMORY)) {
        // The quotient from the rounded reciprocal can be off by a little. The exact remainder
        // shows it: a negative one lowers the quotient, and one not below B raises it, until 0 <=
        // R < B. Without this a digit could be wrong or not fit its place.
        status |= bf_product(&Q, a, invB, l * (limb_t)bits, BF_ROUND_NEAREST_EVEN);
        status |= bf_round_to_integer(&Q, BF_ROUND_TOWARD_ZERO);
        status |= bf_product(&T, &Q, B, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        status |= bf_difference(&R, a, &T, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        while (!(status & BF_STATUS_NO_MEMORY) && R.sign && !bf_is_zero(&R)) {
            status |= bf_sum(&R, &R, B, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
            status |= bf_add_int64(&Q, &Q, -1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        }
        while (!(status & BF_STATUS_NO_MEMORY) && bf_compare_values(&R, B) >= 0) {
            status |= bf_difference(&R, &R, B, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
            status |= bf_add_int64(&Q, &Q, 1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        }
    }
    if (!(status & BF_STATUS_NO_MEMORY)) {
        if (bf_integer_to_radix_rec(cache, cache_size, out + h, &Q, l, level + 1, N, radixl, bits) ||
            bf_integer_to_radix_rec(cache, cache_size, out, &R, h, level + 1, N, radixl, bits))
            status |= BF_STATUS_NO_MEMORY;
    }
    bf_number_release(&s1);
    bf_number_release(&s2);
    bf_number_release(&Q);
    bf_number_release(&R);
    bf_number_release(&T);
    return (status & BF_STATUS_NO_MEMORY) ? -1 : 0;
}

static const char digit_chars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

/* Appends digits of one limb (k digits, leading zeros kept), inserting the
   point when the written count reaches it. */
static void emit_run(bf_text_buffer *s, const char *digits, int k, limb_t *written, limb_t point, limb_t count)
{
    for (int i = 0; i < k; i++) {
        // The point is written before the digit that follows it, and only if one does, so a number
        // without fraction digits does not end in a point.
        if (*written == point && point < count)
            text_buffer_append_char(s, '.');
        text_buffer_append_char(s, digits[i]);
        (*written)++;
    }
}

static void bf_emit_digits(bf_text_buffer *s, const bf_number *a, int radix, limb_t count, limb_t point,
                           int decimal, slimb_t int_digits)
{
    limb_t written = 0;
    char buf[70];
    if (count == 0)
        return;
    if (decimal) {
        /* 19 digits per limb straight from the limbs, from the top. */
        for (limb_t i = 0; i < count; i++) {
            slimb_t pos = (slimb_t)a->length * LIMB_DIGITS - 1 - (slimb_t)i;
            buf[0] = (char)('0' + mp_decimal_digit_at(a->limbs, a->length, pos));
            emit_run(s, buf, 1, &written, point, count);
        }
        return;
    }
    int b = radix_bits(radix);
    if (b) {
        /* Digit i has weight radix^(int_digits - 1 - i). */
        for (limb_t i = 0; i < count; i++) {
            int d = 0;
            if (a->length) {
                slimb_t pos = (slimb_t)b * (int_digits - 1 - (slimb_t)i) + (slimb_t)a->length * 64 - a->exponent;
                d = (int)(get_bits(a->limbs, a->length, pos) & (limb_t)(radix - 1));
            }
            buf[0] = digit_chars[d];
            emit_run(s, buf, 1, &written, point, count);
        }
        return;
    }
    int k = digits_per_limb_table[radix - 2];
    limb_t radixl = radix_limb_base(radix, k);
    int bits = ceil_log2(radixl);
    // The digits are produced in groups of k. With 25 digits and k = 19 there are two groups of 38
    // places together, so the top group's first 13 places are zeros to be left out.
    limb_t n = (count + (limb_t)k - 1) / (limb_t)k;
    limb_t *out = bf_alloc_limbs(a->context, n);
    if (!out) {
        s->error = 1;
        return;
    }
    int cache_size = 2 * (ceil_log2(n) + 2);
    radix_power_entry cache[140];
    for (int i = 0; i < cache_size; i++) {
        bf_number_init(a->context, &cache[i].number);
        cache[i].count = 0;
    }
    int failed = bf_integer_to_radix_rec(cache, cache_size, out, a, n, 0, n, radixl, bits);
    for (int i = 0; i < cache_size; i++)
        bf_number_release(&cache[i].number);
    if (failed) {
        bf_free(a->context, out);
        s->error = 1;
        return;
    }
    for (limb_t i = n; i-- > 0;) {
        limb_t v = out[i];
        // The digits come out from the lowest up, so the group is filled from its end. The fixed
        // count keeps the zeros inside the number.
        for (int j = k - 1; j >= 0; j--) {
            buf[j] = digit_chars[v % (limb_t)radix];
            v /= (limb_t)radix;
        }
        int first = 0;
        if (i == n - 1)
            first = (int)((limb_t)k * n - count);
        emit_run(s, buf + first, k - first, &written, point, count);
    }
    bf_free(a->context, out);
}

void bf_free_text(bf_number_context *ctx, char *text) { bf_free(ctx, text); }

char *bf_ftoa_internal(size_t *length, const bf_number *a, int radix, limb_t prec, uint32_t flags, int decimal)
{
    bf_check(radix >= 2 && radix <= 36);
    bf_number_context *ctx = a->context;
    // The text is allocated through the number's context and belongs to the caller, who returns it
    // with bf_free_text. On failure the result is null and the length 0.
    bf_text_buffer s;
    text_buffer_init(&s, ctx, text_buffer_context_realloc);
    int mode = flags & BF_ROUND_MASK;
    uint32_t layout = flags & BF_FORMAT_LAYOUT_MASK;
    int b = decimal ? 0 : radix_bits(radix);
    bf_number t;
    // Set up before the first jump to done, which releases it on each path.
    bf_number_init(ctx, &t);
    if (bf_is_nan(a)) {
        text_buffer_append_string(&s, "NaN");
        goto done;
    }
    if (a->sign)
        text_buffer_append_char(&s, '-');
    if (a->exponent == BF_EXP_INF) {
        text_buffer_append_string(&s, (flags & BF_FORMAT_SCRIPT) ? "Infinity" : "Inf");
        goto done;
    }
    {
        const char *prefix = NULL;
        if ((flags & BF_FORMAT_PREFIX) && !decimal) {
            if (radix == 16)
                prefix = "0x";
            else if (radix == 8)
                prefix = "0o";
            else if (radix == 2)
                prefix = "0b";
        }
        // In this layout prec counts digits after the point. Decimal and power-of-two radices can
        // be rounded right there in the mantissa; the others must be converted to an integer
        // first.
        if (layout == BF_FORMAT_FRACTION) {
            if (decimal || b) {
                if (bf_copy_value(&t, a)) {
                    s.error = 1;
                    goto done;
                }
                t.sign = 0;
                slimb_t n;
                if (decimal) {
                    if (t.length)
                        __bfdec_round(&t, prec, (uint32_t)mode | BF_PREC_FROM_POINT |
                                                    BF_EXP_CODE(BF_EXP_CODE_WIDEST), t.length);
                    n = t.length ? t.exponent : 0;
                } else {
                    bf_round(&t, prec * (limb_t)b, (uint32_t)mode | BF_PREC_FROM_POINT |
                                                      BF_EXP_CODE(BF_EXP_CODE_WIDEST));
                    n = t.length ? ceil_div(t.exponent, b) : 0;
                }
                if (bf_is_nan(&t)) {
                    s.error = 1;
                    goto done;
                }
                if (prefix)
                    text_buffer_append_string(&s, prefix);
                if (bf_is_zero(&t)) {
                    text_buffer_append_char(&s, '0');
                    if (prec > 0) {
                        text_buffer_append_char(&s, '.');
                        text_buffer_append_repeat(&s, '0', (slimb_t)prec);
                    }
                } else {
                    // n digits stand before the point and d in total. 0.05 with three places has n
                    // = -1 and d = 2: after "0." comes one zero and then the digits 50, giving
                    // 0.050.
                    slimb_t d = (slimb_t)prec + n;
                    if (n <= 0) {
                        text_buffer_append_string(&s, "0.");
                        text_buffer_append_repeat(&s, '0', -n);
                        if (d > 0)
                            bf_emit_digits(&s, &t, radix, (limb_t)d, (limb_t)d, decimal, n);
                    } else {
                        bf_emit_digits(&s, &t, radix, (limb_t)d, (limb_t)n, decimal, n);
                    }
                }
            } else {
                // The integer part's digit count is an upper bound here, with one to spare.
                // Scaling with that fixed count yields n + prec digits, some of them leading
                // zeros, which are removed from the text afterwards.
                limb_t n = 1 + (limb_t)bf_log2_radix_scale(bf_max(a->exponent, 0), radix, 1, 1);
                slimb_t E = (slimb_t)n;
                if (bf_radix_scale_for_digits(&t, &E, a, radix, n + prec, mode, 1)) {
                    s.error = 1;
                    goto done;
                }
                if (prefix)
                    text_buffer_append_string(&s, prefix);
                size_t start = s.size;
                bf_emit_digits(&s, &t, radix, n + prec, n, 0, 0);
                /* Drop the leading zeros of what was written, except the one
                   before a point and the last one. */
                if (!s.error) {
                    size_t i = start;
                    while (i + 1 < s.size && s.bytes[i] == '0' && s.bytes[i + 1] != '.')
                        i++;
                    if (i > start) {
                        memmove(s.bytes + start, s.bytes + i, s.size - i);
                        s.size -= i - start;
                    }
                }
            }
            goto done;
        }
        /* Fixed, free and free-min layouts: digits and the point position n. */
        limb_t digits = 0, n_max = 0;
        slimb_t n = 0;
        if (bf_is_zero(a)) {
            // Zero has no digits to count. The free layouts print a plain 0, while the fixed one
            // prints as many zeros as there are digits asked for.
            if (layout != BF_FORMAT_FIXED && !(flags & BF_FORMAT_FORCE_EXPONENT)) {
                text_buffer_append_char(&s, '0');
                goto done;
            }
            digits = layout == BF_FORMAT_FIXED && prec > 0 ? prec : 1;
            n_max = digits;
            if (bf_copy_value(&t, a)) {
                s.error = 1;
                goto done;
            }
            n = 1;
        } else if (decimal) {
            if (bf_copy_value(&t, a)) {
                s.error = 1;
                goto done;
            }
            t.sign = 0;
            if (layout == BF_FORMAT_FIXED) {
                __bfdec_round(&t, prec, (uint32_t)mode | BF_EXP_CODE(BF_EXP_CODE_WIDEST), t.length);
                digits = prec;
                n_max = prec;
            } else {
                // The free layout shows the digits up to the last non-zero one. n_max allows four
                // more places, so up to four zeros are filled in before the exponent form takes
                // over.
                limb_t lowest = 0;
                while (mp_decimal_digit_at(t.limbs, t.length, (slimb_t)lowest) == 0)
                    lowest++;
                digits = t.length * LIMB_DIGITS - lowest;
                n_max = digits + 4;
            }
            n = t.exponent;
        } else if (b) {
            if (bf_copy_value(&t, a)) {
                s.error = 1;
                goto done;
            }
            t.sign = 0;
            /* Align on digit boundaries: the top digit holds the top bits. */
            slimb_t nd = ceil_div(t.exponent, b);
            if (layout == BF_FORMAT_FIXED) {
                // The top digit need not use all its bits. The number 1 in hexadecimal has
                // exponent 1 and three zero bits above it, so two digits leave 8 - 3 = 5 bits of
                // mantissa to keep. Rounding can carry into a new digit, hence the count is taken
                // again.
                slimb_t lead = (slimb_t)b * nd - t.exponent; /* zero bits above the top bit */
                bf_round(&t, prec * (limb_t)b - (limb_t)lead, (uint32_t)mode | BF_EXP_CODE(BF_EXP_CODE_WIDEST));
                nd = ceil_div(t.exponent, b);
                digits = prec;
                n_max = prec;
            } else {
                slimb_t lowbit = bf_lowest_bit_exponent(&t);
                slimb_t low_digit = floor_div(lowbit, b);
                digits = (limb_t)(nd - low_digit);
                n_max = digits + 4;
            }
            n = nd;
        } else {
            limb_t P;
            if (layout == BF_FORMAT_FIXED) {
                P = prec;
                n_max = prec;
            } else {
                bf_check(prec != BF_PREC_INF);
                // Enough digits to tell any two numbers of this precision apart: for 53 bits in
                // decimal that is 1 + 16 = 17.
                limb_t d = 1 + (limb_t)bf_log2_radix_scale((slimb_t)prec, radix, 1, 1);
                P = d;
                n_max = d + 4;
                if (layout == BF_FORMAT_FREE_MIN) {
                    /* Bisection for the fewest digits that read back to |a|. */
                    limb_t lo = 1, hi = d;
                    bf_number u, back;
                    bf_number_init(ctx, &u);
                    bf_number_init(ctx, &back);
                    bf_number A = *a;
                    A.sign = 0;
                    // Each candidate length is rounded to nearest and read back at precision prec.
                    // A match means that many digits suffice and the search goes on below;
                    // otherwise more are needed. The upper end d is taken without a test, being
                    // enough by its construction.
                    while (lo < hi) {
                        limb_t mid = (lo + hi) / 2;
                        slimb_t E = 0;
                        int st = bf_radix_scale_for_digits(&u, &E, &A, radix, mid, BF_ROUND_NEAREST_EVEN, 0);
                        st |= bf_scale_by_radix_power(&back, &u, radix, E - (slimb_t)mid, prec,
                                                      BF_ROUND_NEAREST_EVEN | BF_EXP_CODE(BF_EXP_CODE_WIDEST));
                        if (st & BF_STATUS_NO_MEMORY) {
                            s.error = 1;
                            break;
                        }
                        if (bf_compare_values(&back, &A) == 0)
                            hi = mid;
                        else
                            lo = mid + 1;
                    }
                    bf_number_release(&u);
                    bf_number_release(&back);
                    if (s.error)
                        goto done;
                    P = lo;
                }
            }
            slimb_t E = 0;
            if (bf_radix_scale_for_digits(&t, &E, a, radix, P, mode, 0)) {
                s.error = 1;
                goto done;
            }
            digits = P;
            n = E;
            if (layout != BF_FORMAT_FIXED) {
                /* Drop trailing zero digits. */
                bf_number q, rr, base;
                bf_number_init(ctx, &q);
                bf_number_init(ctx, &rr);
                bf_number_init(ctx, &base);
                bf_from_uint64(&base, (limb_t)radix);
                // One division by the radix removes one digit. The loop stops at the first
                // non-zero remainder, and at least one digit stays.
                while (digits > 1) {
                    int st = bf_divrem(&q, &rr, &t, &base, BF_PREC_INF, BF_ROUND_TOWARD_ZERO, BF_ROUND_TOWARD_ZERO);
                    if ((st & BF_STATUS_NO_MEMORY) || !bf_is_zero(&rr))
                        break;
                    // The quotient's limbs move to t, so q is initialised afresh before the next
                    // division writes to it.
                    bf_take_value(&t, &q);
                    bf_number_init(ctx, &q);
                    digits--;
                }
                bf_number_release(&q);
                bf_number_release(&rr);
                bf_number_release(&base);
            }
        }
        if (prefix)
            text_buffer_append_string(&s, prefix);
        int is_zero = bf_is_zero(&t);
        if (is_zero)
            n = 1;
        // n is the number of digits before the point. In decimal, 0.000001 has n = -5 and is
        // written out, while 0.0000001 has n = -6 and gets an exponent. At the large end the limit
        // is n_max.
        int exp_notation = (flags & BF_FORMAT_FORCE_EXPONENT) || n <= -6 || n > (slimb_t)n_max;
        if (exp_notation) {
            bf_emit_digits(&s, &t, radix, digits, 1, decimal, n);
            // One digit stands before the point, so the exponent is one less than n. Power-of-two
            // radices up to 16 give it in bits after a p, which is why it is multiplied by b; the
            // mark @ avoids confusion where e is a digit.
            slimb_t e = n - 1;
            if (b && radix <= 16) {
                if (flags & BF_FORMAT_SCRIPT)
                    text_buffer_printf(&s, "p%+lld", (long long)(e * b));
                else
                    text_buffer_printf(&s, "p%lld", (long long)(e * b));
            } else {
                char c = radix <= 10 ? 'e' : '@';
                if (flags & BF_FORMAT_SCRIPT)
                    text_buffer_printf(&s, "%c%+lld", c, (long long)e);
                else
                    text_buffer_printf(&s, "%c%lld", c, (long long)e);
            }
        } else if (n <= 0) {
            text_buffer_append_string(&s, "0.");
            text_buffer_append_repeat(&s, '0', -n);
            bf_emit_digits(&s, &t, radix, digits, digits, decimal, n);
        } else if ((slimb_t)digits <= n) {
            bf_emit_digits(&s, &t, radix, digits, digits, decimal, n);
            text_buffer_append_repeat(&s, '0', n - (slimb_t)digits);
        } else {
            bf_emit_digits(&s, &t, radix, digits, (limb_t)n, decimal, n);
        }
    }
done:
    bf_number_release(&t);
    // The terminator is part of the buffer but not of the reported length. A failure in one of the
    // appends, this one included, shows up in the test below, which frees what was built.
    text_buffer_append_char(&s, '\0');
    if (s.error) {
        if (s.bytes)
            bf_free(ctx, s.bytes);
        if (length)
            *length = 0;
        return NULL;
    }
    if (length)
        *length = s.size - 1;
    return s.bytes;
}

char *bf_to_text(size_t *length, const bf_number *a, int radix, limb_t prec, uint32_t flags)
{
    return bf_ftoa_internal(length, a, radix, prec, flags, 0);
}
