/*
 * Row kernels that widen packed 3-byte pixels to 4-byte ones with a zero fourth byte, and that set
 * the fourth byte of 4-byte pixels to 255. Processor support is probed once and cached in
 * function-local statics. Each vector kernel moves the caller's X past the whole blocks it
 * handled. Widen24 and MakeOpaque32 then finish with a 4-pixel step and a one-pixel loop, so any
 * Count, including 0, is completed.
 */
#include "platform/gdi/PixelRows.h"
// GCC 12's AVX-512 headers draw false warnings about their own undefined
// vectors.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#include <cstdint>
#include <cstring>

namespace GdiRows {

bool HaveAVX2()
{
    static const bool Has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return Has;
}

bool HaveAVX512()
{
    static const bool Has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return Has;
}

// Each step reads exactly 48 source bytes, because the 0x0FFF mask loads twelve dwords and
// masked-off elements are not read. It writes 64 bytes, so no byte beyond pixel X+15 is touched on
// either side.
__attribute__((target("avx512f,avx512bw"))) void Widen24AVX512(const Byte* S, Byte* D, Integer& X, Integer Count)
{
    // Twelve dwords hold sixteen pixels; each 128-bit lane takes the three
    // dwords of its four pixels, then the bytes move into place.
    const __m512i Spread = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    // In each 128-bit lane, Spread places that lane's three dwords first. Bytes then copies byte
    // triples 0–2, 3–5, 6–8 and 9–11 into the four pixel slots, and the -128 entries have the high
    // bit set, so shuffle_epi8 writes 0 there.
    const __m512i Bytes =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128));
    for (; X + 16 <= Count; X += 16) {
        const __m512i V = _mm512_maskz_loadu_epi32(0x0FFF, S + size_t(X) * 3);
        _mm512_storeu_si512(D + size_t(X) * 4, _mm512_shuffle_epi8(_mm512_permutexvar_epi32(Spread, V), Bytes));
    }
}

// Eight pixels: six dwords spread over the eight lanes, then each lane's
// three bytes into place and its fourth 0.
__attribute__((target("avx2"))) inline void WidenEightAVX2(const Byte* S, Byte* D)
{
    const __m256i Spread = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
    // shuffle_epi8 works inside each 128-bit lane, so both halves use the same pattern: Spread
    // gives dwords 0–2 to the low half and 3–5 to the high half.
    const __m256i Bytes = _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 0, 1, 2, -128,
        3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    const __m256i Six = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    // Masking the top two dwords keeps the load to the 24 bytes of the eight pixels, never past
    // them.
    const __m256i V = _mm256_maskload_epi32(reinterpret_cast<const int*>(S), Six);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D),
        _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(V, Spread), Bytes));
}

__attribute__((target("avx2"))) void Widen24AVX2(const Byte* S, Byte* D, Integer& X, Integer Count)
{
    // Four blocks a step: a 4K row is 480 of them.
    for (; X + 32 <= Count; X += 32) {
        const Byte* From = S + size_t(X) * 3;
        Byte* To = D + size_t(X) * 4;
        WidenEightAVX2(From, To);
        WidenEightAVX2(From + 24, To + 32);
        WidenEightAVX2(From + 48, To + 64);
        WidenEightAVX2(From + 72, To + 96);
    }
    // Groups of eight left after the 32-pixel steps; fewer than eight pixels remain for the
    // caller.
    for (; X + 8 <= Count; X += 8)
        WidenEightAVX2(S + size_t(X) * 3, D + size_t(X) * 4);
}

void Widen24(const Byte* S, Byte* D, Integer Count)
{
    Integer X = 0;
    // AVX-512 is tried first, so on a processor with both only the 16-pixel kernel runs. With
    // Count 37 it leaves X at 32, the 4-pixel step handles 32–35, and the last loop handles 36.
    if (HaveAVX512())
        Widen24AVX512(S, D, X, Count);
    else if (HaveAVX2())
        Widen24AVX2(S, D, X, Count);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Four pixels from three words where no vector path took them.
    for (; X + 4 <= Count; X += 4) {
        // memcpy reads the twelve bytes without needing aligned words.
        std::uint32_t W[3];
        std::memcpy(W, S + size_t(X) * 3, 12);
        // Pixel 1 is bytes 3–5: the top byte of W[0] plus the low two bytes of W[1] shifted up by
        // 8. Each P keeps a zero top byte, which becomes the fourth pixel byte.
        const std::uint32_t P[4] = { W[0] & 0xFFFFFF, (W[0] >> 24) | ((W[1] & 0xFFFF) << 8),
            (W[1] >> 16) | ((W[2] & 0xFF) << 16), W[2] >> 8 };
        std::memcpy(D + size_t(X) * 4, P, 16);
    }
#endif
    for (; X < Count; ++X) {
        D[size_t(X) * 4] = S[size_t(X) * 3];
        D[size_t(X) * 4 + 1] = S[size_t(X) * 3 + 1];
        D[size_t(X) * 4 + 2] = S[size_t(X) * 3 + 2];
        D[size_t(X) * 4 + 3] = 0;
    }
}

namespace {

// ORs 0xFF000000 into eight little-endian dwords, setting byte 3 of each pixel and keeping bytes
// 0–2.
__attribute__((target("avx2"))) inline void OpaqueEightAVX2(Byte* At)
{
    __m256i* P = reinterpret_cast<__m256i*>(At);
    _mm256_storeu_si256(P, _mm256_or_si256(_mm256_loadu_si256(P), _mm256_set1_epi32(int(0xFF000000u))));
}

__attribute__((target("avx2"))) void MakeOpaque32AVX2(Byte* Row, Integer& X, Integer Count)
{
    for (; X + 32 <= Count; X += 32) {
        Byte* At = Row + size_t(X) * 4;
        OpaqueEightAVX2(At);
        OpaqueEightAVX2(At + 32);
        OpaqueEightAVX2(At + 64);
        OpaqueEightAVX2(At + 96);
    }
    for (; X + 8 <= Count; X += 8)
        OpaqueEightAVX2(Row + size_t(X) * 4);
}

} // namespace

void MakeOpaque32(Byte* Row, Integer Count)
{
    Integer X = 0;
    // This kernel has no AVX-512 path; only AVX2 is tried.
    if (HaveAVX2())
        MakeOpaque32AVX2(Row, X, Count);
    // A GCC vector of four 32-bit lanes. `|=` acts on each lane, and memcpy removes any alignment
    // requirement on Row.
    typedef std::uint32_t TFour __attribute__((vector_size(16)));
    const TFour Opaque = { 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u };
    for (; X + 4 <= Count; X += 4) {
        TFour Pixels;
        std::memcpy(&Pixels, Row + size_t(X) * 4, sizeof Pixels);
        Pixels |= Opaque;
        std::memcpy(Row + size_t(X) * 4, &Pixels, sizeof Pixels);
    }
    // The last 0–3 pixels are set one byte at a time.
    for (; X < Count; ++X)
        Row[size_t(X) * 4 + 3] = 0xFF;
}

} // namespace GdiRows
