#include "platform/headless/video_frames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/headless/descriptor_writes.h"

namespace korvel::headless {
namespace {

constexpr int width = platform::picture_width;
constexpr int height = platform::picture_height;
constexpr int io_buffer_bytes = 1 << 16;
// A key frame every few seconds, so that a player seeks quickly.
constexpr int frames_between_keys = 240;
// The MP4 encoder's frame threads: twice as fast as one, each costing a
// frame's worth of memory and more.
constexpr int encoder_threads = 2;

std::size_t picture_bytes() { return static_cast<std::size_t>(width) * height; }

// Only the first reason is kept, since later failures tend to follow from it.
void fail(VideoRecording& video, const std::string& why) {
    if (!video.failed) {
        video.failed = true;
        video.error = why;
    }
}

void fail_with(VideoRecording& video, int code) {
    if (video.failed) {
        return;
    }
    // Errors of the file itself are turned back into errno values, so they read the same as those
    // that write_to_fd reports; the rest get libav's own text.
    if (code == AVERROR(EIO) || code == AVERROR(ENOSPC) || code == AVERROR(EFBIG) || code == AVERROR(EPIPE)) {
        fail(video, std::strerror(AVUNERROR(code)));
        return;
    }
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    fail(video, text.data());
}

// A failure of the encoder itself. With the fixed settings it is given,
// libx264 and libvpx fail only when they cannot get memory (or the threads
// that need it), and say so as "Generic error in an external library" or
// "Invalid argument" or "Invalid data found when processing input": that
// is said as what it is.
void fail_in_encoder(VideoRecording& video, int code) {
    if (code == AVERROR(ENOMEM) || code == AVERROR_EXTERNAL || code == AVERROR(EINVAL) || code == AVERROR_INVALIDDATA) {
        fail(video,
             std::string("out of memory in the ") + (video.format == VideoFormat::webm ? "VP9" : "H.264") + " encoder");
        return;
    }
    fail_with(video, code);
}

// libavformat's writes of a WebM go straight to the descriptor.
int write_to_fd(void* opaque, std::uint8_t* bytes, int count) {
    auto& video = *static_cast<VideoRecording*>(opaque);
    // Gives 0 or an errno value. The reason is recorded here because libavformat may hand a
    // failure on only at a later call.
    const int error = write_all(video.fd, bytes, static_cast<std::size_t>(count));
    if (error != 0) {
        fail(video, std::strerror(error));
        return AVERROR(error);
    }
    return count;
}

std::int64_t seek_fd(void* opaque, std::int64_t offset, int whence) {
    auto& video = *static_cast<VideoRecording*>(opaque);
    // libavformat asks for the file's size this way, and the position must not move.
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(video.fd, &status) == 0 ? status.st_size : AVERROR(errno);
    }
    // The force flag is libavformat's own bit, which lseek would not accept as part of whence.
    const off_t at = ::lseek(video.fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

// A regular file written from its start, which a container can go back into.
bool file_from_start(int fd) {
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // The position must be 0 because the container counts its offsets from the start of the file.
    // Appending is ruled out because each write would then go to the end, whatever the seek before
    // it.
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0 && flags >= 0 &&
           (static_cast<unsigned>(flags) & O_APPEND) == 0;
}

// Y, Cb and Cr of an 8-bit RGB colour, BT.709 in limited range.
std::array<std::uint8_t, 3> bt709_limited(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // White gives 235, 128, 128 and black 16, 128, 128. Pure red has a luma of 54.2 and gives 63,
    // 102, 240.
    constexpr double kr = 0.2126;
    constexpr double kb = 0.0722;
    const double r = red;
    const double g = green;
    const double b = blue;
    const double luma = kr * r + (1.0 - kr - kb) * g + kb * b;
    // Rounds to the nearest level; a plain cast would cut downwards and shift the colours.
    const auto level = [](double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
    return {level(16.0 + luma * 219.0 / 255.0), level(128.0 + (b - luma) / (2.0 * (1.0 - kb)) * 224.0 / 255.0),
            level(128.0 + (r - luma) / (2.0 * (1.0 - kr)) * 224.0 / 255.0)};
}

// Planar G, B, R of the picture, one pixel each.
void convert_rgb(VideoRecording& video, const std::uint8_t* pixels) {
    AVFrame& frame = *video.frame;
    const auto& colours = video.colours;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * width;
        // The planes are in the order green, blue, red. A row of a plane may be padded beyond the
        // picture's width, so rows are found by linesize.
        std::uint8_t* green = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        std::uint8_t* blue = frame.data[1] + static_cast<std::ptrdiff_t>(y) * frame.linesize[1];
        std::uint8_t* red = frame.data[2] + static_cast<std::ptrdiff_t>(y) * frame.linesize[2];
        for (int x = 0; x < width; ++x) {
            // The mask keeps the index within the 16 colours whatever the upper bits hold.
            const std::array<std::uint8_t, 3>& colour = colours[from[x] & 15U];
            red[x] = colour[0];
            green[x] = colour[1];
            blue[x] = colour[2];
        }
    }
}

// Whether a BT.709 limited-range Y Cb Cr is clearly nearest `colour` of
// the palette: at most two thirds as far from it as from any other, so that
// what the encoder's rounding adds does not take it nearer another.
bool clearly_nearest(const VideoRecording& video, int luma, int cb, int cr, const std::array<std::uint8_t, 3>& colour) {
    constexpr double kr = 0.2126;
    constexpr double kb = 0.0722;
    const double y = (luma - 16.0) * 255.0 / 219.0;
    const double red = y + 2.0 * (1.0 - kr) * (cr - 128.0) * 255.0 / 224.0;
    const double blue = y + 2.0 * (1.0 - kb) * (cb - 128.0) * 255.0 / 224.0;
    const double green = (y - kr * red - kb * blue) / (1.0 - kr - kb);
    const auto distance = [&](const std::array<std::uint8_t, 3>& rgb) {
        return (red - rgb[0]) * (red - rgb[0]) + (green - rgb[1]) * (green - rgb[1]) +
               (blue - rgb[2]) * (blue - rgb[2]);
    };
    const double own = distance(colour);
    return std::ranges::all_of(video.palette_rgb, [&](const std::array<std::uint8_t, 3>& rgb) {
        return rgb == colour || 2.25 * own < distance(rgb);
    });
}

// Where the chroma sample at column x, row y is kept.
std::size_t sample_at(int x, int y, int columns) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x);
}

// `to` = K `from`: each chroma sample mixed with its eight neighbours by
// [1 6 1] / 8 across and down, as a player's bilinear upscaling of centred
// samples mixes them over a 2 x 2 block (the edges repeated). Only the rows
// marked live are worked out; the others are all grey, and so stay.
void mix_with_neighbours(const std::vector<int>& from, std::vector<int>& to, ChromaWork& work, int columns, int rows) {
    const auto at = [columns](int x, int y) { return sample_at(x, y, columns); };
    std::vector<int>& across = work.across;
    for (int y = 0; y < rows; ++y) {
        if (work.live_rows[static_cast<std::size_t>(y)] == 0) {
            continue;
        }
        for (int x = 0; x < columns; ++x) {
            across[at(x, y)] =
                from[at(std::max(x - 1, 0), y)] + 6 * from[at(x, y)] + from[at(std::min(x + 1, columns - 1), y)];
        }
    }
    for (int y = 0; y < rows; ++y) {
        if (work.live_rows[static_cast<std::size_t>(y)] == 0) {
            continue;
        }
        for (int x = 0; x < columns; ++x) {
            const int sum =
                across[at(x, std::max(y - 1, 0))] + 6 * across[at(x, y)] + across[at(x, std::min(y + 1, rows - 1))];
            to[at(x, y)] = (sum + 32) >> 6;  // NOLINT(hicpp-signed-bitwise): a rounded floor division
        }
    }
}

// Reads one chroma plane of the frame as offsets from grey (`wanted`) and
// works out the raised samples (`raised`) on the live rows.
void raise_plane(const AVFrame& frame, int plane, ChromaWork& work, std::vector<int>& wanted, std::vector<int>& raised,
                 int columns, int rows) {
    const auto samples = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    // Written whole below.
    for (std::vector<int>* buffer : {&wanted, &raised, &work.step}) {
        buffer->resize(samples);
    }
    // Worked out on this frame's live rows alone: the others are grey.
    for (std::vector<int>* buffer : {&work.mixed, &work.across}) {
        buffer->assign(samples, 0);
    }
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* line = frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
        for (int x = 0; x < columns; ++x) {
            wanted[sample_at(x, y, columns)] = line[x] - 128;
        }
    }
    mix_with_neighbours(wanted, work.mixed, work, columns, rows);
    for (std::size_t i = 0; i < samples; ++i) {
        work.step[i] = wanted[i] - work.mixed[i];
    }
    mix_with_neighbours(work.step, work.mixed, work, columns, rows);
    for (std::size_t i = 0; i < samples; ++i) {
        raised[i] = wanted[i] + work.step[i] + (work.step[i] - work.mixed[i]);
    }
}

// Marks the chroma rows within two of a row that holds a colour: the only
// ones the raising can change.
void mark_live_rows(const AVFrame& frame, ChromaWork& work, int columns, int rows) {
    work.live_rows.assign(static_cast<std::size_t>(rows), 0);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* cb = frame.data[1] + static_cast<std::ptrdiff_t>(y) * frame.linesize[1];
        const std::uint8_t* cr = frame.data[2] + static_cast<std::ptrdiff_t>(y) * frame.linesize[2];
        const bool coloured = std::any_of(cb, cb + columns, [](std::uint8_t v) { return v != 128; }) ||
                              std::any_of(cr, cr + columns, [](std::uint8_t v) { return v != 128; });
        if (coloured) {
            for (int near = std::max(y - 2, 0); near <= std::min(y + 2, rows - 1); ++near) {
                work.live_rows[static_cast<std::size_t>(near)] = 1;
            }
        }
    }
}

// A player that upscales chroma bilinearly mixes each block's colour with
// its neighbours', which takes a thin line of colour next to black most of
// the way to grey. Each sample is raised by the first terms of the inverse
// of that mixing, (I - K) t + (I - K)^2 t, so that what the player shows
// is nearer the block's colour; but never so far that a player showing the
// samples as they are (a block each) sees another colour: then half as far,
// or not at all. At an even scale each block lies in one picture pixel.
void sharpen_chroma(VideoRecording& video, const std::uint8_t* pixels) {
    AVFrame& frame = *video.frame;
    ChromaWork& work = video.chroma;
    const int scale = video.scale;
    const int columns = width * scale / 2;
    const int rows = height * scale / 2;
    work.clearly_nearest.resize(std::size_t{16} * 256 * 256);
    mark_live_rows(frame, work, columns, rows);
    raise_plane(frame, 1, work, work.wanted_cb, work.raised_cb, columns, rows);
    raise_plane(frame, 2, work, work.wanted_cr, work.raised_cr, columns, rows);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(2 * y / scale) * width;
        std::uint8_t* cb = frame.data[1] + static_cast<std::ptrdiff_t>(y) * frame.linesize[1];
        std::uint8_t* cr = frame.data[2] + static_cast<std::ptrdiff_t>(y) * frame.linesize[2];
        for (int x = 0; x < columns; ++x) {
            const std::size_t i = sample_at(x, y, columns);
            const int up_cb = work.raised_cb[i] - work.wanted_cb[i];
            const int up_cr = work.raised_cr[i] - work.wanted_cr[i];
            if (up_cb == 0 && up_cr == 0) {
                continue;
            }
            const std::size_t index = from[2 * x / scale] & 15U;
            const int luma = video.colours.at(index)[0];
            for (const int quarters : {4, 3, 2, 1}) {
                const int new_cb = std::clamp(128 + work.wanted_cb[i] + up_cb * quarters / 4, 16, 240);
                const int new_cr = std::clamp(128 + work.wanted_cr[i] + up_cr * quarters / 4, 16, 240);
                // What was found once for a colour and two samples holds for the run.
                std::int8_t& known = work.clearly_nearest[(index * 256 + static_cast<std::size_t>(new_cb)) * 256 +
                                                          static_cast<std::size_t>(new_cr)];
                if (known == 0) {
                    known = clearly_nearest(video, luma, new_cb, new_cr, video.palette_rgb.at(index)) ? 1 : -1;
                }
                if (known > 0) {
                    cb[x] = static_cast<std::uint8_t>(new_cb);
                    cr[x] = static_cast<std::uint8_t>(new_cr);
                    break;
                }
            }
        }
    }
}

// Y at the scale, each pixel a whole block; Cb and Cr for each 2 x 2 block,
// the mean of the pixels under it (one pixel's own at an even scale).
void convert_yuv(VideoRecording& video, const std::uint8_t* pixels) {
    AVFrame& frame = *video.frame;
    const auto& colours = video.colours;
    const int scale = video.scale;
    const int out_width = width * scale;
    const int out_height = height * scale;
    for (int y = 0; y < out_height; ++y) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(y / scale) * width;
        std::uint8_t* luma = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        if (y % scale != 0) {
            std::memcpy(luma, luma - frame.linesize[0], static_cast<std::size_t>(out_width));
            continue;
        }
        for (int x = 0; x < out_width; ++x) {
            luma[x] = colours[from[x / scale] & 15U][0];
        }
    }
    for (int cy = 0; cy < out_height / 2; ++cy) {
        const std::uint8_t* top = pixels + static_cast<std::size_t>(2 * cy / scale) * width;
        const std::uint8_t* bottom = pixels + static_cast<std::size_t>((2 * cy + 1) / scale) * width;
        std::uint8_t* cb = frame.data[1] + static_cast<std::ptrdiff_t>(cy) * frame.linesize[1];
        std::uint8_t* cr = frame.data[2] + static_cast<std::ptrdiff_t>(cy) * frame.linesize[2];
        for (int cx = 0; cx < out_width / 2; ++cx) {
            const int left = 2 * cx / scale;
            const int right = (2 * cx + 1) / scale;
            const auto& a = colours[top[left] & 15U];
            const auto& b = colours[top[right] & 15U];
            const auto& c = colours[bottom[left] & 15U];
            const auto& d = colours[bottom[right] & 15U];
            cb[cx] = static_cast<std::uint8_t>((a[1] + b[1] + c[1] + d[1] + 2) / 4);
            cr[cx] = static_cast<std::uint8_t>((a[2] + b[2] + c[2] + d[2] + 2) / 4);
        }
    }
    if (scale % 2 == 0) {
        sharpen_chroma(video, pixels);
    }
}

// Hands what the encoder has ready to the container.
void write_packets(VideoRecording& video) {
    for (;;) {
        const int received = avcodec_receive_packet(video.codec, video.packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        if (received < 0) {
            fail_in_encoder(video, received);
            return;
        }
        // Every frame lasts one frame time.
        video.packet->duration = 1;
        av_packet_rescale_ts(video.packet, video.codec->time_base, video.stream->time_base);
        video.packet->stream_index = video.stream->index;
        const int written = av_interleaved_write_frame(video.container, video.packet);
        if (written < 0) {
            fail_with(video, written);
            return;
        }
    }
}

// Encodes frame boundary `frame` as the picture `pixels`.
void send_frame(VideoRecording& video, const std::uint8_t* pixels, std::int64_t frame) {
    if (video.failed) {
        return;
    }
    if (video.shown.empty() || std::memcmp(video.shown.data(), pixels, picture_bytes()) != 0) {
        const int writable = av_frame_make_writable(video.frame);
        if (writable < 0) {
            fail_with(video, writable);
            return;
        }
        if (video.format == VideoFormat::webm) {
            convert_rgb(video, pixels);
        } else {
            convert_yuv(video, pixels);
        }
        video.shown.assign(pixels, pixels + picture_bytes());
    }
    video.frame->pts = frame - video.first_frame;
    const int sent = avcodec_send_frame(video.codec, video.frame);
    if (sent < 0) {
        fail_in_encoder(video, sent);
        return;
    }
    ++video.frames_sent;
    write_packets(video);
}

// With next_frame at 5, a call for frame 8 sends 5, 6, 7 and 8, all with the pixels as they are
// now. A call for a number already sent does nothing, so numbers never repeat or go back.
void send_frames_until(VideoRecording& video, const std::uint8_t* pixels, std::int64_t frame) {
    while (video.next_frame <= frame && !video.failed) {
        send_frame(video, pixels, video.next_frame);
        ++video.next_frame;
    }
}

bool set_up_codec(VideoRecording& video) {
    const bool webm = video.format == VideoFormat::webm;
    const char* encoder_name = webm ? "libvpx-vp9" : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoder_name);
    if (encoder == nullptr) {
        fail(video, std::string("this libavcodec has no ") + encoder_name + " encoder");
        return false;
    }
    video.codec = avcodec_alloc_context3(encoder);
    if (video.codec == nullptr) {
        fail(video, "out of memory");
        return false;
    }
    AVCodecContext& codec = *video.codec;
    codec.width = width * video.scale;
    codec.height = height * video.scale;
    codec.time_base = AVRational{1, video_frames_per_second};
    codec.framerate = AVRational{video_frames_per_second, 1};
    codec.sample_aspect_ratio = AVRational{1, 1};
    codec.gop_size = frames_between_keys;
    if (webm) {
        // Lossless VP9 in RGB (profile 1), quick enough for one core.
        codec.pix_fmt = AV_PIX_FMT_GBRP;
        codec.colorspace = AVCOL_SPC_RGB;
        codec.color_range = AVCOL_RANGE_JPEG;
        codec.thread_count = 1;
        av_opt_set(codec.priv_data, "lossless", "1", 0);
        av_opt_set(codec.priv_data, "deadline", "realtime", 0);
        av_opt_set(codec.priv_data, "cpu-used", "5", 0);
    } else {
        codec.pix_fmt = AV_PIX_FMT_YUV420P;
        codec.colorspace = AVCOL_SPC_BT709;
        codec.color_primaries = AVCOL_PRI_BT709;
        codec.color_trc = AVCOL_TRC_BT709;
        codec.color_range = AVCOL_RANGE_MPEG;
        // Each chroma sample is the mean of its 2 x 2 block, so it stands at
        // the block's centre; a player told so spreads it over that block.
        codec.chroma_sample_location = AVCHROMA_LOC_CENTER;
        av_opt_set(codec.priv_data, "profile", "high", 0);
        av_opt_set(codec.priv_data, "crf", "18", 0);
        // Adaptive quantisation takes bits from the black around a lone
        // coloured pixel until its colour runs into the next one; without
        // it every pixel stays nearest its own colour.
        av_opt_set(codec.priv_data, "aq-mode", "0", 0);
        // Every frame the encoder holds costs a few megabytes at scale 2:
        // a short look ahead and a fixed, small number of frame threads keep
        // one pass under 200 MB there on any machine, and the same bytes
        // on every machine.
        av_opt_set(codec.priv_data, "rc-lookahead", "10", 0);
        codec.thread_count = encoder_threads;
    }
    if ((video.container->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int opened = avcodec_open2(video.codec, encoder, nullptr);
    if (opened < 0) {
        fail_in_encoder(video, opened);
        return false;
    }
    video.stream = avformat_new_stream(video.container, nullptr);
    video.frame = av_frame_alloc();
    video.packet = av_packet_alloc();
    if (video.stream == nullptr || video.frame == nullptr || video.packet == nullptr) {
        fail(video, "out of memory");
        return false;
    }
    const int copied = avcodec_parameters_from_context(video.stream->codecpar, video.codec);
    if (copied < 0) {
        fail_with(video, copied);
        return false;
    }
    video.stream->time_base = codec.time_base;
    video.stream->avg_frame_rate = codec.framerate;
    video.frame->format = codec.pix_fmt;
    video.frame->width = codec.width;
    video.frame->height = codec.height;
    video.frame->color_range = codec.color_range;
    video.frame->colorspace = codec.colorspace;
    const int allocated = av_frame_get_buffer(video.frame, 0);
    if (allocated < 0) {
        fail_with(video, allocated);
        return false;
    }
    return true;
}

bool set_up_container(VideoRecording& video, const std::string& name_for_reading) {
    if (video.format == VideoFormat::webm) {
        if (avformat_alloc_output_context2(&video.container, nullptr, "webm", nullptr) < 0) {
            fail(video, "libavformat cannot write WebM");
            return false;
        }
        // Must come from av_malloc, since libavformat may free or replace the buffer itself.
        auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_bytes));
        // Going back to fill in the length and the index needs a regular
        // file written from its start; anything else (a pipe, standard
        // output appending to a file) gets a WebM written front to back.
        const bool seekable = file_from_start(video.fd);
        // The context keeps the address of the recording for its callbacks, so the recording must
        // not be moved or copied while it is open.
        video.io = buffer == nullptr ? nullptr
                                     : avio_alloc_context(buffer, io_buffer_bytes, 1, &video, nullptr, write_to_fd,
                                                          seekable ? seek_fd : nullptr);
        // Without a context the buffer still belongs to this function; freeing a null one does
        // nothing.
        if (video.io == nullptr) {
            av_free(buffer);
            fail(video, "out of memory");
            return false;
        }
        video.io->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
        video.container->pb = video.io;
        return true;
    }
    // The index goes at the front once every frame is known: the file is
    // written, then read back and moved up behind it, so it must be a
    // regular file of its own that can be opened again.
    if (!file_from_start(video.fd)) {
        fail(video, "an MP4 must be a regular file of its own (its index is written at the front)");
        return false;
    }
    // The prefix keeps a file name with a colon in it from being read as a protocol.
    const std::string url = "file:" + name_for_reading;
    if (avformat_alloc_output_context2(&video.container, nullptr, "mp4", url.c_str()) < 0) {
        fail(video, "libavformat cannot write MP4");
        return false;
    }
    // libavformat opens the file by name with a handle of its own and writes through that. The
    // descriptor in fd stays open beside it and is closed on its own at the end.
    const int opened = avio_open(&video.container->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        fail_with(video, opened);
        return false;
    }
    return true;
}

}  // namespace

bool video_open(VideoRecording& video, VideoFormat format, int scale, int fd, const std::string& name_for_reading) {
    // Overwrites every pointer without freeing it, so an earlier recording must have been finished
    // or abandoned first.
    video = VideoRecording{};
    video.format = format;
    video.scale = scale;
    video.fd = fd;
    // This setting holds for the whole process, not only for this recording.
    av_log_set_level(AV_LOG_QUIET);
    // The container comes first because the encoder's setup reads its flags and adds a stream to
    // it.
    return set_up_container(video, name_for_reading) && set_up_codec(video);
}

void video_begin(VideoRecording& video, const std::uint8_t* pixels, const platform::Rgb6* palette,
                 std::int64_t virtual_us) {
    if (video.started || video.failed || video.container == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < video.colours.size(); ++i) {
        const std::uint8_t red = platform::level_8bit(palette[i].red);
        const std::uint8_t green = platform::level_8bit(palette[i].green);
        const std::uint8_t blue = platform::level_8bit(palette[i].blue);
        video.palette_rgb.at(i) = {red, green, blue};
        video.colours.at(i) = video.format == VideoFormat::webm ? std::array<std::uint8_t, 3>{red, green, blue}
                                                                : bt709_limited(red, green, blue);
    }
    AVDictionary* options = nullptr;
    if (video.format == VideoFormat::mp4) {
        av_dict_set(&options, "movflags", "+faststart", 0);
        av_dict_set(&options, "video_track_timescale", "60", 0);
    }
    const int written = avformat_write_header(video.container, &options);
    av_dict_free(&options);
    if (written < 0) {
        fail_with(video, written);
        return;
    }
    video.started = true;
    video.first_frame = video_frame_at(virtual_us);
    video.next_frame = video.first_frame;
    send_frames_until(video, pixels, video.first_frame);
}

void video_present(VideoRecording& video, const std::uint8_t* pixels, std::int64_t frame) {
    if (video.started) {
        send_frames_until(video, pixels, frame);
    }
}

bool video_finish(VideoRecording& video, const std::uint8_t* pixels, std::int64_t virtual_us) {
    if (!video.started) {
        fail(video, "the show never opened its picture");
    }
    if (video.started && pixels != nullptr) {
        // What was drawn since the last boundary shows at the next one.
        if (video.shown.empty() || std::memcmp(video.shown.data(), pixels, picture_bytes()) != 0) {
            send_frames_until(video, pixels, video_frame_at(virtual_us) + 1);
        }
    }
    if (video.started && !video.failed) {
        const int drained = avcodec_send_frame(video.codec, nullptr);
        if (drained < 0) {
            fail_in_encoder(video, drained);
        }
        write_packets(video);
    }
    if (video.started && !video.failed) {
        const int ended = av_write_trailer(video.container);
        if (ended < 0) {
            fail_with(video, ended);
        }
    }
    if (video.io != nullptr) {
        avio_flush(video.io);
        if (video.io->error < 0) {
            fail_with(video, video.io->error);
        }
    } else if (video.container != nullptr && video.container->pb != nullptr) {
        const int closed = avio_closep(&video.container->pb);
        if (closed < 0) {
            fail_with(video, closed);
        }
    }
    if (video.fd >= 0) {
        if (::close(video.fd) != 0) {
            fail(video, std::strerror(errno));
        }
        video.fd = -1;
    }
    const bool good = !video.failed;
    video_abandon(video);
    return good;
}

// Works on a recording at any stage, even one that failed halfway through opening or was already
// abandoned: each step passes over what is null and clears what it frees.
void video_abandon(VideoRecording& video) {
    avcodec_free_context(&video.codec);
    av_frame_free(&video.frame);
    av_packet_free(&video.packet);
    if (video.io != nullptr) {
        // Freed through the context, because libavformat may have replaced the buffer first given
        // to it.
        av_freep(&video.io->buffer);
        avio_context_free(&video.io);
        if (video.container != nullptr) {
            // The container must not keep pointing to the context that was just freed.
            video.container->pb = nullptr;
        }
    } else if (video.container != nullptr && video.container->pb != nullptr) {
        avio_closep(&video.container->pb);
    }
    avformat_free_context(video.container);
    video.container = nullptr;
    // It was freed along with the container.
    video.stream = nullptr;
    if (video.fd >= 0) {
        ::close(video.fd);
        video.fd = -1;
    }
    video.started = false;
}

}  // namespace korvel::headless
