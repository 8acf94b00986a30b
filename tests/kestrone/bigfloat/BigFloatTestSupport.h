// Helpers shared by the big-number library tests: a counting allocator, the
// operand generator the table script also uses, and integer fingerprints.
#pragma once

#include <bigfloat.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

// The tables name operands by recipe instead of by digits: operand() turns a spec into a number,
// and the same seed gives the same limbs again. limbs must be at least 1, because operand() looks
// at the last limb it made.
struct OperandSpec {
    int kind;
    int limbs;
    uint64_t seed;
    int sign;
};

// Stands in for a huge integer in the tables. Two results count as equal when sign, bit length,
// residue modulo 2^61 - 1 and low 64 bits all agree, so an error in the high limbs shows in mod
// even when low is right.
struct Fingerprint {
    int sign;
    uint64_t bits;
    uint64_t mod;
    uint64_t low;
    bool operator==(const Fingerprint &o) const
    {
        return sign == o.sign && bits == o.bits && mod == o.mod && low == o.low;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Fingerprint &f)
{
    return os << "{sign " << f.sign << ", bits " << f.bits << ", mod " << std::hex << f.mod << ", low " << f.low
              << std::dec << "}";
}

struct ArithmeticCase {
    OperandSpec a, b;
    Fingerprint sum, difference, product;
};
struct DivremCase {
    OperandSpec a, b;
    int mode;
    Fingerprint quotient, remainder;
};
struct RoundedCase {
    int op; // 0 sum, 1 difference, 2 product, 3 quotient, 4 square root of |a|
    OperandSpec a, b;
    int shift; // b is scaled by 2^shift
    unsigned prec;
    int mode;
    const char *mantissa; // result = mantissa x 2^exponent (hex, odd)
    long long exponent;
    int inexact;
};
struct SqrtCase {
    OperandSpec a;
    Fingerprint root, remainder;
};
struct PowCase {
    OperandSpec a;
    uint64_t e;
    Fingerprint result;
};
struct LogicCase {
    OperandSpec a, b;
    Fingerprint andResult, orResult, xorResult;
};
struct TextCase {
    int radix;
    OperandSpec a;
    size_t length;
    uint64_t hash;
};
struct DecimalTextCase {
    const char *text;   // parses to the double with these bits
    uint64_t bits;
    unsigned prec;      // digits after the point of the fraction layout
    const char *fixed;  // that double printed with prec digits
};
struct TranscendentalCase {
    int fn; // 0 log, 1 exp, 2 x^(3/4), 3 x^(-5/2)
    long long mantissa;
    int shift;
    unsigned prec;
    int mode;
    const char *resultMantissa;
    long long resultExponent;
};

// A realloc-style allocator that counts live blocks and can fail its n-th
// call that allocates or grows a block.
struct CountingAllocator {
    long live = 0;
    long calls = 0;
    long failAt = 0; // 0: never fail
    std::unordered_map<void *, size_t> sizes;

    static void *callback(void *opaque, void *ptr, size_t size)
    {
        auto *self = static_cast<CountingAllocator *>(opaque);
        if (size == 0) {
            if (ptr) {
                self->live--;
                self->sizes.erase(ptr);
                std::free(ptr);
            }
            return nullptr;
        }
        // Shrinking is neither counted nor failed. A refused growth returns before realloc, so the
        // old block and its entry in sizes stay valid for the caller.
        if (!ptr || size > self->sizes[ptr]) {
            self->calls++;
            if (self->failAt && self->calls == self->failAt)
                return nullptr;
        }
        void *p = std::realloc(ptr, size);
        if (!p)
            return nullptr;
        // The old entry goes before the new one is written, because realloc may return the same
        // address and a later erase would drop the fresh size.
        if (!ptr)
            self->live++;
        else
            self->sizes.erase(ptr);
        self->sizes[p] = size;
        return p;
    }
};

class BigFloatTest : public ::testing::Test {
protected:
    void SetUp() override { bf_context_setup(&ctx, CountingAllocator::callback, &alloc); }
    // Numbers are released before the context is finished, since their limbs come from its
    // allocator; only then can live be expected to reach 0. The transform mode takes no context,
    // so it is put back by hand for the next test.
    void TearDown() override
    {
        for (bf_number *n : owned) {
            bf_number_release(n);
            delete n;
        }
        owned.clear();
        bf_context_finish(&ctx);
        bf_set_ntt_mode(0);
        EXPECT_EQ(alloc.live, 0) << "limb arrays leaked";
    }

    // The fixture owns the number until TearDown(), so tests must not release or delete it.
    bf_number *num()
    {
        bf_number *n = new bf_number;
        bf_number_init(&ctx, n);
        owned.push_back(n);
        return n;
    }

    // Advances the caller's state by a fixed step and mixes a copy of it, wrapping modulo 2^64.
    // The number of draws matters: one more or fewer changes the limbs that follow.
    static uint64_t splitmix(uint64_t &state)
    {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Exact integer from limbs (least significant first).
    void setLimbs(bf_number *r, const std::vector<uint64_t> &limbs, int sign)
    {
        ASSERT_EQ(bf_resize_limbs(r, limbs.size()), 0);
        std::memcpy(r->limbs, limbs.data(), limbs.size() * 8);
        // The binary point sits above the top limb, so k limbs of integer get exponent 64k. For
        // the single limb 5, renormalising moves the top bit up by 61 places and leaves exponent
        // 3, as 5 = 0.101b x 2^3.
        r->exponent = 64 * (int64_t)limbs.size();
        r->sign = sign;
        bf_renormalise(r, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    }

    bf_number *operand(const OperandSpec &s, int64_t shift = 0)
    {
        std::vector<uint64_t> limbs;
        uint64_t st = s.seed;
        for (int i = 0; i < s.limbs; i++) {
            // One draw is made per limb even when the kind ignores it.
            uint64_t x = splitmix(st), v;
            switch (s.kind) {
            case 0:
                v = x;
                break;
            case 1:
                v = ~0ull;
                break;
            case 2:
                // The test for the top limb comes first, so a one-limb operand of this kind is
                // 2^63 and has no random part.
                v = i == s.limbs - 1 ? 1ull << 63 : (i == 0 ? x : 0);
                break;
            default:
                // Low bits 00 give an empty limb, 01 a full one, and 10 or 11 take a second draw,
                // which shifts the sequence for the limbs after it.
                v = (x & 3) == 0 ? 0 : (x & 3) == 1 ? ~0ull : splitmix(st);
            }
            limbs.push_back(v);
        }
        // A zero top limb would make the number shorter than its spec says, or zero altogether.
        if (limbs.back() == 0)
            limbs.back() = 1;
        bf_number *r = num();
        setLimbs(r, limbs, s.sign);
        bf_scale_by_power_of_two(r, shift, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        return r;
    }

    // Number from hex text ("-1f"), scaled by 2^exponent.
    bf_number *fromHex(const char *text, int64_t exponent = 0)
    {
        int sign = 0;
        if (*text == '-') {
            sign = 1;
            text++;
        }
        std::vector<uint64_t> limbs;
        size_t n = std::strlen(text);
        // Cuts 16 digits at a time from the end, so the limbs come out least significant first.
        // Seventeen digits give one full limb and then a limb from the single leading digit.
        for (size_t end = n; end > 0;) {
            size_t start = end >= 16 ? end - 16 : 0;
            limbs.push_back(std::strtoull(std::string(text + start, end - start).c_str(), nullptr, 16));
            end = start;
        }
        bf_number *r = num();
        setLimbs(r, limbs, sign);
        bf_scale_by_power_of_two(r, exponent, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        return r;
    }

    bf_number *fromInt(int64_t v)
    {
        bf_number *r = num();
        bf_from_int64(r, v);
        return r;
    }

    // Fingerprint of an integer-valued number.
    static Fingerprint fingerprint(const bf_number *a)
    {
        Fingerprint f{0, 0, 0, 0};
        // Zero has no limbs, and its sign is dropped here.
        if (a->length == 0)
            return f;
        const uint64_t p = (1ull << 61) - 1;
        unsigned __int128 acc = 0;
        for (uint64_t i = a->length; i-- > 0;) {
            // acc stays below 2^61, so shifting it by 64 and adding a limb needs at most 125 bits.
            acc = (acc << 64 | a->limbs[i]) % p;
        }
        int64_t s = 64 * (int64_t)a->length - a->exponent; // value = mantissa / 2^s
        // 2^61 is 1 modulo p, so dividing by 2^s is the same as doubling (-s mod 61) times. For 5
        // in one limb s is 61 and k is 0; for s = 3, k is 58.
        int64_t k = ((-s) % 61 + 61) % 61;
        for (int64_t i = 0; i < k; i++)
            acc = (acc * 2) % p;
        f.sign = a->sign;
        f.bits = (uint64_t)a->exponent;
        f.mod = (uint64_t)acc;
        // low 64 bits of the integer
        uint64_t low = 0;
        for (int bit = 0; bit < 64; bit++) {
            // Positions below the mantissa or past its last limb read as zero bits; s is negative
            // when trailing zero limbs are not stored.
            int64_t pos = s + bit;
            if (pos >= 0 && (uint64_t)(pos >> 6) < a->length && ((a->limbs[pos >> 6] >> (pos & 63)) & 1))
                low |= 1ull << bit;
        }
        f.low = low;
        return f;
    }

    CountingAllocator alloc;
    bf_number_context ctx;
    std::vector<bf_number *> owned;
};
