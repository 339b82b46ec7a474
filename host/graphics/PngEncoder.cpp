// The PNG encoder: rows filtered and the whole image deflated in one call.
#include "PngEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OutputFiles.h"

namespace vela::graphics_detail {

namespace {

// Deflate level, by measurement on an A4 report page at 600 dpi in 8-bit grey (35 MB of
// pixels, mostly blank paper): level 4 was the fastest (75 ms, 558 kB); levels 1 and 2 were
// slower and larger on such pages, levels 5 to 7 six per cent smaller at up to twice the time.
constexpr int Level = 4;

void Put32(std::string& S, uint32_t V)
{
    S += static_cast<char>(V >> 24);
    S += static_cast<char>((V >> 16) & 0xFF);
    S += static_cast<char>((V >> 8) & 0xFF);
    S += static_cast<char>(V & 0xFF);
}

void Chunk(std::string& Out, const char* Type, std::string_view Data)
{
    Put32(Out, static_cast<uint32_t>(Data.size()));
    const size_t At = Out.size();
    Out.append(Type, 4);
    Out += Data;
    Put32(Out, libdeflate_crc32(0, Out.data() + At, Out.size() - At));
}

}  // namespace

struct TPngEncoder::TState {
    libdeflate_compressor* Compressor = libdeflate_alloc_compressor(Level);
    std::vector<uint8_t> Raw;
    std::string Deflated;
    std::string Out;
    ~TState() { libdeflate_free_compressor(Compressor); }
};

TPngEncoder::TPngEncoder() : F(std::make_unique<TState>())
{
    if (!F->Compressor) throw EOutputError("Not enough memory to compress a PNG");
}

TPngEncoder::~TPngEncoder() = default;

const std::string& TPngEncoder::Encode(const TPngImage& Image)
{
    const int Width = Image.Width, Height = Image.Height;
    const auto Row = [&](int Y) { return Image.Bits + static_cast<size_t>(Y) * Image.Stride; };
    const auto Rgb = [&](int Y) { return reinterpret_cast<const uint32_t*>(Row(Y)); };
    // The colours of the page: grey only, up to 256 of them, or more.
    bool Grey = true;
    std::vector<uint32_t> Palette;
    std::unordered_map<uint32_t, uint8_t> Index;
    if (!Image.Grey) {
        uint32_t Last = 0xFFFFFFFF;
        for (int Y = 0; Y < Height && (Grey || Palette.size() <= 256); ++Y) {
            const uint32_t* P = Rgb(Y);
            for (int X = 0; X < Width; ++X) {
                const uint32_t C = P[X] & 0xFFFFFF;
                if (C == Last) continue;
                Last = C;
                if (Grey && ((C >> 16) != (C & 0xFF) || ((C >> 8) & 0xFF) != (C & 0xFF))) Grey = false;
                if (Palette.size() <= 256 && Index.find(C) == Index.end()) {
                    if (Palette.size() < 256) Index.emplace(C, static_cast<uint8_t>(Palette.size()));
                    Palette.push_back(C);
                }
                if (!Grey && Palette.size() > 256) break;
            }
        }
    }
    const bool Indexed = !Grey && Palette.size() <= 256;
    const int Channels = Grey || Indexed ? 1 : 3;

    // Rows, each after its filter byte: none (the pages are mostly blank paper, which deflate
    // takes as it is).
    const size_t RowBytes = static_cast<size_t>(Width) * Channels + 1;
    std::vector<uint8_t>& Raw = F->Raw;
    Raw.resize(RowBytes * static_cast<size_t>(Height));
    for (int Y = 0; Y < Height; ++Y) {
        uint8_t* D = Raw.data() + RowBytes * static_cast<size_t>(Y);
        *D++ = 0;
        if (Image.Grey) {
            std::copy_n(Row(Y), Width, D);
            continue;
        }
        const uint32_t* P = Rgb(Y);
        if (Grey) {
            for (int X = 0; X < Width; ++X) *D++ = static_cast<uint8_t>(P[X] & 0xFF);
        } else if (Indexed) {
            uint32_t Prev = 0xFFFFFFFF;
            uint8_t PrevIndex = 0;
            for (int X = 0; X < Width; ++X) {
                const uint32_t C = P[X] & 0xFFFFFF;
                if (C != Prev) {
                    Prev = C;
                    PrevIndex = Index.at(C);
                }
                *D++ = PrevIndex;
            }
        } else {
            for (int X = 0; X < Width; ++X) {
                *D++ = static_cast<uint8_t>(P[X] >> 16);
                *D++ = static_cast<uint8_t>(P[X] >> 8);
                *D++ = static_cast<uint8_t>(P[X]);
            }
        }
    }

    std::string& Deflated = F->Deflated;
    Deflated.resize(libdeflate_zlib_compress_bound(F->Compressor, Raw.size()));
    const size_t Size =
        libdeflate_zlib_compress(F->Compressor, Raw.data(), Raw.size(), Deflated.data(), Deflated.size());

    std::string& Out = F->Out;
    Out.assign("\x89PNG\r\n\x1a\n");
    std::string Header;
    Put32(Header, static_cast<uint32_t>(Width));
    Put32(Header, static_cast<uint32_t>(Height));
    Header += static_cast<char>(8);                           // bits a sample
    Header += static_cast<char>(Grey ? 0 : Indexed ? 3 : 2);  // grey, palette, RGB
    Header.append(3, '\0');                                   // deflate, adaptive filters, no interlace
    Chunk(Out, "IHDR", Header);
    std::string Phys;
    const uint32_t Dpm = static_cast<uint32_t>(std::lround(Image.Dpi / 0.0254));
    Put32(Phys, Dpm);
    Put32(Phys, Dpm);
    Phys += static_cast<char>(1);  // metres
    Chunk(Out, "pHYs", Phys);
    if (Indexed) {
        std::string Plte;
        for (uint32_t C : Palette) {
            Plte += static_cast<char>(C >> 16);
            Plte += static_cast<char>((C >> 8) & 0xFF);
            Plte += static_cast<char>(C & 0xFF);
        }
        Chunk(Out, "PLTE", Plte);
    }
    // Chunks hold less than 2 GB: a very large image takes several.
    constexpr size_t MaxChunk = size_t{1} << 30;
    for (size_t At = 0; At == 0 || At < Size; At += MaxChunk)
        Chunk(Out, "IDAT", std::string_view(Deflated.data() + At, std::min(MaxChunk, Size - At)));
    Chunk(Out, "IEND", "");
    return Out;
}

}  // namespace vela::graphics_detail
