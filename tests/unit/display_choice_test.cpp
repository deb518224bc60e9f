// Which display servers are tried, and which video driver counts as a display.
#include "platform/linux/display_choice.h"

#include <gtest/gtest.h>

namespace korvel::platform {
namespace {

TEST(DisplayChoice, NoDisplayNamedMeansNoWindow) {
    EXPECT_EQ(sdl_drivers(nullptr, nullptr), "");
    EXPECT_EQ(sdl_drivers("", ""), "");
    EXPECT_EQ(sdl_drivers(nullptr, "wayland"), "");
    EXPECT_EQ(sdl_drivers(nullptr, "wayland,,wayland"), "");
}

// SDL takes X from DISPLAY, or the drivers chosen, but never Wayland.
TEST(DisplayChoice, TriesOnlyTheServersNamed) {
    struct Case {
        const char* display;
        const char* chosen;
        const char* drivers;
    };
    for (const Case& test :
         {Case{":0", nullptr, "x11"}, Case{":1", "", "x11"}, Case{":1", "wayland", "x11"},
          Case{nullptr, "kmsdrm", "kmsdrm"}, Case{":0", "kmsdrm", "kmsdrm"}, Case{":0", "wayland,kmsdrm", "kmsdrm"},
          Case{nullptr, "x11,wayland", "x11"}, Case{nullptr, "wayland,x11,,directfb", "x11,directfb"}}) {
        EXPECT_EQ(sdl_drivers(test.display, test.chosen), test.drivers)
            << (test.display != nullptr ? test.display : "-") << " " << (test.chosen != nullptr ? test.chosen : "-");
    }
}

TEST(DisplayChoice, OnlyRealDriversUnlessChosen) {
    EXPECT_TRUE(driver_shows_picture("x11", nullptr));
    EXPECT_TRUE(driver_shows_picture("wayland", nullptr));
    EXPECT_FALSE(driver_shows_picture("offscreen", nullptr));
    EXPECT_FALSE(driver_shows_picture("dummy", nullptr));
    EXPECT_FALSE(driver_shows_picture("kmsdrm", ""));
    EXPECT_TRUE(driver_shows_picture("KMSDRM", "kmsdrm"));
    // Drawing nowhere a person can see counts as no display, chosen or not.
    EXPECT_FALSE(driver_shows_picture("offscreen", "offscreen"));
    EXPECT_FALSE(driver_shows_picture("dummy", "DUMMY"));
    EXPECT_FALSE(driver_shows_picture("evdev", "evdev"));
    EXPECT_FALSE(driver_shows_picture("dummy", "x11,dummy"));
    EXPECT_FALSE(driver_shows_picture(nullptr, "x11"));
}

}  // namespace
}  // namespace korvel::platform
