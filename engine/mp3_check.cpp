// MPEG audio frame headers: sync, version, layer, bit rate, sample rate and padding
// give each frame's length, so the walk needs no decoding. The first frame may be the
// encoder's "Xing"/"Info" header, which holds the count of the frames after it.
#include "mp3_check.h"

#include <cstdint>
#include <cstring>

namespace fw {
namespace {

struct Frame {
    std::size_t bytes = 0;
    int rate = 0;
    int samples = 0;           // per frame
    std::size_t sideInfo = 0;  // bytes between the header and the data (where "Xing" sits)
};

// The layer III frame whose header starts at p (4 bytes), or false.
bool readFrame(const unsigned char* p, Frame& f) {
    static const int kRates1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRates2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kSampleRates[3] = {44100, 48000, 32000};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (p[1] >> 1) & 3;    // 1: layer III
    const int bitIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitIndex == 0 || bitIndex == 15 || rateIndex == 3) return false;
    const bool mpeg1 = version == 3, mono = (p[3] >> 6) == 3;
    const int kbps = mpeg1 ? kRates1[bitIndex] : kRates2[bitIndex];
    f.rate = kSampleRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    f.samples = mpeg1 ? 1152 : 576;
    f.bytes = static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbps / f.rate + ((p[2] >> 1) & 1));
    f.sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return true;
}

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

Mp3Check checkMp3(const unsigned char* b, std::size_t n) {
    Mp3Check c;
    if (n > kMaxSoundFileBytes) {
        c.why = "a file larger than 4 MiB";
        return c;
    }
    std::size_t at = 0;
    if (n >= 10 && std::memcmp(b, "ID3", 3) == 0) {
        // An ID3v2 tag first: its size in four bytes of seven bits, a footer when flagged.
        if ((b[6] | b[7] | b[8] | b[9]) & 0x80) {
            c.why = "a damaged ID3 tag";
            return c;
        }
        at = 10 + ((std::size_t(b[6]) << 21) | (std::size_t(b[7]) << 14) | (std::size_t(b[8]) << 7) | b[9]) +
             ((b[5] & 0x10) ? 10 : 0);
        if (at > n) {
            c.why = "an ID3 tag with no sound after it";
            return c;
        }
    }
    Frame f;
    if (n - at < 4 || !readFrame(b + at, f)) {
        c.why = at > 0 ? "an ID3 tag with no MP3 frame after it" : "not an MP3 file";
        return c;
    }
    const int rate = f.rate;
    // The encoder's header frame, when there is one, counts the frames after it.
    long promised = -1;
    const std::size_t tag = at + 4 + f.sideInfo;
    if (tag + 12 <= n && at + f.bytes <= n &&
        (std::memcmp(b + tag, "Xing", 4) == 0 || std::memcmp(b + tag, "Info", 4) == 0)) {
        if (be32(b + tag + 4) & 1) promised = static_cast<long>(be32(b + tag + 8));
        at += f.bytes;
    }
    long frames = 0, samples = 0;
    while (n - at >= 4) {
        if (!readFrame(b + at, f)) {
            // An ID3v1 tag may end the file; anything else breaks the stream off.
            c.cut = !(n - at == 128 && std::memcmp(b + at, "TAG", 3) == 0);
            break;
        }
        if (f.bytes > n - at) {
            c.cut = true;
            break;
        }
        ++frames;
        samples += f.samples;
        at += f.bytes;
    }
    if (frames == 0) {
        c.why = "an MP3 file without a whole frame of sound";
        return c;
    }
    c.ok = true;
    c.seconds = static_cast<double>(samples) / rate;
    if (promised > frames) c.cut = true;
    if (promised > 0) c.promised = static_cast<double>(promised) * (static_cast<double>(samples) / frames) / rate;
    return c;
}

}  // namespace fw
