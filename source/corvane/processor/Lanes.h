/*
 * Wraps four floats in one value type, so a sample loop is written once and built either on an
 * SSE2 register or on a plain array. The preprocessor picks one of two bodies for the struct, and
 * both offer callers the same operations. Values come in through of, all, load or threeThenOne,
 * pass through the arithmetic and leave through the store functions. Comparisons give masks
 * instead of bools, and select turns a mask into a choice per lane, so the loop needs no branch.
 */
#pragma once

// Four floats processed side by side: SSE2 where the target has it, plain arrays elsewhere.
// Every operation is the lane-wise IEEE operation, so results match scalar code bit for bit.

#if ! defined(VORNEL_LANES_PORTABLE) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64))
 #define VORNEL_LANES_SSE2 1
 #include <emmintrin.h>
#else
 #define VORNEL_LANES_SSE2 0
 #include <algorithm>
 #include <cmath>
 #include <cstdint>
 #include <cstring>
#endif

namespace corvane
{
    struct Lanes
    {
#if VORNEL_LANES_SSE2
        __m128 v;

        static Lanes of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
        static Lanes all (float x) noexcept { return { _mm_set1_ps (x) }; }
        // The unaligned load takes any float address, but all four floats from p onwards must be
        // readable.
        static Lanes load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
        void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

        friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
        friend Lanes operator- (Lanes a, Lanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
        friend Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
        friend Lanes operator/ (Lanes a, Lanes b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

        // std::min / std::max semantics: (b < a) ? b : a and (a < b) ? b : a.
        friend Lanes min (Lanes a, Lanes b) noexcept { return { _mm_min_ps (b.v, a.v) }; }
        // The operands are swapped because _mm_max_ps returns its second one when either is NaN or
        // both are equal. So a NaN in b gives a: max (0.5, NaN) is 0.5, while max (NaN, 0.5) stays
        // NaN.
        friend Lanes max (Lanes a, Lanes b) noexcept { return { _mm_max_ps (b.v, a.v) }; }
        // -0.0f has just the sign bit set, and andnot clears that bit in a. A NaN stays a NaN.
        friend Lanes abs (Lanes a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }

        // Masks: all bits set where the comparison holds.
        friend Lanes operator>= (Lanes a, Lanes b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
        friend Lanes operator> (Lanes a, Lanes b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
        friend Lanes operator<= (Lanes a, Lanes b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
        friend Lanes operator== (Lanes a, Lanes b) noexcept { return { _mm_cmpeq_ps (a.v, b.v) }; }
        friend Lanes operator& (Lanes a, Lanes b) noexcept { return { _mm_and_ps (a.v, b.v) }; }

        // mask ? a : b, lane by lane.
        static Lanes select (Lanes mask, Lanes a, Lanes b) noexcept
        {
            // Works bit by bit: bits under the mask come from a, the rest from b. A lane of the
            // mask must therefore be all ones or all zeros, as the comparisons make it; anything
            // between would mix the bits of both values.
            return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
        }

        // { first[i0], first[i1], second[i2], second[i3] }
        template <int i0, int i1, int i2, int i3>
        static Lanes shuffle (Lanes first, Lanes second) noexcept
        {
            // _MM_SHUFFLE names the highest lane first, so the indices go in reverse to keep i0
            // for lane 0.
            return { _mm_shuffle_ps (first.v, second.v, _MM_SHUFFLE (i3, i2, i1, i0)) };
        }

        // { a, a, a, b }
        static Lanes threeThenOne (float a, float b) noexcept { return { _mm_setr_ps (a, a, a, b) }; }

        void storeFirst (float* p) const noexcept { _mm_store_ss (p, v); }
        // _mm_store_ss writes lane 0, so the upper half is moved down first: { a, b, c, d }
        // becomes { c, d, c, d } and c is stored.
        void storeThird (float* p) const noexcept { _mm_store_ss (p, _mm_movehl_ps (v, v)); }

        static void transpose (Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) noexcept
        {
            _MM_TRANSPOSE4_PS (r0.v, r1.v, r2.v, r3.v);
        }
#else
        float v[4];

        static Lanes of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
        static Lanes all (float x) noexcept { return { { x, x, x, x } }; }
        static Lanes load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
        void store (float* p) const noexcept { for (int i = 0; i < 4; ++i) p[i] = v[i]; }

        template <typename Op>
        static Lanes zip (Lanes a, Lanes b, Op op) noexcept
        {
            Lanes r;
            for (int i = 0; i < 4; ++i)
                r.v[i] = op (a.v[i], b.v[i]);
            return r;
        }

        // All ones is a NaN when read as a float, so a mask is built and tested through its bits,
        // never as a number.
        static float maskOf (bool x) noexcept
        {
            const std::uint32_t bits = x ? 0xffffffffu : 0u;
            float f;
            std::memcpy (&f, &bits, sizeof (f));
            return f;
        }

        static std::uint32_t bitsOf (float f) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &f, sizeof (bits));
            return bits;
        }

        friend Lanes operator+ (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return x + y; }); }
        friend Lanes operator- (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return x - y; }); }
        friend Lanes operator* (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return x * y; }); }
        friend Lanes operator/ (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return x / y; }); }
        friend Lanes min (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return std::min (x, y); }); }
        friend Lanes max (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return std::max (x, y); }); }
        friend Lanes abs (Lanes a) noexcept { return zip (a, a, [] (float x, float) { return std::abs (x); }); }
        friend Lanes operator>= (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return maskOf (x >= y); }); }
        friend Lanes operator> (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return maskOf (x > y); }); }
        friend Lanes operator<= (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return maskOf (x <= y); }); }
        friend Lanes operator== (Lanes a, Lanes b) noexcept { return zip (a, b, [] (float x, float y) { return maskOf (x == y); }); }
        // For masks: a lane becomes all ones when the operands share a set bit, which equals a
        // bitwise and if both are all ones or zero. On other bit patterns it gives a mask, not the
        // common bits.
        friend Lanes operator& (Lanes a, Lanes b) noexcept
        {
            return zip (a, b, [] (float x, float y) { return maskOf ((bitsOf (x) & bitsOf (y)) != 0); });
        }

        static Lanes select (Lanes mask, Lanes a, Lanes b) noexcept
        {
            Lanes r;
            for (int i = 0; i < 4; ++i)
                r.v[i] = bitsOf (mask.v[i]) != 0 ? a.v[i] : b.v[i];
            return r;
        }

        template <int i0, int i1, int i2, int i3>
        static Lanes shuffle (Lanes first, Lanes second) noexcept { return of (first.v[i0], first.v[i1], second.v[i2], second.v[i3]); }

        static Lanes threeThenOne (float a, float b) noexcept { return of (a, a, a, b); }
        void storeFirst (float* p) const noexcept { *p = v[0]; }
        void storeThird (float* p) const noexcept { *p = v[2]; }

        static void transpose (Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) noexcept
        {
            // The inputs are copied first, since out points at the same four objects and writing
            // r0 would destroy lanes the later rows still need. Lane 0 of r1 ends up as lane 1 of
            // r0.
            const Lanes rows[4] = { r0, r1, r2, r3 };
            Lanes* out[4] = { &r0, &r1, &r2, &r3 };
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    out[i]->v[j] = rows[j].v[i];
        }
#endif
    };
}
