// The banner's rotation without a window: which entry a turn takes, what it
// shows of it and when the next turn is due.
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "BannerRotation.h"
#include "JpegFixtures.h"
#include "TempDirTest.h"

namespace
{
struct TurnCase
{
    const char* name;
    const char* list; // null: no list file
    std::size_t drawn;
    bool show;
    bool image;
    const char* link;
    const char* tooltip;
    std::optional<long> nextDelayMs;
};

std::ostream& operator<<(std::ostream& os, const TurnCase& c)
{
    return os << c.name;
}

// good.jpg decodes, bad.jpg does not, gone.jpg is missing.
const char* const TWO = "1;good.jpg;https://one.example/;2000;1.1.2026;One;x\n"
                        "2;bad.jpg;https://two.example/;8000;1.1.2026;Two;y\n";

const TurnCase TURN_CASES[] = {
    // The drawn entry's picture, link, tooltip and display time.
    {"FirstEntry", TWO, 0, true, true, "https://one.example/", "One", 2000},
    // A picture that does not decode still switches link and tooltip.
    {"UndecodablePicture", TWO, 1, true, false, "https://two.example/", "Two", 8000},
    // A missing picture changes nothing but the next delay.
    {"MissingPicture", "1;gone.jpg;https://one.example/;4000;1.1.2026;One;x\n2;good.jpg;l;5000;1.1.2026;Two;y\n", 0,
     false, false, "", "", 4000},
    // A single entry is shown for good.
    {"SingleEntry", "1;good.jpg;https://one.example/;10;1.1.2026;One;x\n", 0, true, true, "https://one.example/", "One",
     std::nullopt},
    {"NoList", nullptr, 0, false, false, "", "", std::nullopt},
};

class BannerTurnTest : public CTempDirTest, public ::testing::WithParamInterface<TurnCase>
{
};

TEST_P(BannerTurnTest, ShowsTheDrawnEntryAndItsDelay)
{
    const TurnCase& c = GetParam();
    ASSERT_TRUE(WriteJpeg(m_dir + "/good.jpg", 8, 8, JpegKind::Colour, [](int, int) {
        return std::vector<JSAMPLE>{10, 20, 30};
    }));
    std::ofstream(m_dir + "/bad.jpg") << "no jpeg";
    if (c.list != nullptr)
        std::ofstream(m_dir + "/banner1.txt", std::ios::binary) << c.list;

    std::size_t counted = 0;
    CBannerRotation rotation([&](std::size_t count) {
        counted = count;
        return c.drawn;
    });
    EXPECT_EQ(rotation.Load(m_dir + "/"), c.list != nullptr) << "the first turn is due only with entries";
    const CBannerTurn turn = rotation.Turn();
    EXPECT_EQ(counted, rotation.Entries().size()) << "draws among all entries";
    EXPECT_EQ(turn.bShow, c.show);
    EXPECT_EQ(turn.pImage != nullptr, c.image);
    EXPECT_EQ(turn.strLink, c.link);
    EXPECT_EQ(turn.strTooltip, c.tooltip);
    EXPECT_EQ(turn.nextDelayMs, c.nextDelayMs);
}

INSTANTIATE_TEST_SUITE_P(Turns, BannerTurnTest, ::testing::ValuesIn(TURN_CASES),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });
} // namespace
