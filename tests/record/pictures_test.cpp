// The picture files read back with libpng and giflib: the PNG holds the last
// picture through the 16-colour palette, and the GIF played frame over frame
// ends on the same picture, with delays that add up to the run's virtual time
// and the last picture held 2 s before the animation starts again.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>

#include "platform/headless/headless.h"
#include "services/screen.h"
#include "tests/record/recorder_process.h"
#include "tools/record/recording.h"

namespace korvel::testing {
namespace {

constexpr std::size_t picture_bytes = std::size_t{640} * 480;

struct Recorded {
    std::string raw;
    std::int64_t virtual_us = 0;
};

// Records in this process, so that the run's virtual time can be read after.
Recorded record_here(const ScratchDir& scratch, record::RecordOptions options) {
    options.raw_path = (scratch.out() / "r").string();
    options.png_path = (scratch.out() / "p.png").string();
    options.gif_path = (scratch.out() / "g.gif").string();
    EXPECT_EQ(record::record(options, stderr), 0);
    return Recorded{read_file(scratch.out() / "r"), headless::state().virtual_us};
}

record::RecordOptions at(std::vector<platform::TimeOfDay> clock, std::size_t passes, std::size_t key_before_pass) {
    record::RecordOptions options;
    options.clock = std::move(clock);
    options.passes = passes;
    options.key_before_pass = key_before_pass;
    return options;
}

std::array<std::uint8_t, 3> rgb_of(std::uint8_t index) {
    const platform::Rgb6 entry = default_palette.at(index);
    return {level_8bit(entry.red), level_8bit(entry.green), level_8bit(entry.blue)};
}

void expect_png_matches(const std::filesystem::path& path, const std::string& raw) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    EXPECT_EQ(image.width, 640U);
    EXPECT_EQ(image.height, 480U);
    EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0U) << "an indexed PNG";
    EXPECT_EQ(image.colormap_entries, 16U);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(picture_bytes * 3);
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < picture_bytes; ++i) {
        const auto want = rgb_of(static_cast<std::uint8_t>(raw[i]));
        wrong +=
            static_cast<std::size_t>(rgb[i * 3] != want[0] || rgb[i * 3 + 1] != want[1] || rgb[i * 3 + 2] != want[2]);
    }
    EXPECT_EQ(wrong, 0U);
}

struct PlayedGif {
    std::vector<std::uint8_t> picture;  // the last frame, as colour indices
    std::int64_t delay_cs = 0;
    std::int64_t last_delay_cs = 0;
    std::size_t frames = 0;
    std::size_t frame_pixels = 0;  // the pixels the frames after the first store
    bool palette_right = false;
    bool first_frame_whole = false;
};

PlayedGif play_gif(const std::filesystem::path& path) {
    PlayedGif played;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << GifErrorString(error);
        return played;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return played;
    }
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 480);
    played.palette_right = gif->SColorMap != nullptr && gif->SColorMap->ColorCount >= 16;
    for (int i = 0; played.palette_right && i < 16; ++i) {
        const GifColorType colour = gif->SColorMap->Colors[i];
        const auto want = rgb_of(static_cast<std::uint8_t>(i));
        played.palette_right = colour.Red == want[0] && colour.Green == want[1] && colour.Blue == want[2];
    }
    played.picture.assign(picture_bytes, 0xFF);
    played.frames = static_cast<std::size_t>(gif->ImageCount);
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage& frame = gif->SavedImages[f];
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, f, &control);
        played.delay_cs += control.DelayTime;
        played.last_delay_cs = control.DelayTime;
        const GifImageDesc& area = frame.ImageDesc;
        if (f == 0) {
            played.first_frame_whole = area.Left == 0 && area.Top == 0 && area.Width == 640 && area.Height == 480;
        } else {
            played.frame_pixels += static_cast<std::size_t>(area.Width) * static_cast<std::size_t>(area.Height);
        }
        for (int y = 0; y < area.Height; ++y) {
            for (int x = 0; x < area.Width; ++x) {
                const std::size_t from =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(area.Width) + static_cast<std::size_t>(x);
                const std::size_t to =
                    static_cast<std::size_t>(area.Top + y) * 640 + static_cast<std::size_t>(area.Left + x);
                const GifByteType index = frame.RasterBits[from];
                if (index != control.TransparentColor) {
                    played.picture[to] = index;
                }
            }
        }
    }
    DGifCloseFile(gif, &error);
    return played;
}

void expect_gif_matches(const std::filesystem::path& path, const Recorded& recorded) {
    const PlayedGif played = play_gif(path);
    EXPECT_TRUE(played.palette_right);
    EXPECT_TRUE(played.first_frame_whole);
    EXPECT_TRUE(std::equal(played.picture.begin(), played.picture.end(), recorded.raw.begin(), recorded.raw.end(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        << "the GIF does not end on the last picture";
    // The last picture shows at the next 1/60 s frame and stays for that
    // frame (no less than the 2 hundredths viewers keep to), then 2 s more.
    constexpr std::int64_t end_hold_cs = 200;
    EXPECT_GE(played.last_delay_cs, end_hold_cs + 2);
    EXPECT_LE(played.last_delay_cs, end_hold_cs + 4);
    const std::int64_t run_cs = recorded.virtual_us / 10000;
    EXPECT_GT(played.delay_cs, run_cs + end_hold_cs);
    EXPECT_LE(played.delay_cs, run_cs + end_hold_cs + 4);
    // Frames come at least every few hundredths while the show draws...
    EXPECT_GT(played.frames, static_cast<std::size_t>(recorded.virtual_us / 10000 / 4));
    // ...and each holds only the rectangle that changed: on average a small
    // part of the picture, even while a wipe spreads over all of it.
    EXPECT_LT(played.frame_pixels / played.frames, picture_bytes / 4);
}

TEST(RecordedPictures, PngAndGifHoldTheLastPictureThroughThePalette) {
    struct Case {
        const char* what;
        record::RecordOptions options;
    };
    const std::vector<Case> cases{
        {"a pass without a wipe", at({{12, 0, 0, 0}}, 1, 0)},
        {"a pass with a wipe", at({{12, 0, 1, 0}}, 1, 0)},
        {"three passes on a running clock", at({{12, 0, 0, 0}}, 3, 0)},
        {"a key before pass 2", at({{12, 0, 0, 0}}, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const Recorded recorded = record_here(scratch, c.options);
        ASSERT_EQ(recorded.raw.size(), picture_bytes);
        EXPECT_NE(recorded.raw.find_first_not_of('\0'), std::string::npos) << "something is drawn";
        expect_png_matches(scratch.out() / "p.png", recorded.raw);
        expect_gif_matches(scratch.out() / "g.gif", recorded);
    }
}

TEST(RecordedPictures, TheGifOfARunIsTheSameFromTheBinary) {
    ScratchDir here;
    record_here(here, at({{12, 0, 0, 0}}, 1, 0));
    ScratchDir there;
    const RecorderRun run = run_recorder(there, {"--clock", "12:00:00.00", "--gif", "g.gif"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_TRUE(read_file(here.out() / "g.gif") == read_file(there.out() / "g.gif"));
}

// A GIF cut to a stretch ends on the stretch's last picture (the one
// --png-at shows at its last frame) and plays for the stretch, then holds
// the end as a whole run's GIF does.
TEST(RecordedPictures, ACutGifPlaysItsStretch) {
    ScratchDir scratch;
    const RecorderRun run = run_recorder(scratch, {"--clock", "12:00:00.00", "--gif", "g.gif", "--from", "100f", "--to",
                                                   "4.5", "--raw", "r", "--png-at", "269f"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const PlayedGif played = play_gif(scratch.out() / "g.gif");
    const std::string last = read_file(scratch.out() / "r");
    ASSERT_EQ(last.size(), picture_bytes);
    EXPECT_TRUE(played.first_frame_whole);
    EXPECT_TRUE(std::equal(played.picture.begin(), played.picture.end(), last.begin(), last.end(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        << "the GIF does not end on the stretch's last picture";
    constexpr std::int64_t stretch_cs = (270 - 100) * 100 / 60;
    constexpr std::int64_t end_hold_cs = 200;
    EXPECT_GT(played.delay_cs, stretch_cs + end_hold_cs);
    EXPECT_LE(played.delay_cs, stretch_cs + end_hold_cs + 4);
}

}  // namespace
}  // namespace korvel::testing
