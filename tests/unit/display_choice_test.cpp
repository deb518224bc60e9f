// Which display servers are tried, and which video driver counts as a display.
#include "platform/linux/display_choice.h"

#include <gtest/gtest.h>

namespace korvel::platform {
namespace {

TEST(DisplayChoice, NoDisplayNamedMeansNoWindow) {
    EXPECT_FALSE(display_named(nullptr, nullptr, nullptr));
    EXPECT_FALSE(display_named("", "", ""));
    EXPECT_TRUE(display_named(":0", nullptr, nullptr));
    EXPECT_TRUE(display_named(nullptr, "wayland-0", nullptr));
    EXPECT_TRUE(display_named(nullptr, nullptr, "kmsdrm"));
}

TEST(DisplayChoice, TriesOnlyTheServersNamed) {
    EXPECT_EQ(drivers_for(":0", nullptr), "x11");
    EXPECT_EQ(drivers_for(nullptr, "wayland-0"), "wayland");
    EXPECT_EQ(drivers_for(":1", "wayland-1"), "x11,wayland");
    EXPECT_EQ(drivers_for("", "wayland-1"), "wayland");
    EXPECT_EQ(drivers_for(nullptr, nullptr), "");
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
