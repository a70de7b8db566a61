// The stone screen in a real window: text wrapping measured with raylib's own
// default font, and the progress and failure pages read back pixel by pixel.
// The two pages are also saved as PNG screenshots in $TARN_SCREENSHOT_DIR
// (or the working folder).
#include "frontend/stone_screen.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <raylib.h>
#include <rlgl.h>

#include "platform/embedded_files.h"
#include "tests/support/recording_device.h"

namespace {

const RColor BONE{214, 202, 178, 255};
const RColor DIM{120, 108, 92, 255};
const RColor EMBER{196, 92, 58, 255};
const RColor TRACK{30, 26, 24, 255};
const RColor BACKDROP{14, 12, 11, 255};
const RColor WALL_TINT{62, 54, 48, 255};

std::unique_ptr<TStoneScreen> screen;

class TWindow : public ::testing::Environment {
public:
    void SetUp() override {
        InitWindow(640, 360, "Project Tarn");
        StoneScreenInit();
        screen = TStoneScreen::Load();
    }
    void TearDown() override {
        screen->Unload();
        screen.reset();
        CloseWindow();
    }
};

[[maybe_unused]] auto* const window = ::testing::AddGlobalTestEnvironment(new TWindow);

// ---- Wrapped, measured with the default font -----------------------------------------

std::string Xs(int count) {
    return std::string(count, 'x');
}

// In the default font 'x' is 5 wide, 'l' 2, 'i' 1 and a space 3 at size 10, with
// 1 between glyphs; size 20 doubles everything, so widths there are even.
const std::string A10 = Xs(43);
const std::string B520_10 = Xs(42) + "lii";
const std::string B521_10 = Xs(42) + "lli";
const std::string A20 = Xs(21);
const std::string B520_20 = Xs(21) + "li";
const std::string B522_20 = Xs(22);
const std::string NEAR_FULL = Xs(43);  // 514 at size 20, and 522 with a space after it
const std::string LONG = Xs(50);       // 598 at size 20

TEST(Wrapped, FixtureTextsMeasureAsIntended) {
    struct {
        std::string text;
        int size, width;
    } cases[] = {
        {A10 + " " + B520_10, 10, 520}, {A10 + " " + B521_10, 10, 521}, {A20 + " " + B520_20, 20, 520},
        {A20 + " " + B522_20, 20, 522}, {NEAR_FULL, 20, 514},           {NEAR_FULL + " ", 20, 522},
        {LONG, 20, 598},
    };
    for (const auto& c : cases) EXPECT_EQ(MeasureText(c.text.c_str(), c.size), c.width) << c.text;
}

TEST(Wrapped, BreaksAtSpacesIntoLinesOfAtMost520) {
    struct {
        const char* name;
        std::string text;
        int size;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty text", "", 20, {""}},
        {"spaces only", "   ", 20, {""}},
        {"a text that fits", "Cannot reach the site", 20, {"Cannot reach the site"}},
        {"leading spaces dropped, doubled and trailing kept", "  Cannot  reach ", 20, {"Cannot  reach "}},
        {"tab and line break stay inside their piece", "a\tb\nc d", 20, {"a\tb\nc d"}},
        {"exactly 520 at size 20 stays", A20 + " " + B520_20, 20, {A20 + " " + B520_20}},
        {"522 at size 20 breaks", A20 + " " + B522_20, 20, {A20, B522_20}},
        {"exactly 520 at size 10 stays", A10 + " " + B520_10, 10, {A10 + " " + B520_10}},
        {"521 at size 10 breaks", A10 + " " + B521_10, 10, {A10, B521_10}},
        {"an over-long piece stands alone", "a " + LONG + " b", 20, {"a", LONG, "b"}},
        {"an over-long first piece", LONG + " b c", 20, {LONG, "b c"}},
        {"a break on an empty piece drops the empty pieces after it", NEAR_FULL + "   next", 20,
         {NEAR_FULL, "next"}},
        {"a break on an empty piece at the end", NEAR_FULL + " ", 20, {NEAR_FULL, ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TStoneScreen::Wrapped(c.text, c.size), c.lines) << c.name;
    }
}

// ---- Pages read back from the window -------------------------------------------------------

// One frame of the background and a page, read back before it is shown.
Image DrawnFrame(const std::function<void()>& page) {
    BeginDrawing();
    screen->DrawBackground();
    page();
    rlDrawRenderBatchActive();
    Image image = LoadImageFromScreen();
    EndDrawing();
    return image;
}

void Save(const Image& image, const std::string& name) {
    const char* folder = std::getenv("TARN_SCREENSHOT_DIR");
    std::string path = std::string(folder && *folder ? folder : ".") + "/" + name;
    EXPECT_TRUE(ExportImage(image, path.c_str())) << path;
}

// Pixels of the colour inside the rectangle [x0, x1) x [y0, y1).
int Count(const Image& image, RColor colour, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += GetImageColor(image, x, y) == colour;
    }
    return count;
}

int Area(int x0, int y0, int x1, int y1) {
    return (x1 - x0) * (y1 - y0);
}

TEST(Pages, ProgressPageShowsTheBarOverTheTintedWall) {
    Image frame = DrawnFrame([] { screen->DrawProgress("Updating the game", 0.5f); });
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 360);
    Save(frame, "progress.png");

    // Half of 360 units filled, the rest of the track to its right.
    EXPECT_EQ(Count(frame, BONE, 140, 240, 320, 244), Area(140, 240, 320, 244));
    EXPECT_EQ(Count(frame, TRACK, 320, 240, 500, 244), Area(320, 240, 500, 244));
    EXPECT_EQ(Count(frame, BONE, 130, 239, 510, 240) + Count(frame, BONE, 130, 244, 510, 245), 0);
    EXPECT_NE(GetImageColor(frame, 139, 241), BONE);
    EXPECT_NE(GetImageColor(frame, 500, 241), TRACK);

    // The border beside the wall shows the backdrop where the glow does not reach.
    for (auto [x, y] : {std::pair{0, 0}, {2, 2}, {5, 5}, {639, 0}, {634, 3}, {0, 40}}) {
        EXPECT_EQ(GetImageColor(frame, x, y), BACKDROP) << x << "," << y;
    }

    // Every texel covers 4 x 4 pixels from the wall's corner at (6, 6), tinted.
    Image wall = LoadImageFromMemory(".png", EmbeddedFileData(TStoneScreen::WALL_FILE),
                                     static_cast<int>(EmbeddedFileSize(TStoneScreen::WALL_FILE)));
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 5; ++i) {
            int grey = GetImageColor(wall, i, j).r;
            Color seen = GetImageColor(frame, 8 + 4 * i, 8 + 4 * j);
            EXPECT_NEAR(seen.r, grey * WALL_TINT.r / 255.0, 1.0) << i << "," << j;
            EXPECT_NEAR(seen.g, grey * WALL_TINT.g / 255.0, 1.0) << i << "," << j;
            EXPECT_NEAR(seen.b, grey * WALL_TINT.b / 255.0, 1.0) << i << "," << j;
        }
    }
    UnloadImage(wall);

    // The title, 324 wide at size 40, lies centred with its top on line 56.
    int titleLeft = (640 - MeasureText("PROJECT TARN", 40)) / 2;
    EXPECT_EQ(titleLeft, 158);
    EXPECT_GT(Count(frame, BONE, 158, 56, 158 + 324, 96), 500);
    EXPECT_EQ(Count(frame, BONE, 0, 50, 158, 100) + Count(frame, BONE, 158 + 324, 50, 640, 100), 0);
    EXPECT_EQ(Count(frame, BONE, 0, 50, 640, 56), 0);
    UnloadImage(frame);
}

TEST(Pages, FailurePageShowsTitleTextAndTheSelectedChoice) {
    // A text the launcher gives: a download that failed its size or digest test.
    const std::string failure = "The download of data/levels/forest.pak is damaged";
    std::vector<std::string> lines = TStoneScreen::Wrapped(failure, 20);
    ASSERT_EQ(lines.size(), 2u);
    screen->choice = TStoneScreen::TRY_AGAIN;
    Image frame = DrawnFrame([&] { screen->DrawFailure("The update failed", failure); });
    Save(frame, "failure.png");

    int titleWidth = MeasureText("The update failed", 30);
    int titleLeft = (640 - titleWidth) / 2;
    EXPECT_GT(Count(frame, EMBER, titleLeft, 132, titleLeft + titleWidth, 162), 200);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        int width = MeasureText(lines[k].c_str(), 20);
        int lineLeft = (640 - width) / 2;
        int y = 176 + 26 * static_cast<int>(k);
        EXPECT_GT(Count(frame, DIM, lineLeft, y, lineLeft + width, y + 20), 200) << lines[k];
        EXPECT_EQ(Count(frame, DIM, 0, y, lineLeft, y + 20) + Count(frame, DIM, lineLeft + width, y, 640, y + 20),
                  0)
            << lines[k];
    }

    // "Try again" selected in bone with the ember marker 14 units before it,
    // "Close" dim below it.
    int again = MeasureText("Try again", 20);
    int againLeft = (640 - again) / 2;
    int marker = MeasureText(">", 20);
    int markerLeft = againLeft - 14 - marker;
    EXPECT_GT(Count(frame, BONE, againLeft, 262, againLeft + again, 282), 100);
    EXPECT_GT(Count(frame, EMBER, markerLeft, 262, markerLeft + marker, 282), 10);
    EXPECT_EQ(Count(frame, EMBER, 0, 262, markerLeft, 282) + Count(frame, EMBER, markerLeft + marker, 262, 640, 282),
              0);
    int close = MeasureText("Close", 20);
    int closeLeft = (640 - close) / 2;
    EXPECT_GT(Count(frame, DIM, closeLeft, 292, closeLeft + close, 312), 50);
    EXPECT_EQ(Count(frame, BONE, 0, 292, 640, 312) + Count(frame, EMBER, 0, 292, 640, 312), 0);

    // No bar on the failure page.
    EXPECT_EQ(Count(frame, BONE, 140, 240, 500, 244), 0);
    UnloadImage(frame);
}

}  // namespace
