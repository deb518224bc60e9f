#include "services/chance.h"

#include <gtest/gtest.h>

TEST(Chance, Placeholder) { EXPECT_EQ(korvel::next_state(0x050000), 0xB49EC3U); }
