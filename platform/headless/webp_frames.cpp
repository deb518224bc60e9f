/*
 * Encodes the run as a looping lossless WebP animation, adding a picture only when it differs from
 * the last one. A recording goes through webp_open, webp_begin, webp_present at rising frame
 * boundaries, then webp_finish, or webp_abandon to drop it. The first failure sticks in the
 * recording: later pictures are skipped and webp_finish returns false. The file is written only at
 * the end, from bytes assembled in memory.
 */
#include "platform/headless/webp_frames.h"

#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstring>

#include "platform/headless/descriptor_writes.h"
#include "platform/headless/video_frames.h"

namespace korvel::headless {
namespace {

constexpr int width = platform::picture_width;
constexpr int height = platform::picture_height;
// Lossless effort: libwebp's quicker end, which gains little by trying harder
// on pictures of few colours.
constexpr float lossless_effort = 25.0F;
constexpr int lossless_method = 1;

std::size_t picture_bytes() { return static_cast<std::size_t>(width) * height; }

// Keeps the first reason only, since later failures tend to follow from it.
void fail(WebpRecording& webp, const std::string& why) {
    if (!webp.failed) {
        webp.failed = true;
        webp.error = why;
    }
}

// Adds the picture, shown from frame boundary `frame` on, unless it is the
// one shown already.
void add_picture(WebpRecording& webp, const std::uint8_t* pixels, std::int64_t frame) {
    // An empty `shown` lets the first picture through. A repeat needs no entry, because a picture
    // stays up until the timestamp of the next.
    if (webp.failed || (!webp.shown.empty() && std::memcmp(webp.shown.data(), pixels, picture_bytes()) == 0)) {
        return;
    }
    // The mask keeps the index within 0 to 15: a pixel of 0x12 takes colour 2.
    for (std::size_t i = 0; i < picture_bytes(); ++i) {
        webp.argb[i] = webp.colours.at(pixels[i] & 15U);
    }
    webp.shown.assign(pixels, pixels + picture_bytes());
    WebPPicture picture;
    WebPConfig config;
    if (WebPPictureInit(&picture) == 0 || WebPConfigInit(&config) == 0) {
        fail(webp, "libwebp does not match its headers");
        return;
    }
    config.lossless = 1;
    config.quality = lossless_effort;
    config.method = lossless_method;
    // Makes libwebp read `argb` instead of YUV planes. The buffer is borrowed from the recording,
    // and its stride counts pixels, not bytes.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    picture.argb = webp.argb.data();
    picture.argb_stride = width;
    const std::int64_t ms = webp_frame_ms(frame, webp.first_frame);
    if (WebPAnimEncoderAdd(webp.encoder, &picture, static_cast<int>(ms), &config) == 0) {
        fail(webp, WebPAnimEncoderGetError(webp.encoder));
    }
    ++webp.pictures;
}

}  // namespace

bool webp_open(WebpRecording& webp, int fd) {
    webp = WebpRecording{};
    // Taken over before anything can fail, so webp_abandon closes it after a failed open too.
    webp.fd = fd;
    WebPAnimEncoderOptions options;
    if (WebPAnimEncoderOptionsInit(&options) == 0) {
        fail(webp, "libwebp does not match its headers");
        return false;
    }
    // Zero loops forever.
    options.anim_params.loop_count = 0;
    options.anim_params.bgcolor = 0xFF000000U;
    // Without mixing, the encoder keeps to the lossless setting given with the picture.
    options.allow_mixed = 0;
    webp.encoder = WebPAnimEncoderNew(width, height, &options);
    if (webp.encoder == nullptr) {
        fail(webp, "out of memory");
        return false;
    }
    webp.argb.resize(picture_bytes());
    return true;
}

void webp_begin(WebpRecording& webp, const std::uint8_t* pixels, const platform::Rgb6* palette,
                std::int64_t virtual_us) {
    if (webp.encoder == nullptr || webp.started || webp.failed) {
        return;
    }
    for (std::size_t i = 0; i < webp.colours.size(); ++i) {
        // The top byte is alpha, set to opaque.
        webp.colours.at(i) = 0xFF000000U | platform::rgb_word(palette[i]);
    }
    webp.started = true;
    webp.first_frame = video_frame_at(virtual_us);
    webp.last_frame = webp.first_frame;
    add_picture(webp, pixels, webp.first_frame);
}

void webp_present(WebpRecording& webp, const std::uint8_t* pixels, std::int64_t frame) {
    // A boundary already covered is ignored, which keeps timestamps from running backwards, an
    // error to the encoder.
    if (!webp.started || frame <= webp.last_frame) {
        return;
    }
    // The frames virtual time jumped over show what is presented at the
    // boundary it lands on.
    add_picture(webp, pixels, webp.last_frame + 1);
    // Moves on even if the picture was a repeat. From 10, presenting at 14 dates a changed picture
    // at 11, and the next change at 15.
    webp.last_frame = frame;
}

bool webp_finish(WebpRecording& webp, const std::uint8_t* pixels, std::int64_t virtual_us) {
    if (!webp.started) {
        fail(webp, "the show never opened its picture");
    }
    if (webp.started && pixels != nullptr) {
        // What was drawn since the last boundary shows at the next one.
        if (webp.shown.empty() || std::memcmp(webp.shown.data(), pixels, picture_bytes()) != 0) {
            webp_present(webp, pixels, video_frame_at(virtual_us) + 1);
        }
        const std::int64_t end_ms = webp_frame_ms(webp.last_frame + 1, webp.first_frame) + webp_end_hold_ms;
        // A null picture ends the animation: its timestamp gives the last picture its duration.
        if (!webp.failed && WebPAnimEncoderAdd(webp.encoder, nullptr, static_cast<int>(end_ms), nullptr) == 0) {
            fail(webp, WebPAnimEncoderGetError(webp.encoder));
        }
    }
    WebPData data;
    // Leaves the data empty, so clearing it below is harmless when assembly is skipped.
    WebPDataInit(&data);
    if (!webp.failed && WebPAnimEncoderAssemble(webp.encoder, &data) == 0) {
        fail(webp, WebPAnimEncoderGetError(webp.encoder));
    }
    const int error = webp.failed ? 0 : write_all(webp.fd, data.bytes, data.size);
    if (error != 0) {
        fail(webp, std::strerror(error));
    }
    WebPDataClear(&data);
    if (webp.fd >= 0) {
        // Closing can report a write error held back until then, so it counts against the result.
        if (::close(webp.fd) != 0) {
            fail(webp, std::strerror(errno));
        }
        webp.fd = -1;
    }
    const bool good = !webp.failed;
    // Frees the encoder but leaves `error` for the caller to read.
    webp_abandon(webp);
    return good;
}

void webp_abandon(WebpRecording& webp) {
    if (webp.encoder != nullptr) {
        WebPAnimEncoderDelete(webp.encoder);
        webp.encoder = nullptr;
    }
    if (webp.fd >= 0) {
        ::close(webp.fd);
        webp.fd = -1;
    }
    webp.started = false;
}

}  // namespace korvel::headless
