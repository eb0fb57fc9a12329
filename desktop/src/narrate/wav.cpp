// WAV clips: decoding 16-bit PCM, mixing to mono, trimming silence, and the
// narration track mixed from the clips.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "kestro/files.h"
#include "kestro/narrate.h"

namespace kestro {

namespace {

// WAV numbers are little-endian whatever the machine. Neither reader checks bounds; callers make
// sure the bytes are there.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Widening before the shift keeps a top byte of 80 hex or more out of the sign bit of an int.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Compares exactly four bytes, as chunk names have no terminator; callers check that they exist.
bool id_is(std::span<const std::uint8_t> b, std::size_t at, const char* id) {
    return std::memcmp(b.data() + at, id, 4) == 0;
}

}  // namespace

// Averages the channels of each frame, dropping the fraction: 1000 and -401 give 299. An
// incomplete frame at the end is left out, and zero channels give no samples.
std::vector<std::int16_t> mix_to_mono(std::span<const std::uint8_t> data, std::uint16_t channels) {
    std::vector<std::int16_t> out;
    if (channels == 0) return out;
    const std::size_t frame = 2u * channels;
    out.reserve(data.size() / frame);
    for (std::size_t at = 0; at + frame <= data.size(); at += frame) {
        std::int64_t sum = 0;
        // The cast restores the sign: bytes FF FF are -1, not 65535.
        for (std::size_t c = 0; c < channels; ++c) sum += static_cast<std::int16_t>(u16(data, at + 2 * c));
        out.push_back(static_cast<std::int16_t>(sum / channels));
    }
    return out;
}

// Walks the chunks and skips unknown ones, so fmt and data may come in either order. The format is
// judged after the walk for that reason.
Outcome<Clip> decode_wav(std::span<const std::uint8_t> b) {
    if (b.size() < 12 || !id_is(b, 0, "RIFF") || !id_is(b, 8, "WAVE")) return std::string("not a WAV file");
    if (b.size() < 20) return std::string("no fmt chunk");
    bool have_fmt = false, have_data = false;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::span<const std::uint8_t> data;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        std::uint32_t size = u32(b, at + 4);
        std::size_t body = at + 8;
        if (id_is(b, at, "fmt ")) {
            if (body + 16 > b.size()) return std::string("bad fmt");
            format = u16(b, body), channels = u16(b, body + 2), rate = u32(b, body + 4), bits = u16(b, body + 14);
            have_fmt = true;
        } else if (id_is(b, at, "data")) {
            // A data chunk that claims more than the file holds is cut at the file's end, so the
            // samples present still decode; wav_cut_short is what reports the shortage.
            std::size_t end = std::min<std::size_t>(b.size(), body + size);
            data = b.subspan(body, end - body);
            have_data = true;
        }
        // Chunks are padded to even length, and the pad byte is not in the size. A chunk at 12
        // with size 5 has its body at 20, and the next begins at 26.
        std::size_t next = body + size + (size & 1u);
        // If the sum wraps around in a narrow size_t, stopping here prevents an endless loop.
        if (next <= at) break;
        at = next;
    }
    if (!have_fmt) return std::string("no fmt chunk");
    if (!have_data) return std::string("no data chunk");
    // Format 1 is plain PCM and FFFE hex the extensible header.
    if (channels < 1 || bits != 16 || (format != 1 && format != 0xFFFE))
        return "only 16-bit PCM is read (format " + std::to_string(format) + ", " + std::to_string(bits) + " bits)";
    return Clip{mix_to_mono(data, channels), rate};
}

// Nothing means no shortage was found, which includes bytes that are no WAV or have no data chunk.
// The first data chunk decides.
std::optional<std::string> wav_cut_short(std::span<const std::uint8_t> b) {
    if (b.size() < 12 || !id_is(b, 0, "RIFF") || !id_is(b, 8, "WAVE")) return std::nullopt;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = u32(b, at + 4);
        const std::size_t body = at + 8;
        if (id_is(b, at, "data")) {
            if (body + size > b.size())
                return "the clip is cut short: its data chunk says " + std::to_string(size) +
                       " bytes, the file holds " + std::to_string(b.size() - body);
            return std::nullopt;
        }
        const std::size_t next = body + size + (size & 1u);
        if (next <= at) break;
        at = next;
    }
    return std::nullopt;
}

// Cuts quiet ends but keeps a margin of a twentieth of a second, 1200 samples at 24000 Hz, so soft
// starts and endings survive. A clip with no loud sample comes back whole.
std::vector<std::int16_t> trim_silence(const std::vector<std::int16_t>& s, std::uint32_t rate) {
    auto loud = [](std::int16_t v) { return std::abs(static_cast<int>(v)) > 180; };
    auto first = std::find_if(s.begin(), s.end(), loud);
    if (first == s.end()) return s;
    auto last = std::find_if(s.rbegin(), s.rend(), loud);
    std::size_t margin = rate / 20;
    auto f = static_cast<std::size_t>(first - s.begin());
    // Turns the reverse position into a forward index: with 10 samples and the last loud one at 6,
    // the distance is 3 and 10 - 1 - 3 is 6.
    std::size_t l = s.size() - 1 - static_cast<std::size_t>(last - s.rbegin());
    // The test comes before the subtraction because unsigned values would wrap below zero.
    std::size_t from = f > margin ? f - margin : 0, to = std::min(s.size(), l + 1 + margin);
    return std::vector<std::int16_t>(s.begin() + static_cast<std::ptrdiff_t>(from),
                                     s.begin() + static_cast<std::ptrdiff_t>(to));
}

// Adds the clips into one track as long as the video, at the first clip's rate. Clips that overlap
// are summed, gaps stay silent, and what lies beyond the video's end is dropped.
Clip mix_narration(const std::vector<NarrationClip>& clips, std::uint32_t fps, std::uint64_t frames) {
    Clip track;
    if (clips.empty()) return track;
    const double f = std::max<std::uint32_t>(fps, 1);
    const std::uint32_t R = clips.front().rate;
    track.rate = R;
    // 90 frames at 30 fps and 24000 Hz make 72000 samples; a fraction is rounded up so the track
    // covers the last frame.
    double len = std::ceil(static_cast<double>(frames) / f * R);
    const std::size_t N = len > 0 ? static_cast<std::size_t>(len) : 0;
    // Wider than the samples, so sums may pass the 16-bit range until everything is added.
    std::vector<std::int32_t> acc(N, 0);
    auto sat32 = [](double v) {
        if (!(v == v)) return std::int32_t{0};
        return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    for (const auto& c : clips) {
        if (c.samples.empty()) continue;
        double st = std::round(static_cast<double>(c.start_frame) / f * R);
        std::size_t start = st > 0 ? static_cast<std::size_t>(std::min(st, 1e18)) : 0;
        if (start >= N) continue;
        // Source samples per output sample: a 48000 Hz clip in a 24000 Hz track has ratio 2 and
        // yields half as many samples.
        const double ratio = R == 0 ? 1.0 : static_cast<double>(c.rate) / R;
        const auto L = static_cast<std::size_t>(std::floor(static_cast<double>(c.samples.size()) / ratio));
        const std::size_t lastidx = c.samples.size() - 1;
        for (std::size_t j = 0; j < L && start + j < N; ++j) {
            std::int64_t v;
            if (c.rate == R) {
                v = c.samples[j];
            } else {
                double p = static_cast<double>(j) * ratio, fl = std::floor(p);
                // Linear interpolation between two neighbours; at the clip's end both indexes stay
                // on the last sample.
                std::size_t i0 = std::min(static_cast<std::size_t>(fl), lastidx), i1 = std::min(i0 + 1, lastidx);
                if (static_cast<std::size_t>(fl) + 1 > lastidx) i1 = lastidx;
                double s0 = c.samples[i0], s1 = c.samples[i1];
                v = sat32(std::round(s0 + (s1 - s0) * (p - fl)));
            }
            std::int64_t sum = std::int64_t{acc[start + j]} + v;
            acc[start + j] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
        }
    }
    track.samples.reserve(N);
    // Limiting once at the end is gentler: 30000 + 10000 - 15000 gives 25000, while limiting after
    // each addition would give 17767.
    for (std::int32_t a : acc) track.samples.push_back(static_cast<std::int16_t>(std::clamp(a, -32768, 32767)));
    return track;
}

// Makes a mono 16-bit PCM file with a 44-byte header, written little-endian byte by byte.
std::string wav_bytes(const Clip& track) {
    std::string out;
    auto put16 = [&out](std::uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const auto data = static_cast<std::uint32_t>(track.samples.size() * 2);
    out += "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 44 + data - 8.
    put32(36 + data);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(track.rate);
    // Bytes per second: one channel of two bytes per sample.
    put32(track.rate * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(data);
    for (std::int16_t s : track.samples) put16(static_cast<std::uint16_t>(s));
    return out;
}

Outcome<std::optional<std::filesystem::path>> build_narration_track(const std::vector<NarrationClip>& clips,
                                                                    std::uint32_t fps, std::uint64_t frames,
                                                                    const std::filesystem::path& video) {
    // An empty optional is a success and tells stop_recording that there is nothing to mux.
    if (clips.empty()) return std::optional<std::filesystem::path>{};
    auto path = sibling_file(video, "narration.wav");
    std::string bytes = wav_bytes(mix_narration(clips, fps, frames));
    if (auto written = replace_file(path, bytes); !written.ok())
        return "could not write " + path.string() + ": " + written.error();
    return std::optional<std::filesystem::path>(path);
}

}  // namespace kestro
