// Converts a fixed set of test pictures between every pair of formats, through the library's
// export and through every path this processor runs, and writes each picture and each result
// to a file of the current directory. Built natively and with the Windows cross toolchain, the
// two sets of files must be equal byte for byte.
#include "paths.h"

#include <pixaro/colorspace.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Size {
    std::uint32_t width, height;
    bool every_path = true; // false: through the export alone, to keep the files few
};

// Smallest pictures, widths each unit refuses, row ends after every vector block length, runs
// of 8k + 1 rows, a quarter frame and the board's full frame.
const Size kSizes[] = {{2, 3},   {6, 2},   {7, 2},     {8, 1},           {12, 2},   {16, 0},
                       {16, 3},  {18, 3},  {34, 2},    {66, 1},          {100, 20}, {136, 3},
                       {264, 9}, {768, 4}, {176, 144}, {720, 576, false}};

const std::int32_t kFormats[] = {pixaro::BTYUV, pixaro::YUY2, pixaro::BGRX};
const char* const kFormatNames[] = {"btyuv", "yuy2", "bgrx"};

// Bytes a picture of the format takes; a width the format does not divide is rounded up.
std::size_t PictureBytes(std::int32_t format, Size s) {
    const std::size_t pixels = std::size_t{(s.width + 7) / 8 * 8} * s.height;
    return format == pixaro::BGRX   ? pixels * 4
           : format == pixaro::YUY2 ? pixels * 2
                                    : pixels * 3 / 2;
}

// The same bytes on every compiler and library: a 32-bit xorshift.
Bytes Picture(std::int32_t format, Size s) {
    std::uint32_t x = 2463534242u ^ (s.width * 7919u + s.height * 104729u + std::uint32_t(format));
    Bytes b(PictureBytes(format, s));
    for (auto& byte : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

std::string Stem(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

bool Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The result's four bytes (little-endian) followed by the whole destination buffer, which
// starts filled so that bytes left unwritten show.
Bytes Result(std::int32_t rc, const Bytes& dst) {
    Bytes out(4 + dst.size());
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(std::uint32_t(rc) >> (8 * i));
    std::copy(dst.begin(), dst.end(), out.begin() + 4);
    return out;
}

std::string PathName(pixaro::Path p) {
    static const char* const classes[] = {"plain", "mmx", "sse"};
    static const char* const simds[] = {"scalar", "sse2", "ssse3", "avx2", "avx512"};
    return std::string(classes[int(p.cls)]) + "-" + simds[int(p.simd)];
}

std::vector<pixaro::Path> Paths() {
    using pixaro::ProcessorClass;
    using pixaro::Simd;
    std::vector<pixaro::Path> paths;
    for (auto cls : {ProcessorClass::Plain, ProcessorClass::Mmx, ProcessorClass::Sse})
        for (auto simd : {Simd::None, Simd::Sse2, Simd::Ssse3, Simd::Avx2, Simd::Avx512})
            if (pixaro::SimdSupported(simd))
                paths.push_back(pixaro::Path{cls, simd});
    return paths;
}

} // namespace

int main() {
    const std::vector<pixaro::Path> paths = Paths();
    const std::vector<pixaro::Path> none;
    int files = 0;
    for (const Size s : kSizes) {
        for (int si = 0; si < 3; ++si) {
            const Bytes src = Picture(kFormats[si], s);
            if (!Write(Stem(s) + "-" + kFormatNames[si] + ".in", src))
                return 2;
            ++files;
            for (int di = 0; di < 3; ++di) {
                const std::string stem =
                    Stem(s) + "-" + kFormatNames[di] + "-from-" + kFormatNames[si];
                Bytes dst(PictureBytes(kFormats[di], s) + 16, 0xA5);
                std::int32_t rc = ColorspaceConv(dst.data(), src.data(), s.width, s.height,
                                                 kFormats[di], kFormats[si]);
                if (!Write(stem + "-export.out", Result(rc, dst)))
                    return 2;
                ++files;
                for (const pixaro::Path& p : s.every_path ? paths : none) {
                    dst.assign(dst.size(), 0xA5);
                    rc = pixaro::Convert(dst.data(), src.data(), s.width, s.height, kFormats[di],
                                         kFormats[si], &p);
                    if (!Write(stem + "-" + PathName(p) + ".out", Result(rc, dst)))
                        return 2;
                    ++files;
                }
            }
        }
    }
    std::printf("%d files, %zu paths\n", files, paths.size());
    return 0;
}
