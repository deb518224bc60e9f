// The videos decoded back, every frame, and compared with the pictures the
// headless platform presents at each frame boundary of the same run: the
// WebM and the WebP hold exactly those pictures, the MP4 holds them at its
// scale with every pixel nearest its own palette colour; and each frame
// comes at its own 1/60 s.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <gtest/gtest.h>
#include <pty.h>
#include <webp/demux.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/headless/headless.h"
#include "services/chance.h"
#include "services/pacing.h"
#include "services/run.h"
#include "services/screen.h"
#include "show/show.h"
#include "tests/record/recorder_process.h"
#include "tools/record/recording.h"

namespace korvel::testing {
namespace {

// One byte per pixel, a colour index, so a picture is 640 x 480 = 307200 bytes. The decoders below
// fill buffers of exactly this size, so that their hashes can be compared with those of the
// presented pictures.
constexpr int width = 640;
constexpr int height = 480;
constexpr std::size_t picture_bytes = std::size_t{width} * height;
// Lies outside the palette indices 0 to 15. A pixel that matches no palette colour gets this
// value, which makes the hash of the whole picture differ from the presented one.
constexpr std::uint8_t no_colour = 0xFF;

using Picture = std::vector<std::uint8_t>;

// FNV-1a in 64 bits. The order of the bytes counts, so the same colours in other places give
// another hash; the multiplication wraps, which is well defined for unsigned numbers.
std::uint64_t hash_of(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ULL;
    }
    return hash;
}

// Both colour lookups take the palette from here, so they agree on the 8-bit levels. An index past
// the palette throws, because of at().
std::array<std::uint8_t, 3> rgb_of(std::size_t index) {
    const platform::Rgb6 entry = default_palette.at(index);
    return {level_8bit(entry.red), level_8bit(entry.green), level_8bit(entry.blue)};
}

// The pictures the show presents, taken from the headless platform's frame
// file as it is written (one hash each, so that memory stays flat).
struct PresentedFrames {
    // Never grows past 8 + 307200 bytes: it is hashed and cleared as soon as it is full.
    std::vector<std::uint8_t> record;                            // the frame being written: number, then picture
    // In the order written. Boundary numbers may leave gaps, which presented_pictures fills in.
    std::vector<std::pair<std::int64_t, std::uint64_t>> landed;  // boundary, picture hash
};

// The write function of a stdio stream made with fopencookie. Stdio may cut the data anywhere, in
// the middle of a number or a picture, so the bytes are gathered one by one and a record is closed
// only when it is complete.
ssize_t take_frame_bytes(void* cookie, const char* bytes, std::size_t count) {
    auto& frames = *static_cast<PresentedFrames*>(cookie);
    constexpr std::size_t record_bytes = 8 + picture_bytes;
    for (std::size_t i = 0; i < count; ++i) {
        frames.record.push_back(static_cast<std::uint8_t>(bytes[i]));
        if (frames.record.size() == record_bytes) {
            std::int64_t number = 0;
            // The number is taken in this machine's own byte order. It is copied out, not read
            // through a cast pointer, as the byte buffer has no type or alignment of its own for
            // it.
            std::memcpy(&number, frames.record.data(), 8);
            frames.landed.emplace_back(number, hash_of(frames.record.data() + 8, picture_bytes));
            frames.record.clear();
        }
    }
    // The whole count must be reported as taken; stdio treats less as a write error.
    return static_cast<ssize_t>(count);
}

// The picture of every frame from the first presented one to the one in
// which the last picture shows: a frame that virtual time jumped over holds
// what was presented at the boundary it landed on.
struct Expected {
    // Entry k is the hash of the picture that shows during frame k, from k / 60 s on.
    std::vector<std::uint64_t> frames;
    std::int64_t virtual_us = 0;
};

// Runs the show again in this process with the clock, passes and key of `options`, and gathers
// what it presents. The state is global, so all of it is put back to its start first; whatever a
// caller still needs from an earlier run must be read before this call.
Expected presented_pictures(const record::RecordOptions& options) {
    headless::reset();
    screen_state() = ScreenState{};
    start_record() = StartRecord{};
    chance_state() = ChanceState{};
    pacing_state() = PacingState{};
    PresentedFrames frames;
    frames.record.reserve(8 + picture_bytes);
    // The four places are read, write, seek and close. Only writing is wanted, and `frames` needs
    // no closing as it lives on this stack.
    cookie_io_functions_t functions{nullptr, take_frame_bytes, nullptr, nullptr};
    std::FILE* file = fopencookie(&frames, "w", functions);
    headless::HeadlessState& platform = headless::state();
    platform.clock_script = options.clock;
    // One clock read more than the passes ends the run: 1 pass stops at read 2.
    platform.stop_at_clock_read = options.passes + 1;
    platform.key_at_clock_read = options.key_before_pass;
    platform.frames_file = file;
    platform.frames_from = 0;
    platform.frames_to = INT64_MAX;
    // The show is left by an exception: RunEnded is the normal end and is swallowed here. Any
    // other exception goes on and fails the test.
    try {
        start_up();
        run_show();
    } catch (const headless::RunEnded&) {
    }
    // Cleared before the stream is closed, so that the global state keeps no pointer to a closed
    // file.
    platform.frames_file = nullptr;
    // Closing pushes what stdio still buffers through take_frame_bytes. `landed` may lack its last
    // pictures until this is done, so it is read only below.
    std::fclose(file);
    Expected expected;
    expected.virtual_us = platform.virtual_us;
    // What was drawn after the last boundary shows at the next one.
    const std::uint64_t last = hash_of(screen_state().pixels.data(), picture_bytes);
    // Nothing is added when the last presented picture is already the one on the screen.
    // Otherwise, a run that ends within frame 299 gets its final picture at boundary 300.
    if (frames.landed.empty() || frames.landed.back().second != last) {
        frames.landed.emplace_back(headless::video_frame_at(platform.virtual_us) + 1, last);
    }
    // `frame` goes on across the pictures, so each boundary fills the gap since the one before.
    // With picture A at boundary 0 and B at 3, the result is A, B, B, B. A boundary not past the
    // last one filled adds nothing.
    std::int64_t frame = 0;
    for (const auto& [boundary, hash] : frames.landed) {
        for (; frame <= boundary; ++frame) {
            expected.frames.push_back(hash);
        }
    }
    return expected;
}

// Colour indices of exact palette colours, by 24-bit RGB.
std::vector<std::uint8_t> exact_colours() {
    // One byte for each of the 2^24 RGB values, 16 MiB, so that a lookup per pixel is a single
    // index. All that is not exactly a palette colour stays no_colour.
    std::vector<std::uint8_t> table(std::size_t{1} << 24U, no_colour);
    for (std::size_t i = 0; i < 16; ++i) {
        const auto rgb = rgb_of(i);
        // Red is the high byte and blue the low one: red 0xFF, green 0x00, blue 0x55 is entry
        // 0xFF0055. The readers of the WebM and the WebP build the same key.
        table[std::size_t{rgb[0]} << 16U | std::size_t{rgb[1]} << 8U | rgb[2]] = static_cast<std::uint8_t>(i);
    }
    return table;
}

// The palette colour nearest a BT.709 limited-range Y Cb Cr, by 24-bit key;
// worked out when first wanted.
struct NearestColours {
    // Here no_colour means not worked out yet. It cannot be mistaken for a result, as those are 0
    // to 15.
    std::vector<std::uint8_t> table = std::vector<std::uint8_t>(std::size_t{1} << 24U, no_colour);

    std::uint8_t of(std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
        // A reference into the table: the assignment in the loop below stores the answer for the
        // next pixel with the same key.
        std::uint8_t& known = table[std::size_t{y} << 16U | std::size_t{cb} << 8U | cr];
        if (known != no_colour) {
            return known;
        }
        constexpr double kr = 0.2126;
        constexpr double kb = 0.0722;
        // Limited range puts black at 16 and white at 235, so 235 gives 219 * 255 / 219 = 255.
        // Chroma is centred on 128 and spans 224 steps; with both at 128, red, green and blue all
        // equal the luma.
        const double luma = (y - 16.0) * 255.0 / 219.0;
        const double red = luma + 2.0 * (1.0 - kr) * (cr - 128.0) * 255.0 / 224.0;
        const double blue = luma + 2.0 * (1.0 - kb) * (cb - 128.0) * 255.0 / 224.0;
        // Luma is the weighted sum of the three colours, so green is what remains once red and
        // blue are taken out. It must therefore come after both.
        const double green = (luma - kr * red - kb * blue) / (1.0 - kr - kb);
        double best = 1e300;
        // Squared distance in RGB. The comparison is strict, so of two colours equally near the
        // lower index is kept.
        for (std::size_t i = 0; i < 16; ++i) {
            const auto rgb = rgb_of(i);
            const double distance = (red - rgb[0]) * (red - rgb[0]) + (green - rgb[1]) * (green - rgb[1]) +
                                    (blue - rgb[2]) * (blue - rgb[2]);
            if (distance < best) {
                best = distance;
                known = static_cast<std::uint8_t>(i);
            }
        }
        return known;
    }
};

struct DecodedVideo {
    // Entry k belongs to entry k of `frames`, in the order in which the decoder gives the frames
    // out.
    std::vector<std::int64_t> pts;      // in the stream's time base
    std::vector<std::uint64_t> frames;  // the pictures, as colour-index hashes
    AVRational time_base{0, 1};
    std::int64_t duration = 0;
    int width = 0;
    int height = 0;
    // This and the fields below are written anew with each frame, so they describe the last one
    // decoded; -1 remains when no frame came out.
    int pixel_format = -1;
    int colour_space = -1;
    int colour_range = -1;
    int chroma_location = -1;
};

// Decodes every frame of the one video stream of `path`; `to_picture` turns
// each into colour indices.
DecodedVideo decode_video(const std::filesystem::path& path,
                          const std::function<void(const AVFrame&, Picture&)>& to_picture) {
    DecodedVideo decoded;
    AVFormatContext* container = nullptr;
    // The file can open and still not be understood. One close serves both failures: a failed open
    // leaves the pointer null, which avformat_close_input accepts.
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(container, nullptr) < 0) {
        ADD_FAILURE() << "libavformat cannot read " << path;
        avformat_close_input(&container);
        return decoded;
    }
    const int index = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // More than one stream fails the test but does not stop the decoding. Only a missing video
    // stream does, since nothing below works without an index.
    EXPECT_EQ(container->nb_streams, 1U);
    EXPECT_GE(index, 0);
    if (index < 0) {
        avformat_close_input(&container);
        return decoded;
    }
    const AVStream& stream = *container->streams[index];
    decoded.time_base = stream.time_base;
    decoded.duration = stream.duration;
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream.codecpar);
    codec->thread_count = 4;
    EXPECT_EQ(avcodec_open2(codec, decoder, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One buffer is used for all frames and is not cleared between them, so `to_picture` has to
    // set every pixel. Callers that pass an empty function get hashes without meaning and may look
    // only at sizes, times and counts.
    Picture picture(picture_bytes);
    const auto take_frames = [&] {
        // A packet may give no frame, one or several. The loop ends when the decoder wants more
        // input or has reached its end, and emptying it after each packet leaves it ready to take
        // the next.
        while (avcodec_receive_frame(codec, frame) == 0) {
            decoded.width = frame->width;
            decoded.height = frame->height;
            decoded.pixel_format = frame->format;
            decoded.colour_space = frame->colorspace;
            decoded.colour_range = frame->color_range;
            decoded.chroma_location = frame->chroma_location;
            decoded.pts.push_back(frame->best_effort_timestamp);
            to_picture(*frame, picture);
            decoded.frames.push_back(hash_of(picture.data(), picture.size()));
        }
    };
    while (av_read_frame(container, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(codec, packet);
            take_frames();
        }
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input is over. It then gives out the frames it held
    // back for reordering or for its threads; without this the last frames would be missing.
    avcodec_send_packet(codec, nullptr);
    take_frames();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&container);
    return decoded;
}

// The index of the first frame whose picture differs, or -1.
std::int64_t first_wrong_frame(const std::vector<std::uint64_t>& got, const std::vector<std::uint64_t>& want) {
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i]) {
            return static_cast<std::int64_t>(i);
        }
    }
    // When the common part agrees but the lengths do not, the first frame that only one side has
    // counts as wrong: 3 frames against 5 gives 3.
    return got.size() == want.size() ? -1 : static_cast<std::int64_t>(std::min(got.size(), want.size()));
}

// The run that the tests compare against. Tests that start the recorder as a program give the same
// clock and key as words, 11:00:00.00 and --key-before-pass 1; change one and the others must
// follow.
record::RecordOptions short_run() {
    record::RecordOptions options;
    options.clock = {{11, 0, 0, 0}};
    options.passes = 1;
    options.key_before_pass = 1;
    return options;
}

void expect_webm_frames(const ScratchDir& scratch, const Expected& expected) {
    const std::vector<std::uint8_t> colours = exact_colours();
    const DecodedVideo video = decode_video(scratch.out() / "v.webm", [&](const AVFrame& frame, Picture& picture) {
        // A fatal assertion returns only from this function for one frame, not from the test. The
        // buffer then still holds the earlier picture, and the decoding goes on.
        ASSERT_EQ(frame.format, AV_PIX_FMT_GBRP);
        for (int y = 0; y < height; ++y) {
            // The planes of GBRP come in the order green, blue, red. Rows are found by linesize,
            // which may be larger than the width because of padding.
            const std::uint8_t* green = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
            const std::uint8_t* blue = frame.data[1] + static_cast<std::ptrdiff_t>(y) * frame.linesize[1];
            const std::uint8_t* red = frame.data[2] + static_cast<std::ptrdiff_t>(y) * frame.linesize[2];
            for (int x = 0; x < width; ++x) {
                picture[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                    colours[std::size_t{red[x]} << 16U | std::size_t{green[x]} << 8U | blue[x]];
            }
        }
    });
    EXPECT_EQ(video.width, width);
    EXPECT_EQ(video.height, height);
    EXPECT_EQ(video.colour_space, AVCOL_SPC_RGB);
    // Fatal, so that the times below are not judged for a video of the wrong length.
    ASSERT_EQ(video.frames.size(), expected.frames.size());
    EXPECT_EQ(first_wrong_frame(video.frames, expected.frames), -1) << "the first frame that is not the picture";
    // Milliseconds in the container: each frame within half of one of its time.
    ASSERT_EQ(video.time_base.num, 1);
    ASSERT_EQ(video.time_base.den, 1000);
    std::size_t off_time = 0;
    for (std::size_t k = 0; k < video.pts.size(); ++k) {
        const auto frame = static_cast<std::int64_t>(k);
        // Counted in sixtieths of a millisecond, where 30 is half a millisecond. Frame 1 is due at
        // 16.67 ms: stored as 17 it is off by 17 * 60 - 1000 = 20 and passes, stored as 16 it is
        // off by 40 and fails. The second test asks that rounding the time back gives the same
        // frame number.
        off_time += static_cast<std::size_t>(std::llabs(video.pts[k] * 60 - frame * 1000) > 30 ||
                                             std::llround(static_cast<double>(video.pts[k]) * 60.0 / 1000.0) != frame);
    }
    // Faults are counted and reported once, not once for each of hundreds of frames.
    EXPECT_EQ(off_time, 0U);
}

void expect_mp4_frames(const ScratchDir& scratch, const Expected& expected) {
    NearestColours nearest;
    // Chroma has half the resolution each way, so at 2x each pixel of the show has a chroma sample
    // to itself and its colour can be recovered.
    constexpr int scale = 2;
    const DecodedVideo video = decode_video(scratch.out() / "v.mp4", [&](const AVFrame& frame, Picture& picture) {
        ASSERT_EQ(frame.format, AV_PIX_FMT_YUV420P);
        ASSERT_EQ(frame.width, width * scale);
        for (int y = 0; y < height * scale; ++y) {
            const std::uint8_t* luma = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
            const std::uint8_t* cb = frame.data[1] + static_cast<std::ptrdiff_t>(y / 2) * frame.linesize[1];
            const std::uint8_t* cr = frame.data[2] + static_cast<std::ptrdiff_t>(y / 2) * frame.linesize[2];
            for (int x = 0; x < width * scale; ++x) {
                const std::uint8_t colour = nearest.of(luma[x], cb[x / 2], cr[x / 2]);
                std::uint8_t& pixel =
                    picture[static_cast<std::size_t>(y / scale) * width + static_cast<std::size_t>(x / scale)];
                // The rows are walked from the top and from the left, so the first of the four
                // video pixels of a block sets the colour and the other three must agree. Video
                // pixels (2,4), (3,4), (2,5) and (3,5) all belong to pixel (1,2) of the show.
                if (x % scale == 0 && y % scale == 0) {
                    pixel = colour;
                } else if (pixel != colour) {
                    // Stays so for the rest of the block, as no later colour can equal no_colour.
                    pixel = no_colour;
                }
            }
        }
    });
    EXPECT_EQ(video.height, height * scale);
    EXPECT_EQ(video.colour_space, AVCOL_SPC_BT709);
    EXPECT_EQ(video.colour_range, AVCOL_RANGE_MPEG);
    // Each chroma sample stands for its 2 x 2 block, at its centre.
    EXPECT_EQ(video.chroma_location, AVCHROMA_LOC_CENTER);
    ASSERT_EQ(video.frames.size(), expected.frames.size());
    EXPECT_EQ(first_wrong_frame(video.frames, expected.frames), -1)
        << "the first frame with a pixel nearer another colour";
    // A time base of 1/60: frame k at k exactly, the track as long as the frames.
    ASSERT_EQ(video.time_base.num, 1);
    ASSERT_EQ(video.time_base.den, 60);
    // Sorted, so this checks that the times are 0, 1, 2 and so on without gap or double. The order
    // of the pictures is checked by the hashes above.
    std::vector<std::int64_t> times = video.pts;
    std::sort(times.begin(), times.end());
    std::size_t off_time = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        off_time += static_cast<std::size_t>(times[k] != static_cast<std::int64_t>(k));
    }
    EXPECT_EQ(off_time, 0U);
    // In units of 1/60 s, so 300 frames make a duration of 300, which is 5 s.
    EXPECT_EQ(video.duration, static_cast<std::int64_t>(expected.frames.size()));
}

// With the index (moov) ahead of the media data (mdat), a player can begin before it has the whole
// file. The first place where each name occurs in the bytes is compared.
void expect_mp4_index_in_front(const ScratchDir& scratch) {
    const std::string bytes = read_file(scratch.out() / "v.mp4");
    const std::size_t index = bytes.find("moov");
    const std::size_t media = bytes.find("mdat");
    ASSERT_NE(index, std::string::npos);
    ASSERT_NE(media, std::string::npos);
    EXPECT_LT(index, media);
}

void expect_webp_frames(const ScratchDir& scratch, const Expected& expected) {
    const std::string bytes = read_file(scratch.out() / "v.webp");
    // Only points into `bytes`, which must therefore outlive the decoder.
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions decoder_options;
    ASSERT_NE(WebPAnimDecoderOptionsInit(&decoder_options), 0);
    decoder_options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &decoder_options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    ASSERT_NE(WebPAnimDecoderGetInfo(decoder, &info), 0);
    EXPECT_EQ(info.canvas_width, 640U);
    EXPECT_EQ(info.canvas_height, 480U);
    EXPECT_EQ(info.loop_count, 0U) << "loops for ever";
    const std::vector<std::uint8_t> colours = exact_colours();
    std::vector<std::uint64_t> frames;  // each 1/60 s frame, from the timestamps
    Picture picture(picture_bytes);
    int begin_ms = 0;
    int end_ms = 0;
    std::size_t pictures = 0;
    std::size_t repeated = 0;
    std::uint64_t previous = 0;
    std::uint8_t* rgba = nullptr;
    while (WebPAnimDecoderHasMoreFrames(decoder) != 0) {
        ASSERT_NE(WebPAnimDecoderGetNext(decoder, &rgba, &end_ms), 0);
        // The decoder gives the whole canvas each time, even when the file stores only the part
        // that changed. The memory belongs to the decoder and is overwritten by the next call, so
        // it is turned into indices and hashed at once.
        for (std::size_t i = 0; i < picture_bytes; ++i) {
            const std::uint8_t* p = rgba + i * 4;
            // A pixel that is not fully opaque counts as wrong, whatever its colour.
            picture[i] = p[3] == 0xFF ? colours[std::size_t{p[0]} << 16U | std::size_t{p[1]} << 8U | p[2]] : no_colour;
        }
        const std::uint64_t hash = hash_of(picture.data(), picture.size());
        // A picture that stays must be stored once with a longer time, not again. The first
        // picture has nothing before it to compare with.
        repeated += static_cast<std::size_t>(pictures > 0 && hash == previous);
        previous = hash;
        ++pictures;
        // The timestamp given is the end of a picture, and its beginning is the end of the one
        // before. A picture from 0 to 50 ms fills frames 0, 1 and 2, as 50 * 60 / 1000 = 3;
        // rounding absorbs the whole milliseconds, so 17 ms is 1.02 and counts as 1.
        const auto from = std::lround(begin_ms * 60.0 / 1000.0);
        const auto to = std::lround(end_ms * 60.0 / 1000.0);
        for (long frame = from; frame < to; ++frame) {
            frames.push_back(hash);
        }
        begin_ms = end_ms;
    }
    WebPAnimDecoderDelete(decoder);
    EXPECT_EQ(repeated, 0U) << "each picture once";
    // The last picture stays for its frame, then 2 s more.
    const auto hold = static_cast<std::size_t>(headless::webp_end_hold_ms * 60 / 1000);
    ASSERT_EQ(frames.size(), expected.frames.size() + hold);
    // The hold repeats the last picture and is no part of the run, so it is cut off before the
    // comparison.
    frames.resize(expected.frames.size());
    EXPECT_EQ(first_wrong_frame(frames, expected.frames), -1) << "the first frame that is not the picture";
    EXPECT_EQ(end_ms, headless::webp_frame_ms(static_cast<std::int64_t>(expected.frames.size()), 0) +
                          headless::webp_end_hold_ms);
}

// One recording of all three at once, against one run of the platform.
TEST(RecordedVideos, EveryFrameIsThePresentedPictureAtItsOwnTime) {
    ScratchDir scratch;
    record::RecordOptions options = short_run();
    options.webm_path = (scratch.out() / "v.webm").string();
    options.mp4_path = (scratch.out() / "v.mp4").string();
    options.webp_path = (scratch.out() / "v.webp").string();
    ASSERT_EQ(record::record(options, stderr), 0);
    // Read before the second run, which starts by resetting this state.
    const std::int64_t recorded_us = headless::state().virtual_us;
    const Expected expected = presented_pictures(short_run());
    EXPECT_EQ(recorded_us, expected.virtual_us);
    EXPECT_GT(expected.frames.size(), 300U) << "a run of some seconds";
    // From the picture as it opens to the last boundary, or the one after.
    const auto frames = static_cast<std::int64_t>(expected.frames.size());
    // Frames count from 0, so a run that ends in frame n has at least n + 1 of them, and one more
    // when something was drawn after the last boundary.
    EXPECT_GE(frames, headless::video_frame_at(recorded_us) + 1);
    EXPECT_LE(frames, headless::video_frame_at(recorded_us) + 2);
    {
        // Each format has a block of its own so that its label ends with it. A fatal failure
        // inside one helper returns only from that helper, and the other formats are still
        // checked.
        SCOPED_TRACE("WebM");
        expect_webm_frames(scratch, expected);
    }
    {
        SCOPED_TRACE("MP4");
        expect_mp4_frames(scratch, expected);
        expect_mp4_index_in_front(scratch);
    }
    {
        SCOPED_TRACE("WebP");
        expect_webp_frames(scratch, expected);
    }
}

// A cut holds the frames of its stretch, from its first to the one before
// its end, each at its own time from 0.
TEST(RecordedVideos, ACutHoldsTheFramesOfItsStretch) {
    ScratchDir scratch;
    const std::vector<std::string> words{"--webm",
                                         (scratch.out() / "v.webm").string(),
                                         "--mp4",
                                         (scratch.out() / "v.mp4").string(),
                                         "--webp",
                                         (scratch.out() / "v.webp").string(),
                                         "--from",
                                         "100f",
                                         "--to",
                                         "4.5",
                                         "--clock",
                                         "11:00:00.00",
                                         "--key-before-pass",
                                         "1"};
    // Views into `words`, which must stay unchanged while they are in use.
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    record::RecordOptions options;
    ASSERT_EQ(record::parse_record_options(arguments, options).outcome, record::ParseOutcome::record);
    ASSERT_EQ(record::record(options, stderr), 0);
    const Expected whole = presented_pictures(short_run());
    // Keeps the iterators below inside the vector, and makes sure that the cut ends before the run
    // does.
    ASSERT_GT(whole.frames.size(), 270U);
    Expected stretch;
    // 4.5 s * 60 = 270, and the end is left out: frames 100 to 269, 170 in all, which the helpers
    // then expect at times counted from 0.
    stretch.frames.assign(whole.frames.begin() + 100, whole.frames.begin() + 270);
    {
        SCOPED_TRACE("WebM");
        expect_webm_frames(scratch, stretch);
    }
    {
        SCOPED_TRACE("MP4");
        expect_mp4_frames(scratch, stretch);
    }
    {
        SCOPED_TRACE("WebP");
        expect_webp_frames(scratch, stretch);
    }
}

// --png-at: the picture the window shows at that moment, as the video's
// frame there holds it; past the end of the run, one line and exit 1.
TEST(RecordedStills, APictureAtAMomentIsTheOneShownThen) {
    const Expected whole = presented_pictures(short_run());
    const std::int64_t last = static_cast<std::int64_t>(whole.frames.size()) - 1;
    // Seconds are turned into frames at 60 a second: 1.5 is frame 90 and 0:04.25 is frame 255. A
    // number with f is the frame itself, and the last pair asks for the very last frame that
    // exists.
    const std::vector<std::pair<std::string, std::int64_t>> moments{
        {"0", 0}, {"1.5", 90}, {"200f", 200}, {"0:04.25", 255}, {std::to_string(last) + "f", last}};
    for (const auto& [moment, frame] : moments) {
        SCOPED_TRACE(moment);
        ScratchDir scratch;
        const RecorderRun run = run_recorder(
            scratch, {"--raw", "r", "--png-at", moment, "--key-before-pass", "1", "--clock", "11:00:00.00"});
        ASSERT_EQ(run.exit_status, 0) << run.standard_error;
        const std::string raw = read_file(scratch.out() / "r");
        ASSERT_EQ(raw.size(), picture_bytes);
        EXPECT_EQ(hash_of(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()),
                  whole.frames.at(static_cast<std::size_t>(frame)));
    }
    // Not the same pictures throughout, so that the comparisons tell.
    EXPECT_NE(whole.frames.at(90), whole.frames.at(200));
    std::array<char, 16> end_time{};
    std::snprintf(end_time.data(), end_time.size(), "%.2f s", static_cast<double>(last + 1) / 60.0);
    for (const std::string option : {"--png-at", "--from"}) {
        ScratchDir scratch;
        const std::string output = option == "--png-at" ? "--png" : "--gif";
        // The run has last + 1 frames, numbered from 0, and so ends at frame last + 1. The moment
        // asked for is one past that end.
        const std::string after = std::to_string(last + 2) + "f";
        const RecorderRun run =
            run_recorder(scratch, {output, "o", option, after, "--key-before-pass", "1", "--clock", "11:00:00.00"});
        EXPECT_EQ(run.exit_status, 1);
        std::string line = "korvel-record: " + option;
        line += " " + after + ": the run ends before it, at frame " + std::to_string(last + 1);
        line += std::string(", ") + end_time.data() + "\n";
        EXPECT_EQ(run.standard_error, line);
        EXPECT_TRUE(files_in(scratch.out()).empty());
    }
}

// Only the beginning of the warning is compared, so its wording after that may change. At 1x four
// pixels share one chroma sample, so no picture is compared here, only the size and the number of
// frames.
TEST(RecordedVideoOptions, AnMp4At1xIsWrittenWithAOneLineWarning) {
    ScratchDir scratch;
    const RecorderRun run = run_recorder(
        scratch, {"--mp4", "m.mp4", "--video-scale", "1", "--key-before-pass", "1", "--clock", "11:00:00.00"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const std::vector<std::string> lines = lines_of(run.standard_error);
    ASSERT_EQ(lines.size(), 1U) << run.standard_error;
    EXPECT_TRUE(lines[0].starts_with("korvel-record: warning: at --video-scale 1")) << lines[0];
    const DecodedVideo video = decode_video(scratch.out() / "m.mp4", [](const AVFrame&, Picture&) {});
    EXPECT_EQ(video.width, width);
    EXPECT_EQ(video.height, height);
    EXPECT_GT(video.frames.size(), 300U);
}

// An encoder that cannot get its memory: one line that says so, exit 1, no
// file. (The limits leave room for the libraries to load, not for the
// encoder's frames; the H.264 encoder may add a line of its own first.)
TEST(RecordedVideoOptions, AnEncoderOutOfMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space limit";
#endif
    // The limit of each case is tied to what its encoder needs: it must let the program start and
    // yet be too small for encoding. A change in picture size, scale or encoder settings may call
    // for new limits.
    struct Case {
        std::vector<std::string> options;
        rlim_t memory_limit;
        const char* line;
    };
    constexpr rlim_t megabyte = rlim_t{1} << 20U;
    const std::vector<Case> cases{
        {{"--mp4", "v.mp4", "--video-scale", "4"},
         512 * megabyte,
         "korvel-record: cannot write v.mp4: out of memory in the H.264 encoder"},
        {{"--webm", "v.webm"}, 220 * megabyte, "korvel-record: cannot write v.webm: out of memory in the VP9 encoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        ScratchDir scratch;
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--key-before-pass", "1", "--clock", "11:00:00.00"});
        const RecorderRun run =
            run_recorder(scratch, arguments, RunAs::tester, Output::captured, KORVEL_RECORD_BINARY, c.memory_limit);
        EXPECT_EQ(run.exit_status, 1) << run.standard_error;
        const std::vector<std::string> lines = lines_of(run.standard_error);
        ASSERT_FALSE(lines.empty());
        // Room for one line of the encoder's own, but the last must be the recorder's.
        EXPECT_LE(lines.size(), 2U) << run.standard_error;
        EXPECT_EQ(lines.back(), c.line);
        EXPECT_TRUE(files_in(scratch.out()).empty());
    }
}

// A WebM and a WebP stream to standard output ('-'), front to back.
TEST(RecordedVideoOptions, WebmAndWebpGoToStandardOutput) {
    for (const char* option : {"--webm", "--webp"}) {
        SCOPED_TRACE(option);
        ScratchDir scratch;
        const RecorderRun run =
            run_recorder(scratch, {option, "-", "--key-before-pass", "1", "--clock", "11:00:00.00"});
        ASSERT_EQ(run.exit_status, 0) << run.standard_error;
        // Standard output carries the file itself, so nothing may be mixed into it; standard error
        // has to be empty too.
        EXPECT_EQ(run.standard_error, "");
        EXPECT_TRUE(files_in(scratch.out()).empty());
        if (std::string_view(option) == "--webp") {
            // A WebP file opens with RIFF, four bytes of size, and then WEBP at byte 8.
            EXPECT_TRUE(run.standard_output.starts_with("RIFF") && run.standard_output.substr(8, 4) == "WEBP");
            continue;
        }
        // The captured output lies beside the recorder's folder, not in it, so the check above
        // that the folder is empty still holds.
        const DecodedVideo video = decode_video(scratch.path / "stdout", [](const AVFrame&, Picture&) {});
        EXPECT_EQ(video.width, width);
        EXPECT_GT(video.frames.size(), 300U);
    }
}

// On a terminal a recording of more than a second shows a progress line and
// wipes it at the end, leaving a summary; elsewhere (every other test)
// standard error stays empty.
TEST(RecordedVideoOptions, ATerminalSeesAProgressLineThenASummary) {
    ScratchDir scratch;
    int terminal = -1;
    int terminal_side = -1;
    ASSERT_EQ(::openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr), 0);
    std::vector<std::string> words{KORVEL_RECORD_BINARY, "--webm", "w.webm", "--key-before-pass", "1", "--clock",
                                   "11:00:00.00"};
    // Built before the fork, so the child has only to set up its descriptors and start the
    // program. The pointers lead into `words`, which must not change until then.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only standard error is put on the terminal. Standard input and output go to /dev/null,
        // so what is read below is what the recorder says there.
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(terminal_side, 2) < 0 ||
            ::chdir(scratch.out().c_str()) != 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(terminal_side);
    std::string shown;
    std::array<char, 4096> buffer{};
    // Reads until the terminal is closed. On Linux the read then fails, once the last copy of the
    // other side is gone, which is why this process closed its own copy first; otherwise the loop
    // would wait for ever.
    for (;;) {
        const ssize_t got = ::read(terminal, buffer.data(), buffer.size());
        if (got <= 0 && errno != EINTR) {
            break;
        }
        // An interrupted read gives -1, which is taken as 0 bytes, and the loop tries again.
        shown.append(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    ::close(terminal);
    int status = 0;
    // Waiting comes after reading to the end: a recorder blocked on a full terminal buffer would
    // never exit.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("\rkorvel-record ["), std::string::npos) << shown;
    EXPECT_NE(shown.find("0/1 passes"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" frames, 0:0"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" elapsed, about "), std::string::npos) << shown;
    // Wiped, and a summary in its place: the frames, the show's time, the file.
    const std::size_t wiped = shown.rfind("\r\033[K");
    ASSERT_NE(wiped, std::string::npos) << shown;
    const std::string summary = shown.substr(wiped + 4);
    EXPECT_EQ(shown.find('\n'), shown.size() - 1) << "one line drawn over, then one more";
    const DecodedVideo video = decode_video(scratch.out() / "w.webm", [](const AVFrame&, Picture&) {});
    const auto frames = static_cast<double>(video.frames.size());
    std::array<char, 64> show_time{};
    // 300 frames would read "300 frames (5.00 s of the show)". The text stops at "0:0" because the
    // seconds the recording takes vary; it does require fewer than ten.
    std::snprintf(show_time.data(), show_time.size(), "korvel-record: %.0f frames (%.2f s of the show) in 0:0", frames,
                  frames / 60.0);
    EXPECT_TRUE(summary.starts_with(show_time.data())) << summary;
    const auto size = static_cast<double>(std::filesystem::file_size(scratch.out() / "w.webm"));
    std::array<char, 32> file{};
    // Megabytes of 1000000 bytes, so 1234567 bytes read 1.23 MB. The line ends in \r\n because the
    // terminal puts a carriage return before each newline.
    std::snprintf(file.data(), file.size(), ": w.webm %.2f MB\r\n", size / 1e6);
    EXPECT_TRUE(summary.ends_with(file.data())) << summary;
}

}  // namespace
}  // namespace korvel::testing
