#include "engine/StateNames.h"

#include <gtest/gtest.h>

namespace engine::dongle {
namespace {

TEST(StateNames, ColoursReadAsHexOrAsNumbers) {
    using Colour = std::array<std::uint8_t, 4>;
    const struct {
        const char* text;
        std::optional<Colour> colour;
    } cases[] = {
        {"#ff8000", Colour{255, 128, 0, 255}},
        {"#FF800040", Colour{255, 128, 0, 64}},
        {"255,128,0", Colour{255, 128, 0, 255}},
        {"255, 128, 0, 64", Colour{255, 128, 0, 64}},
        {"#ff80", std::nullopt},
        {"#ff800g", std::nullopt},
        {"255,128", std::nullopt},
        {"255,128,0,64,1", std::nullopt},
        {"256,0,0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseColour(c.text), c.colour) << c.text;
}

TEST(StateNames, NamesAreFoundWhateverTheirCaseAndNoKeyIsNamedTwice) {
    ASSERT_NE(FindStateName("Happy-Surprise"), nullptr);
    EXPECT_EQ(FindStateName("Happy-Surprise")->key, 110);
    EXPECT_EQ(FindStateName("happysurprise"), nullptr);
    EXPECT_EQ(SoundId("THEEND"), 14);
    EXPECT_EQ(SoundId("boing"), 3);
    EXPECT_EQ(SoundId("bonk"), std::nullopt);
    std::array<int, 128> named{};
    for (const StateName& n : StateNames()) {
        for (int k = n.key; k < n.key + n.count; ++k) EXPECT_EQ(named.at(static_cast<std::size_t>(k))++, 0) << n.name;
    }
}

}  // namespace
}  // namespace engine::dongle
