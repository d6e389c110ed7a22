// The banner on the main dialog: the start-up picture, the list and its
// rotation, the hand cursor and the click, and what reaches the screen.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "BannerStatic.h"
#include "DialogFixture.h"
#include "JpegFixtures.h"
#include "PaintDib.h"
#include "Resources.h"
#include "Shell.h"
#include "ToolTipCtrl.h"
#include "trevano_config.h"

namespace
{
using Rgb = std::vector<JSAMPLE>;

// Shared set-up for the banner tests. A test writes its pictures and its list into m_dir first and
// then calls Open(), which brings up the dialog that loads them. After that the helpers read the
// dialog's state: link, tooltip, decoded picture and rotation timer. Most tests advance the
// rotation by calling OnTimer directly, so they need not wait for the delays, and Draws tells them
// beforehand which entry each call will pick.
class BannerTest : public DialogTest
{
protected:
    // The default size of 79 x 550 is the banner's picture area, 4 pixels less each way than its
    // window of 83 x 554. ASSERT_TRUE leaves only this helper when it fails; the calling test goes
    // on with a recorded failure.
    void WritePicture(const std::string& name, const Rgb& colour, int width = 79, int height = 550)
    {
        ASSERT_TRUE(WriteJpeg(m_dir + "/" + name, width, height, JpegKind::Colour,
                              [&](int, int) { return colour; }));
    }

    // Binary mode keeps line ends as the test spells them. The temporary stream closes at the end
    // of the statement, so the file is complete before Open() reads it.
    void WriteList(const std::string& text) { std::ofstream(m_dir + "/banner1.txt", std::ios::binary) << text; }

    CBannerStatic& Banner() { return *m_dlg->m_banner; }
    std::string Link() { return Banner().m_strLink; }
    // The text of the tool over the banner, and what the banner shows.
    std::string Tooltip()
    {
        // The tooltip text is held in two places, the dialog's tooltip control and the banner
        // window itself. Each query also checks that the two agree, so a change that updates just
        // one of them fails wherever a test asks for the tooltip.
        const std::string tool = m_dlg->m_pToolTip->GetToolText(m_dlg, BANNER_TOOL_ID);
        EXPECT_EQ(Banner().GetToolTipText().utf8_string(), tool) << "the banner shows another text";
        return tool;
    }
    // The picture's colour in its middle, as decoded.
    wxColour PictureColour()
    {
        // Reads the decoded image, not the screen, and dereferences m_pImage, so a picture must be
        // loaded.
        const wxImage image = DibToImage(*Banner().m_pImage);
        const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    bool TimerSet() { return m_dlg->IsTimerSet(BANNER_TIMER_ID); }
    long TimerInterval() { return m_dlg->GetTimerInterval(BANNER_TIMER_ID); }

    // The entries that a run of `count` rotations from `seed` will draw.
    static std::vector<std::size_t> Draws(unsigned seed, std::size_t entries, int count)
    {
        // The prediction holds only if the dialog takes one std::rand() modulo the entry count per
        // rotation. Call this after Open() and directly before the ticks: any other use of
        // std::rand() in between shifts the sequence.
        std::srand(seed);
        std::vector<std::size_t> draws;
        for (int i = 0; i < count; ++i)
            draws.push_back(static_cast<std::size_t>(std::rand()) % entries);
        // Seeding again rewinds the generator, so the dialog now gets the same numbers that were
        // just consumed here.
        std::srand(seed);
        return draws;
    }
};

// The limit is inclusive and applies to each channel by itself: for an expected red of 200, a
// decoded 194 passes and 193 does not.
bool Near(const wxColour& a, const wxColour& b)
{
    // JPEG keeps a flat colour within a few steps.
    return std::abs(a.Red() - b.Red()) <= 6 && std::abs(a.Green() - b.Green()) <= 6 &&
           std::abs(a.Blue() - b.Blue()) <= 6;
}

// Each colour has a different strong channel, 170 steps above the other two, so the tolerance of
// Near can never take one for another.
const wxColour RED(200, 30, 30), BLUE(30, 30, 200), GREEN(30, 200, 30);

TEST_F(BannerTest, StartUpShowsItsPictureLinkAndTooltipAtTheLeftEdge)
{
    WritePicture("berechnung20.dat", {RED.Red(), RED.Green(), RED.Blue()});
    Open();
    EXPECT_EQ(Banner().GetSize(), wxSize(83, 554));
    // The position is given in dialog units, which depend on the dialog's font, so the expected
    // pixels are converted instead of written down.
    EXPECT_EQ(Banner().GetPosition(), m_dlg->ConvertDialogToPixels(wxPoint(7, 7)));
    // m_rcBanner is the rectangle the edge tests use for cursor and click, so it has to match the
    // window's real place.
    EXPECT_EQ(m_dlg->m_rcBanner, Banner().GetRect());
    ASSERT_NE(Banner().m_pImage, nullptr);
    EXPECT_EQ(Banner().m_pImage->m_nWidth, 79);
    EXPECT_EQ(Banner().m_pImage->m_nHeight, 550);
    EXPECT_TRUE(Near(PictureColour(), RED));
    EXPECT_EQ(Link(), HOMEPAGE_URL);
    EXPECT_EQ(Tooltip(), "Ermitteln Sie Ihre Position bei Google");
    EXPECT_FALSE(TimerSet()) << "no list, no rotation";
}

TEST_F(BannerTest, UndecodableStartUpPictureLeavesTheBannerEmpty)
{
    // The file exists but cannot be decoded. Link and tooltip do not depend on the picture, so the
    // start-up tooltip must still be there.
    std::ofstream(m_dir + "/berechnung20.dat") << "not a picture";
    Open();
    EXPECT_EQ(Banner().m_pImage, nullptr);
    EXPECT_EQ(Banner().GetLabel(), "Static");
    EXPECT_EQ(Tooltip(), "Ermitteln Sie Ihre Position bei Google");
}

struct ListLoadCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only characters GoogleTest accepts there.
    const char* name;
    const char* list; // null: no file
    std::size_t entries;
};

// Lets GoogleTest print the case's name in its messages instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ListLoadCase& c)
{
    return os << c.name;
}

class BannerListLoadTest : public BannerTest, public ::testing::WithParamInterface<ListLoadCase>
{
};

TEST_P(BannerListLoadTest, ArmsTheFirstRotationOnlyWithEntries)
{
    if (GetParam().list)
        WriteList(GetParam().list);
    Open();
    EXPECT_EQ(m_dlg->m_bannerRotation.Entries().size(), GetParam().entries);
    EXPECT_EQ(TimerSet(), GetParam().entries > 0);
    if (GetParam().entries > 0)
    {
        // The first delay is fixed and does not come from the list: the entries of the case
        // TwoEntries ask for 2000 and 8000.
        EXPECT_EQ(TimerInterval(), 3000);
    }
}

// An entry needs seven fields separated by semicolons. The line in NoLineWithSevenFields has six
// and the one after it is blank, so neither counts. TwoEntries also covers a CRLF line end and a
// last line without any.
const ListLoadCase LIST_LOAD_CASES[] = {
    {"NoFile", nullptr, 0},
    {"EmptyFile", "", 0},
    {"NoLineWithSevenFields", "1;a.jpg;l;100;1.1.2026;t\n\n", 0},
    {"TwoEntries", "1;a.jpg;l;2000;1.1.2026;t;x\r\n2;b.jpg;m;8000;1.1.2026;u;y", 2},
};

INSTANTIATE_TEST_SUITE_P(Lists, BannerListLoadTest, ::testing::ValuesIn(LIST_LOAD_CASES),
                         [](const ::testing::TestParamInfo<ListLoadCase>& info) { return info.param.name; });

TEST_F(BannerTest, EachTickDrawsAnEntryAndWaitsItsDisplayTime)
{
    WritePicture("red.jpg", {RED.Red(), RED.Green(), RED.Blue()});
    WritePicture("blue.jpg", {BLUE.Red(), BLUE.Green(), BLUE.Blue()});
    // The first line has blanks around its fields, while the expected link and tooltip have none:
    // the fields must be trimmed when the list is read.
    WriteList(" 1 ; red.jpg ; https://red.example/ ; 2000 ;1.1.2026; Red tip ;x\n"
              "2;blue.jpg;https://blue.example/;8000;1.1.2026;Blue tip;y\n");
    Open();
    const wxColour colours[] = {RED, BLUE};
    const char* links[] = {"https://red.example/", "https://blue.example/"};
    const char* tips[] = {"Red tip", "Blue tip"};
    const long times[] = {2000, 8000};

    // With seed 7 and two entries this gives eight indexes of 0 or 1, one for each tick of the
    // loop.
    const std::vector<std::size_t> draws = Draws(7, 2, 8);
    for (std::size_t i = 0; i < draws.size(); ++i)
    {
        const std::size_t n = draws[i];
        m_dlg->OnTimer(BANNER_TIMER_ID);
        ASSERT_NE(Banner().m_pImage, nullptr) << "tick " << i;
        EXPECT_TRUE(Near(PictureColour(), colours[n])) << "tick " << i;
        EXPECT_EQ(Link(), links[n]) << "tick " << i;
        EXPECT_EQ(Tooltip(), tips[n]) << "tick " << i;
        EXPECT_TRUE(TimerSet()) << "tick " << i;
        // The delay set by a tick is the display time of the entry just shown, not of the one to
        // follow.
        EXPECT_EQ(TimerInterval(), times[n]) << "tick " << i;
    }
}

TEST_F(BannerTest, MissingPictureChangesNothingButTheNextDelay)
{
    WritePicture("berechnung20.dat", {RED.Red(), RED.Green(), RED.Blue()});
    WriteList("1;gone1.jpg;https://one.example/;4000;1.1.2026;One;x\n"
              "2;gone2.jpg;https://two.example/;5000;1.1.2026;Two;y\n");
    Open();
    // Kept as a pointer, so that the check below also notices a picture that was reloaded with the
    // same content.
    const CDibImage* startPicture = Banner().m_pImage;
    const std::size_t n = Draws(3, 2, 1)[0];
    m_dlg->OnTimer(BANNER_TIMER_ID);
    EXPECT_EQ(Banner().m_pImage, startPicture);
    EXPECT_EQ(Link(), HOMEPAGE_URL);
    EXPECT_EQ(Tooltip(), "Ermitteln Sie Ihre Position bei Google");
    EXPECT_TRUE(TimerSet());
    // The drawn entry still sets the delay although its picture is missing, so the rotation goes
    // on to another draw.
    EXPECT_EQ(TimerInterval(), n == 0 ? 4000 : 5000);
}

TEST_F(BannerTest, UndecodablePictureClearsTheImageButSwitchesLinkAndTooltip)
{
    WritePicture("berechnung20.dat", {RED.Red(), RED.Green(), RED.Blue()});
    std::ofstream(m_dir + "/bad1.jpg") << "no jpeg";
    // Opening the stream creates the file even though nothing is written, so this is an empty
    // picture and not a missing one. The two cases differ: a missing file keeps the old picture,
    // link and tooltip.
    std::ofstream(m_dir + "/bad2.jpg") << "";
    WriteList("1;bad1.jpg;https://one.example/;4000;1.1.2026;One;x\n"
              "2;bad2.jpg;https://two.example/;5000;1.1.2026;Two;y\n");
    Open();
    const std::size_t n = Draws(11, 2, 1)[0];
    m_dlg->OnTimer(BANNER_TIMER_ID);
    EXPECT_EQ(Banner().m_pImage, nullptr);
    EXPECT_EQ(Link(), n == 0 ? "https://one.example/" : "https://two.example/");
    EXPECT_EQ(Tooltip(), n == 0 ? "One" : "Two");
    EXPECT_EQ(TimerInterval(), n == 0 ? 4000 : 5000);
}

TEST_F(BannerTest, DisplayTimeWithoutDigitsWaitsTheShortestDelay)
{
    // Neither "0" nor "soon" gives a positive time, and both must end at 10 ms. As the result is
    // the same for both entries, the draw needs no seed.
    WriteList("1;a.jpg;https://one.example/;0;1.1.2026;One;x\n"
              "2;b.jpg;https://two.example/;soon;1.1.2026;Two;y\n");
    Open();
    m_dlg->OnTimer(BANNER_TIMER_ID);
    EXPECT_EQ(TimerInterval(), 10);
}

TEST_F(BannerTest, SingleEntryIsShownOnceByTheRealTimer)
{
    WritePicture("green.jpg", {GREEN.Red(), GREEN.Green(), GREEN.Blue()});
    WriteList("1;green.jpg;https://green.example/;10;1.1.2026;Green;x\n");
    // Taken before Open(), so the measured span includes the whole first delay and cannot come out
    // shorter than it. The lower limit of 2900 leaves 100 ms for timer inaccuracy.
    const auto opened = std::chrono::steady_clock::now();
    Open();
    EXPECT_EQ(Link(), HOMEPAGE_URL);
    ASSERT_TRUE(WaitFor([&] { return Link() == "https://green.example/"; }, std::chrono::seconds(15)));
    EXPECT_GE(std::chrono::steady_clock::now() - opened, std::chrono::milliseconds(2900))
        << "the first rotation comes 3000 ms after start";
    EXPECT_TRUE(Near(PictureColour(), GREEN));
    EXPECT_EQ(Tooltip(), "Green");
    // With one entry there is nothing to change to, so the timer is not set again and the entry's
    // display time of 10 goes unused.
    EXPECT_FALSE(TimerSet()) << "one entry rotates once";
}

TEST_F(BannerTest, ClosingStopsTheRotation)
{
    WriteList("1;a.jpg;https://one.example/;10;1.1.2026;One;x\n2;b.jpg;https://two.example/;10;1.1.2026;Two;y\n");
    Open();
    ASSERT_TRUE(TimerSet());
    m_dlg->OnDestroy();
    EXPECT_FALSE(TimerSet());
}

// Points relative to the banner rectangle: left and top edges inside, right
// and bottom edges outside.
struct EdgeCase
{
    const char* name;
    int dx, dy;      // from the top-left corner, or
    bool fromRight;  // from the bottom-right corner (right, bottom)
    // Expected for the hand cursor and for the click alike.
    bool inside;
};

std::ostream& operator<<(std::ostream& os, const EdgeCase& c)
{
    return os << c.name;
}

class BannerEdgeTest : public BannerTest, public ::testing::WithParamInterface<EdgeCase>
{
protected:
    wxPoint Point()
    {
        const wxRect& rc = m_dlg->m_rcBanner;
        const EdgeCase& c = GetParam();
        // x + width is the first column outside the rectangle, unlike wxRect::GetRight(), which is
        // the last one inside. With a width of 83, dx = -1 gives column 82, still inside, and dx =
        // 0 gives column 83, outside.
        return c.fromRight ? wxPoint(rc.x + rc.width + c.dx, rc.y + rc.height + c.dy) : wxPoint(rc.x + c.dx, rc.y + c.dy);
    }
};

TEST_P(BannerEdgeTest, HandCursorAndClickOnlyInsideTheBanner)
{
    CShellOpenRecorder recorder;
    Open();
    // OnSetCursor decides by this stored point, so the coordinates of the event below do not
    // matter.
    m_dlg->m_ptLastMouse = Point();
    wxSetCursorEvent cursor(0, 0);
    EXPECT_EQ(m_dlg->OnSetCursor(cursor), GetParam().inside);
    EXPECT_EQ(cursor.HasCursor(), GetParam().inside);

    // The click handler gets its point as an argument and must draw the same border as the cursor.
    m_dlg->OnLButtonDown(0, Point());
    const std::vector<std::string> expected =
        GetParam().inside ? std::vector<std::string>{HOMEPAGE_URL} : std::vector<std::string>{};
    EXPECT_EQ(recorder.Addresses(), expected);
}

// Each outside case leaves the banner across one edge only and stays within the other direction,
// so a failure names the edge that is wrong.
const EdgeCase EDGE_CASES[] = {
    {"TopLeftCorner", 0, 0, false, true},
    {"Middle", 40, 270, false, true},
    {"LastColumnAndRow", -1, -1, true, true},
    {"LeftOfTheBanner", -1, 10, false, false},
    {"AboveTheBanner", 10, -1, false, false},
    {"RightEdge", 0, -1, true, false},
    {"BottomEdge", -1, 0, true, false},
};

INSTANTIATE_TEST_SUITE_P(Edges, BannerEdgeTest, ::testing::ValuesIn(EDGE_CASES),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// The cursor GTK shows over a window; none when it inherits its parent's.
GdkCursorType ShownCursor(wxWindow* window)
{
    // GDK keeps ownership of the returned cursor, so it must not be released here.
    GdkCursor* cursor = gdk_window_get_cursor(window->GTKGetDrawingWindow());
    return cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_ARROW;
}

TEST_F(BannerTest, RealPointerOverTheBannerShowsTheHand)
{
    Open();
    wxUIActionSimulator sim;
    // The dialog picks the cursor from the last mouse move it has seen, not
    // from the cursor request, so the pointer moves twice; once the second
    // move has arrived, its cursor request has been answered too.
    auto moveTwice = [&](const wxPoint& client) {
        sim.MouseMove(m_dlg->ClientToScreen(client));
        sim.MouseMove(m_dlg->ClientToScreen(client + wxPoint(1, 1)));
        return WaitFor([&] { return m_dlg->m_ptLastMouse == client + wxPoint(1, 1); }, std::chrono::seconds(5));
    };
    ASSERT_TRUE(moveTwice(m_dlg->m_rcBanner.GetPosition() + wxPoint(40, 200)));
    EXPECT_EQ(ShownCursor(&Banner()), GDK_HAND2);

    // Dialog background right of the banner.
    ASSERT_TRUE(moveTwice(wxPoint(m_dlg->m_rcBanner.GetRight() + 6, 4)));
    // Which cursor the background shows is left open; it just must not be the hand.
    EXPECT_NE(ShownCursor(m_dlg), GDK_HAND2);
}

TEST_F(BannerTest, RealClickOpensTheLinkOnlyOverTheBanner)
{
    CShellOpenRecorder recorder;
    Open();
    wxUIActionSimulator sim;
    // The click beside the banner comes first on purpose. Once the later click on the banner has
    // been recorded, the earlier one has had its turn, so a list with a single address shows that
    // it opened nothing.
    sim.MouseMove(m_dlg->ClientToScreen(wxPoint(m_dlg->m_rcBanner.GetRight() + 6, 4)));
    sim.MouseClick();
    sim.MouseMove(m_dlg->ClientToScreen(m_dlg->m_rcBanner.GetPosition() + wxPoint(40, 300)));
    sim.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return !recorder.Addresses().empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(recorder.Addresses(), std::vector<std::string>{HOMEPAGE_URL})
        << "the click beside the banner must open nothing";
}

TEST_F(BannerTest, AssistiveToolsSeeALinkNamedAsTheTooltipWhoseActionOpensIt)
{
    CShellOpenRecorder recorder;
    WritePicture("red.jpg", {RED.Red(), RED.Green(), RED.Blue()});
    WritePicture("blue.jpg", {BLUE.Red(), BLUE.Green(), BLUE.Blue()});
    WriteList("1;red.jpg;https://red.example/;2000;1.1.2026;Red tip;x\n"
              "2;blue.jpg;https://blue.example/;8000;1.1.2026;Blue tip;y\n");
    Open();
    // Fetched once and used through all rotations, so the test also shows that the same accessible
    // object takes on each new name and link.
    AtkObject* link = gtk_widget_get_accessible(static_cast<GtkWidget*>(Banner().GetHandle()));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(atk_object_get_role(link), ATK_ROLE_LINK);
    EXPECT_STREQ(atk_object_get_name(link), "Ermitteln Sie Ihre Position bei Google");
    // This call returns a new reference, which is why it is released below.
    AtkStateSet* states = atk_object_ref_state_set(link);
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_FOCUSABLE)) << "the banner never takes the focus";
    g_object_unref(states);
    ASSERT_TRUE(ATK_IS_ACTION(link));
    ASSERT_TRUE(atk_action_do_action(ATK_ACTION(link), 0));
    ASSERT_TRUE(WaitFor([&] { return recorder.Addresses().size() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(recorder.Addresses().back(), HOMEPAGE_URL);

    const char* links[] = {"https://red.example/", "https://blue.example/"};
    const char* tips[] = {"Red tip", "Blue tip"};
    const std::vector<std::size_t> draws = Draws(3, 2, 4);
    for (std::size_t i = 0; i < draws.size(); ++i)
    {
        m_dlg->OnTimer(BANNER_TIMER_ID);
        EXPECT_STREQ(atk_object_get_name(link), tips[draws[i]]) << "tick " << i;
        ASSERT_TRUE(atk_action_do_action(ATK_ACTION(link), 0));
        // One address was recorded before the loop and each tick adds one: after tick 0 there are
        // 2, after tick 3 there are 5.
        ASSERT_TRUE(WaitFor([&] { return recorder.Addresses().size() == i + 2; }, std::chrono::seconds(5)));
        EXPECT_EQ(recorder.Addresses().back(), links[draws[i]]) << "tick " << i;
    }
}

// What the banner's window shows, read back from the X server.
wxImage ReadBack(wxWindow* window)
{
    const wxSize size = window->GetSize();
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window->GTKGetDrawingWindow(), 0, 0, size.x, size.y);
    // The invalid image tells the caller that nothing could be read; the waiting loops check
    // IsOk() and try again.
    if (pixbuf == nullptr)
        return wxImage();
    wxImage image(size.x, size.y);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            // Rows may be padded, so the row offset uses the stride and not width times channels.
            // A pixel can have a fourth channel for alpha, which is skipped.
            const guchar* p = pixels + y * stride + x * channels;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    // The pixel data belongs to the pixbuf, so it may be released only after the copy is complete.
    g_object_unref(pixbuf);
    return image;
}

bool SamePixel(const wxImage& a, int ax, int ay, const wxImage& b, int bx, int by)
{
    // Compares exactly, without the tolerance of Near, because both sides come from the same
    // decoded picture.
    return a.GetRed(ax, ay) == b.GetRed(bx, by) && a.GetGreen(ax, ay) == b.GetGreen(bx, by) &&
           a.GetBlue(ax, ay) == b.GetBlue(bx, by);
}

bool IsColour(const wxImage& a, int x, int y, const wxColour& c)
{
    return a.GetRed(x, y) == c.Red() && a.GetGreen(x, y) == c.Green() && a.GetBlue(x, y) == c.Blue();
}

TEST_F(BannerTest, PictureOfBannerSizeIsPaintedPixelForPixel)
{
    // The channels vary differently across and down the picture, so a shifted, flipped or
    // colour-swapped image shows up. x * 3 reaches 234 at most and needs no wrapping; the other
    // two exceed a byte and wrap, for example y = 549 to 37.
    ASSERT_TRUE(WriteJpeg(m_dir + "/berechnung20.dat", 79, 550, JpegKind::Colour, [](int x, int y) {
        return Rgb{static_cast<JSAMPLE>(x * 3), static_cast<JSAMPLE>(y % 256), static_cast<JSAMPLE>((x + y) % 256)};
    }));
    Open();
    ASSERT_NE(Banner().m_pImage, nullptr);
    // The reference is the decoded picture and not the formula above, as JPEG changes the values
    // slightly.
    const wxImage picture = DibToImage(*Banner().m_pImage);
    wxImage shown;
    const bool painted = WaitFor(
        [&] {
            shown = ReadBack(&Banner());
            // Waits for the opposite corners of the picture, so the comparison does not start on a
            // window that is not painted yet.
            return shown.IsOk() && SamePixel(shown, 78, 549, picture, 78, 549) && SamePixel(shown, 0, 0, picture, 0, 0);
        },
        std::chrono::seconds(5));
    ASSERT_TRUE(painted) << "the picture never reached the screen";
    // Counts the differences among the 43450 pixels, so that a wrong picture gives one message and
    // not thousands.
    int wrong = 0;
    for (int y = 0; y < 550; ++y)
        for (int x = 0; x < 79; ++x)
            wrong += SamePixel(shown, x, y, picture, x, y) ? 0 : 1;
    EXPECT_EQ(wrong, 0) << "pixels that differ from the decoded picture";
    // The strip beyond the picture keeps the background.
    const wxColour background = Banner().GetBackgroundColour();
    // The picture covers columns 0 to 78 and rows 0 to 549. Column 81 and row 552 lie in the 4
    // pixel strips beyond it, which are sampled at intervals.
    for (int y = 0; y < 554; y += 7)
        EXPECT_TRUE(IsColour(shown, 81, y, background)) << "right strip at y " << y;
    for (int x = 0; x < 83; x += 5)
        EXPECT_TRUE(IsColour(shown, x, 552, background)) << "bottom strip at x " << x;
}

TEST_F(BannerTest, SmallPictureFillsTheBannerArea)
{
    // A picture of 10 x 10 must be stretched to the full 79 x 550 area: its colour is expected at
    // the far corner (78, 549), while column 81 stays background.
    WritePicture("berechnung20.dat", {BLUE.Red(), BLUE.Green(), BLUE.Blue()}, 10, 10);
    Open();
    ASSERT_NE(Banner().m_pImage, nullptr);
    const wxColour colour = PictureColour();
    wxImage shown;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = ReadBack(&Banner());
            return shown.IsOk() && IsColour(shown, 78, 549, colour);
        },
        std::chrono::seconds(5)));
    EXPECT_TRUE(IsColour(shown, 0, 0, colour));
    EXPECT_TRUE(IsColour(shown, 40, 275, colour));
    EXPECT_TRUE(IsColour(shown, 81, 275, Banner().GetBackgroundColour()));
}

TEST_F(BannerTest, WithoutPictureTheTextIsShown)
{
    Open();
    ASSERT_EQ(Banner().m_pImage, nullptr);
    const wxColour background = Banner().GetBackgroundColour();
    wxImage shown;
    // Some pixels of the text "Static" at the top left, none further down.
    auto textPixels = [&] {
        // Reads the latest `shown`, captured by reference, so that image must be valid before the
        // call; the wait below therefore tests IsOk() first.
        int count = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                count += IsColour(shown, x, y, background) ? 0 : 1;
        return count;
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = ReadBack(&Banner());
            return shown.IsOk() && textPixels() > 20;
        },
        std::chrono::seconds(5)));
    // The text sits at the top, so from row 40 down a sample grid must be pure background.
    // ASSERT_TRUE ends the test at the first wrong pixel.
    for (int y = 40; y < 554; y += 11)
        for (int x = 0; x < 83; x += 9)
            ASSERT_TRUE(IsColour(shown, x, y, background)) << "at " << x << ", " << y;
}
} // namespace
