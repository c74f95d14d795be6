// Fixed-point kernel of the SSE path for processors with the AVX-512 byte and word instructions
// and byte permutes, on 512-bit registers: 32 pixels at a time, the chroma of a block gathered
// by one permute in the order that lets packs and unpacks leave the output bytes in sequence; a
// row's end with masked loads and stores.
#include "fixed_point.h"
#include "kernels.h"

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace pixaro {
namespace {

using Table = std::array<std::uint8_t, 64>;

// A block's 32 pixels are computed in the order that packs and unpacks, which work inside
// 128-bit lanes, turn into pixels in sequence (see Bgrx64): word j of lane L is pixel 4L + j for
// j < 4 and pixel 16 + 4L + j - 4 for the others.
constexpr int PixelOfWord(int w) {
    const int lane = w / 8, j = w % 8;
    return j < 4 ? 4 * lane + j : 16 + 4 * lane + j - 4;
}

// Chroma gather in that order: an even pixel takes its pair's U and V from the block, an odd
// one the means with the next pair, from bytes 0 and 2 of the pair in the same register
// (`merged`: [mean U, U, mean V, V], see ChromaInRow) or from a second register of means (indices
// from 64).
constexpr Table ChromaPick(bool merged) {
    Table t{};
    for (int w = 0; w < 32; ++w) {
        const int p = PixelOfWord(w), k = p / 2;
        const bool own = p % 2 == 0;
        t[2 * w + 0] = std::uint8_t(own ? 4 * k + 1 : merged ? 4 * k + 0 : 64 + 4 * k + 1);
        t[2 * w + 1] = std::uint8_t(own ? 4 * k + 3 : merged ? 4 * k + 2 : 64 + 4 * k + 3);
    }
    return t;
}

alignas(64) constexpr Table kChromaPick = ChromaPick(false);
alignas(64) constexpr Table kChromaPickMerged = ChromaPick(true);
// The bytes that take the means: the first and third of each pair.
constexpr __mmask64 kMeanBytes = 0x5555555555555555ull;

__m512i Load(const Table& t) {
    return _mm512_load_si512(t.data());
}

__m512i Load512(const std::uint8_t* p) {
    return _mm512_loadu_si512(p);
}

// Asks for the source 1 KB and the destination 2 KB ahead of a 64-pixel run (the destination
// for writing, its four lines). A frame larger than the second-level cache otherwise waits on
// every line it reads and on every line it writes; past a row's or frame's end the hint is
// dropped, never faulted.
[[gnu::always_inline]] inline void PrefetchRun(const std::uint8_t* in, std::uint8_t* out) {
    _mm_prefetch(reinterpret_cast<const char*>(in + 1024), _MM_HINT_T0);
    for (int line = 0; line < 4; ++line)
        _mm_prefetch(reinterpret_cast<const char*>(out + 2048 + 64 * line), _MM_HINT_ET0);
}

// The sums shifted right by 4, not yet saturated, of 32 pixels in the gather's order.
struct Sums {
    __m512i b, g, r;
};

// Chroma of the odd pixels: the mean with the next pair, rounded up. Flipped by 0x80 the
// bytes read as signed samples minus 128.

// From 16 pairs `x` and the 16 that follow each (`next`, shifted by one pair).
[[gnu::always_inline]] inline __m512i Chroma(__m512i x, __m512i next, __m512i pick) {
    return _mm512_xor_si512(_mm512_permutex2var_epi8(x, pick, _mm512_avg_epu8(x, next)),
                            _mm512_set1_epi8(-128));
}

// From the 16 pairs at `in` (`x`) followed in the row by at least two more pairs (the load five
// bytes on ends in the second): averaged from the loads one and five bytes on, the means of each
// pair's U and V with the next pair's fall on the first and third byte of the pair, where `x`
// holds luma; merged into `x` there, one single-source permute gathers them.
[[gnu::always_inline]] inline __m512i ChromaInRow(__m512i x, const std::uint8_t* in, __m512i pick) {
    const __m512i means = _mm512_avg_epu8(Load512(in + 1), Load512(in + 5));
    return _mm512_xor_si512(_mm512_maskz_permutexvar_epi8(
                                ~__mmask64{0}, pick, _mm512_mask_blend_epi8(kMeanBytes, x, means)),
                            _mm512_set1_epi8(-128));
}

// The luma of 16 pairs in the order of the gather: quadwords (4 pixels) 0, 4, 1, 5, ...
[[gnu::always_inline]] inline __m512i OrderedLuma(__m512i x) {
    return _mm512_maskz_permutexvar_epi64(0xFF, _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7), x);
}

// 16 pairs whose luma (`x`) and gathered chroma (`c`) are in the gather's order.
[[gnu::always_inline]] inline Sums Sums32(__m512i x, __m512i c) {
    // (u - 128) << 7 and (v - 128) << 7: weights 128, 0 and 0, 128.
    const __m512i u = _mm512_maddubs_epi16(_mm512_set1_epi16(0x0080), c);
    const __m512i v = _mm512_maddubs_epi16(_mm512_set1_epi16(static_cast<short>(0x8000)), c);
    // 64 * y - 1024 = (y - 16) << 6, from the unsigned luma bytes (weights 64, 0); times
    // 2 * 9535 it is the product ((y - 16) << 7) * 9535, so the high half is the luma term.
    const __m512i y =
        _mm512_sub_epi16(_mm512_maddubs_epi16(x, _mm512_set1_epi16(64)), _mm512_set1_epi16(1024));
    const __m512i ty = _mm512_mulhi_epi16(y, _mm512_set1_epi16(2 * kLuma));
    Sums s;
    s.r =
        _mm512_srai_epi16(_mm512_add_epi16(ty, _mm512_mulhi_epi16(v, _mm512_set1_epi16(kRedV))), 4);
    s.b = _mm512_srai_epi16(_mm512_add_epi16(ty, _mm512_mulhi_epi16(u, _mm512_set1_epi16(kBlueU))),
                            4);
    s.g = _mm512_srai_epi16(
        _mm512_add_epi16(_mm512_add_epi16(ty, _mm512_mulhi_epi16(v, _mm512_set1_epi16(-kGreenV))),
                         _mm512_mulhi_epi16(u, _mm512_set1_epi16(-kGreenU))),
        4);
    return s;
}

// The BGRX bytes of a block's pixels 0-15 and 16-31, in order.
struct Bgrx32 {
    __m512i first, second;
};

// Two blocks' BGRX bytes: each channel of both blocks saturated by one pack and the bytes
// interleaved by unpacks, which leaves pixels 4L..4L+3 of a block in lane L of the low unpack
// and pixels 16 + 4L.. in the high one. Given one block twice, the second result is unused.
[[gnu::always_inline]] inline std::array<Bgrx32, 2> Bgrx64(const Sums& a, const Sums& b) {
    const __m512i bb = _mm512_packus_epi16(a.b, b.b);
    const __m512i gg = _mm512_packus_epi16(a.g, b.g);
    const __m512i rr = _mm512_packus_epi16(a.r, b.r);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bga = _mm512_unpacklo_epi8(bb, gg);
    const __m512i bgb = _mm512_unpackhi_epi8(bb, gg);
    const __m512i r0a = _mm512_unpacklo_epi8(rr, zero);
    const __m512i r0b = _mm512_unpackhi_epi8(rr, zero);
    return {Bgrx32{_mm512_unpacklo_epi16(bga, r0a), _mm512_unpackhi_epi16(bga, r0a)},
            Bgrx32{_mm512_unpacklo_epi16(bgb, r0b), _mm512_unpackhi_epi16(bgb, r0b)}};
}

[[gnu::always_inline]] inline void Store(std::uint8_t* out, const Bgrx32& p) {
    _mm512_storeu_si512(out, p.first);
    _mm512_storeu_si512(out + 64, p.second);
}

// The 32 pixels of the 16 pairs at `in`, whose next pair is in the row too.
[[gnu::always_inline]] inline Sums BlockInRow(const std::uint8_t* in, __m512i merged) {
    const __m512i x = Load512(in);
    return Sums32(OrderedLuma(x), ChromaInRow(x, in, merged));
}

// The row's last n (1-16) pairs, the last one standing for its own next.
void Tail(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t n, __m512i pick) {
    const __mmask64 in_mask = n == 16 ? ~__mmask64{0} : (__mmask64{1} << (4 * n)) - 1;
    const __m512i x = _mm512_maskz_loadu_epi8(in_mask, src);
    const __m512i last = _mm512_set1_epi32(static_cast<int>(n - 1));
    // Pair i takes pair i + 1 as its next, the last pair itself.
    const __m512i following = _mm512_maskz_min_epu32(
        0xFFFF, _mm512_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), last);
    const Sums s = Sums32(OrderedLuma(x),
                          Chroma(x, _mm512_maskz_permutexvar_epi32(0xFFFF, following, x), pick));
    const Bgrx32 p = Bgrx64(s, s)[0];
    const std::uint32_t bytes = 8 * n;
    const __mmask64 out0 = bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
    const __mmask64 out1 = bytes >= 128  ? ~__mmask64{0}
                           : bytes <= 64 ? 0
                                         : (__mmask64{1} << (bytes - 64)) - 1;
    _mm512_mask_storeu_epi8(dst, out0, p.first);
    _mm512_mask_storeu_epi8(dst + 64, out1, p.second);
}

// 4:1:1 -> YUY2, four groups (48 bytes and the next group's first chroma word) per 64 output
// bytes. Each output byte is the floor mean of the two input bytes the tables name (one byte
// twice where no mean is taken); the floor mean of a and b is ~avg_ceil(~a, ~b).
constexpr std::array<Table, 2> Pick411() {
    std::array<Table, 2> t{};
    for (int j = 0; j < 4; ++j) {
        const int i = 12 * j;
        const int first[16] = {i + 1, i + 0, i + 3, i + 2, i + 5,  i + 0, i + 7,  i + 2,
                               i + 8, i + 4, i + 9, i + 6, i + 10, i + 4, i + 11, i + 6};
        const int second[16] = {i + 1, i + 0, i + 3, i + 2, i + 5,  i + 4,  i + 7,  i + 6,
                                i + 8, i + 4, i + 9, i + 6, i + 10, i + 12, i + 11, i + 14};
        for (int b = 0; b < 16; ++b) {
            t[0][16 * j + b] = std::uint8_t(first[b]);
            t[1][16 * j + b] = std::uint8_t(second[b]);
        }
    }
    return t;
}

alignas(64) constexpr std::array<Table, 2> kPick411 = Pick411();

} // namespace

std::uint32_t Row411To422Avx512(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t groups) {
    const __m512i first = Load(kPick411[0]);
    const __m512i second = Load(kPick411[1]);
    const __m512i ones = _mm512_set1_epi8(-1);
    std::uint32_t g = 0;
    // A load of 64 bytes stays inside the row's groups * 12 bytes.
    for (; std::size_t{g} * 12 + 64 <= std::size_t{groups} * 12; g += 4) {
        const __m512i inv = _mm512_xor_si512(Load512(src + std::size_t{g} * 12), ones);
        const __m512i mean =
            _mm512_avg_epu8(_mm512_maskz_permutexvar_epi8(~__mmask64{0}, first, inv),
                            _mm512_maskz_permutexvar_epi8(~__mmask64{0}, second, inv));
        _mm512_storeu_si512(dst + std::size_t{g} * 16, _mm512_xor_si512(mean, ones));
    }
    return g;
}

std::uint32_t RowFixedSseAvx512(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t pairs) {
    const __m512i pick = Load(kChromaPick);
    const __m512i merged = Load(kChromaPickMerged);
    // Runs of 32 pairs while two more pairs follow in the row, so no load reads past it.
    std::uint32_t k = 0;
    for (; k + 33 < pairs; k += 32) {
        const std::uint8_t* in = src + std::size_t{k} * 4;
        std::uint8_t* out = dst + std::size_t{k} * 8;
        PrefetchRun(in, out);
        const std::array<Bgrx32, 2> p = Bgrx64(BlockInRow(in, merged), BlockInRow(in + 64, merged));
        Store(out, p[0]);
        Store(out + 128, p[1]);
    }
    // Blocks of 16 pairs whose next pair is in the row, from it (at most two per row).
    for (; k + 16 < pairs; k += 16) {
        const std::uint8_t* in = src + std::size_t{k} * 4;
        const __m512i x = Load512(in);
        const Sums s = Sums32(OrderedLuma(x), Chroma(x, Load512(in + 4), pick));
        Store(dst + std::size_t{k} * 8, Bgrx64(s, s)[0]);
    }
    Tail(dst + std::size_t{k} * 8, src + std::size_t{k} * 4, pairs - k, pick);
    return pairs;
}

} // namespace pixaro
