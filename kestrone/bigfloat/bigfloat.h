/*
 * bigfloat: arbitrary-precision binary floating-point numbers (and a small
 * decimal companion for exact text conversion).
 *
 * Plain C-style records and functions; no engine header. Every operation
 * takes its result record first, returns an or-ed status word and never
 * throws: failures are status bits and a NaN result. Limb arrays are drawn
 * from the context's realloc-style callback.
 */
#ifndef BIGFLOAT_H
#define BIGFLOAT_H

#include <stddef.h>
#include <stdint.h>

typedef uint64_t limb_t;
typedef int64_t slimb_t;

/* Special exponents (numbers without limbs). */
#define BF_EXP_ZERO INT64_MIN
#define BF_EXP_INF (INT64_MAX - 1)
#define BF_EXP_NAN INT64_MAX

/* Exact precision: only for operations whose exact result is finite. */
#define BF_PREC_INF ((limb_t)0x3fffffffffffffff)

/* Flags word: rounding mode in bits 0-2. */
enum {
    BF_ROUND_NEAREST_EVEN = 0,
    BF_ROUND_TOWARD_ZERO = 1,
    BF_ROUND_DOWN = 2,
    BF_ROUND_UP = 3,
    BF_ROUND_NEAREST_AWAY = 4,
    BF_ROUND_AWAY = 5,
    BF_ROUND_FAITHFUL = 6,
};
#define BF_ROUND_MASK 7u
#define BF_SUBNORMALS (1u << 3)
#define BF_PREC_FROM_POINT (1u << 4)
#define BF_EXP_CODE_SHIFT 5
#define BF_EXP_CODE_MASK 0x3fu
#define BF_EXP_CODE(e) ((uint32_t)(e) << BF_EXP_CODE_SHIFT)
/* The widest exponent range (used for intermediate results). */
#define BF_EXP_CODE_WIDEST 63
/* The exponent range of an IEEE double. */
#define BF_EXP_CODE_DOUBLE 50

/* Status word. */
#define BF_STATUS_INVALID 0x01
#define BF_STATUS_DIV_BY_ZERO 0x02
#define BF_STATUS_OVERFLOW 0x04
#define BF_STATUS_UNDERFLOW 0x08
#define BF_STATUS_INEXACT 0x10
#define BF_STATUS_NO_MEMORY 0x20

/* Text parsing flags (beside the rounding bits). */
#define BF_TEXT_NO_HEX 0x10000u
#define BF_TEXT_BIN_OCT 0x20000u
#define BF_TEXT_NO_NAN_INF 0x40000u
#define BF_TEXT_RETURN_EXPONENT 0x80000u

/* Text formatting flags (beside the rounding bits). */
#define BF_FORMAT_FIXED 0u
#define BF_FORMAT_FRACTION 0x10000u
#define BF_FORMAT_FREE 0x20000u
#define BF_FORMAT_FREE_MIN 0x30000u
#define BF_FORMAT_LAYOUT_MASK 0x30000u
#define BF_FORMAT_FORCE_EXPONENT 0x100000u
#define BF_FORMAT_PREFIX 0x200000u
#define BF_FORMAT_SCRIPT 0x400000u

/* bf_pow: 1 and -1 to an infinite or NaN power are NaN (the script rule). */
#define BF_POW_SCRIPT 0x10000u

typedef void *bf_realloc_func(void *opaque, void *ptr, size_t size);

struct bf_number_context;
struct ntt_tables;

typedef struct bf_number {
    struct bf_number_context *context;
    int32_t sign;
    slimb_t exponent;
    limb_t length;
    limb_t *limbs;
} bf_number;

/* Decimal numbers: each limb holds 19 decimal digits. */
typedef bf_number bfdec_number;

typedef struct bf_constant_cache {
    bf_number number;
    limb_t precision;
} bf_constant_cache;

typedef struct bf_number_context {
    void *opaque;
    bf_realloc_func *realloc_func;
    bf_constant_cache ln2_cache;
    bf_constant_cache second_cache;
    struct ntt_tables *ntt;
} bf_number_context;

typedef int (*bf_binary_op)(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags);

#ifdef __cplusplus
extern "C" {
#endif

/* Context. */
void bf_context_setup(bf_number_context *ctx, bf_realloc_func *func, void *opaque);
void bf_context_release_caches(bf_number_context *ctx);
void bf_context_finish(bf_number_context *ctx);

/* Life of a number. */
void bf_number_init(bf_number_context *ctx, bf_number *r);
void bf_number_release(bf_number *r);
int bf_resize_limbs(bf_number *r, limb_t count);
void bf_make_nan(bf_number *r);
void bf_make_zero(bf_number *r, int sign);
void bf_make_infinity(bf_number *r, int sign);
int bf_copy_value(bf_number *r, const bf_number *a);
void bf_take_value(bf_number *r, bf_number *a);
int bf_apply_with_alias_guard(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags,
                              bf_binary_op op);

static inline int bf_is_nan(const bf_number *a) { return a->exponent == BF_EXP_NAN; }
static inline int bf_is_zero(const bf_number *a) { return a->exponent == BF_EXP_ZERO; }
static inline int bf_is_finite(const bf_number *a) { return a->exponent < BF_EXP_INF; }

/* Machine numbers. */
int bf_from_uint64(bf_number *r, uint64_t v);
int bf_from_int64(bf_number *r, int64_t v);
int bf_from_double(bf_number *r, double d);
int bf_to_double(const bf_number *a, double *out, int rounding);
int bf_to_int64(int64_t *out, const bf_number *a, uint32_t flags);
int bf_to_uint64(uint64_t *out, const bf_number *a, uint32_t flags);

/* Comparison. */
int bf_compare_mantissas(const bf_number *a, const bf_number *b);
int bf_compare_magnitudes(const bf_number *a, const bf_number *b);
int bf_compare_values(const bf_number *a, const bf_number *b);

/* Rounding. */
int __bf_round(bf_number *r, limb_t prec, uint32_t flags, limb_t l, int status);
int bf_renormalise(bf_number *r, limb_t prec, uint32_t flags);
int bf_overflow_result(bf_number *r, int sign, limb_t prec, uint32_t flags);
int bf_scale_by_power_of_two(bf_number *r, slimb_t e, limb_t prec, uint32_t flags);
int bf_round_to_integer(bf_number *r, int rounding);

/* Arithmetic. */
int bf_add_signed(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags, int negate);
int bf_sum(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags);
int bf_difference(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags);
int bf_add_int64(bf_number *r, const bf_number *a, int64_t v, limb_t prec, uint32_t flags);
int bf_product(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags);
int bf_multiply_uint64(bf_number *r, const bf_number *a, uint64_t v, limb_t prec, uint32_t flags);
int bf_multiply_int64(bf_number *r, const bf_number *a, int64_t v, limb_t prec, uint32_t flags);
int bf_quotient(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags);
int bf_divrem(bf_number *q, bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags,
              int quotient_rounding);
int bf_remainder(bf_number *r, const bf_number *a, const bf_number *b, limb_t prec, uint32_t flags,
                 int quotient_rounding);
/* Quotient rounding value selecting Euclidean division (remainder never negative). */
#define BF_DIVREM_EUCLIDEAN 6

/* Limb-array routines (little-endian limbs). */
void mp_multiply_schoolbook(limb_t *result, const limb_t *a, limb_t na, const limb_t *b, limb_t nb);
int mp_multiply(bf_number_context *ctx, limb_t *result, const limb_t *a, limb_t na, const limb_t *b, limb_t nb);
int mp_divide_normalised(bf_number_context *ctx, limb_t *quotient, limb_t *a, limb_t na, const limb_t *b, limb_t nb);
int mp_reciprocal(bf_number_context *ctx, limb_t *result, const limb_t *a, limb_t n);

/* Transform multiplication. */
#define BF_NTT_THRESHOLD 100
#define BF_NEWTON_DIVISION_THRESHOLD 50
int ntt_multiply_limbs(bf_number_context *ctx, limb_t *result, const limb_t *a, limb_t na, const limb_t *b,
                       limb_t nb);
void ntt_size_for_length(limb_t n, int *log2_size, int *digit_bits, int *moduli);
/* Test and benchmark switch: 0 = automatic (the threshold), 1 = never, 2 = always. */
void bf_set_ntt_mode(int mode);

/* Square roots and powers. */
limb_t mp_sqrt_64(limb_t a, limb_t *remainder);
int mp_sqrt_128(limb_t *s, limb_t *a);
limb_t isqrt_uint64(limb_t a);
int mp_sqrtrem_limbs(bf_number_context *ctx, limb_t *s, limb_t *a, limb_t n);
int bf_sqrt(bf_number *r, const bf_number *a, limb_t prec, uint32_t flags);
int bf_integer_sqrt_remainder(bf_number *r, bf_number *remainder, const bf_number *a);
int bf_pow_ui(bf_number *r, const bf_number *a, uint64_t e, limb_t prec, uint32_t flags);
int bf_power_of_radix(bf_number *r, limb_t radix, limb_t e, limb_t prec, uint32_t flags);

/* Bitwise logic on integers (infinite two's complement). */
int bf_logic_op(bf_number *r, const bf_number *a, const bf_number *b, int op);
int bf_bitwise_or(bf_number *r, const bf_number *a, const bf_number *b);
int bf_bitwise_xor(bf_number *r, const bf_number *a, const bf_number *b);
int bf_bitwise_and(bf_number *r, const bf_number *a, const bf_number *b);

/* Decimal numbers. */
int mp_decimal_digit_at(const limb_t *limbs, limb_t l, slimb_t p);
limb_t mp_shr_dec(limb_t *result, const limb_t *limbs, limb_t n, int k, limb_t high);
int bfdec_renormalise(bfdec_number *r, limb_t prec, uint32_t flags);
int __bfdec_round(bfdec_number *r, limb_t prec, uint32_t flags, limb_t l);

/* Exponential, logarithm and power. */
int bf_rounding_is_settled(const bf_number *a, limb_t prec, int rounding, limb_t k);
int bf_log(bf_number *r, const bf_number *a, limb_t prec, uint32_t flags);
int bf_exp(bf_number *r, const bf_number *a, limb_t prec, uint32_t flags);
int bf_pow(bf_number *r, const bf_number *x, const bf_number *y, limb_t prec, uint32_t flags);
int bf_ln2(bf_number *r, limb_t prec, uint32_t flags);

/* Text. */
int bf_from_text(bf_number *r, const char *text, const char **end, int radix, limb_t prec, uint32_t flags);
int bf_atof_internal(bf_number *r, slimb_t *exponent, const char *text, const char **end, int radix, limb_t prec,
                     uint32_t flags, int decimal);
char *bf_to_text(size_t *length, const bf_number *a, int radix, limb_t prec, uint32_t flags);
char *bf_ftoa_internal(size_t *length, const bf_number *a, int radix, limb_t prec, uint32_t flags, int decimal);
/* Frees a text returned by bf_to_text through the context's allocator. */
void bf_free_text(bf_number_context *ctx, char *text);
slimb_t bf_log2_radix_scale(slimb_t a, int radix, int inverse, int ceiling);

#ifdef __cplusplus
}
#endif

#endif
