// The stone screen's arithmetic and input, watched through a recording screen
// device without a window: the canvas at various window sizes, the bar, the
// failure page's placement, the choice, Load's steps and the wall picture.
#include "frontend/stone_screen.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/embedded_files.h"
#include "platform/failure.h"
#include "resources/embedded.h"
#include "tests/support/recording_device.h"

using ::testing::ElementsAre;

namespace {

// Written out here instead of being taken from TStoneScreen, so that a colour changed there makes
// these tests fail.
const RColor BONE{214, 202, 178, 255};
const RColor DIM{120, 108, 92, 255};
const RColor EMBER{196, 92, 58, 255};
const RColor TRACK{30, 26, 24, 255};

class StoneScreen : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because the start-up data, such as the choices and
    // colours that a later test checks, must exist before a screen draws.
    static void SetUpTestSuite() { StoneScreenInit(); }

    // The screen is never handed the device, yet its calls are recorded there. Members are built
    // in the order of their declaration, so the device exists before the screen and outlasts it.
    TRecordingDevice device;
    TStoneScreen screen;

    // Widths that the test fixes for texts at size 20, in proportion at other
    // sizes; every other text is 10 per byte at size 20.
    void Widths(std::map<std::string, int> at20) {
        // The map is captured by copy because the device keeps this function after Widths has
        // returned.
        device.measure = [at20](const std::string& text, int size) {
            auto found = at20.find(text);
            int width = found == at20.end() ? static_cast<int>(text.size()) * 10 : found->second;
            // Integer arithmetic, rounded down: "The update failed" has 17 bytes, so it measures
            // 170 at size 20 and 255 at size 30.
            return width * size / 20;
        };
    }
};

// ---- The canvas and the background at window sizes --------------------------

struct TWindowCase {
    int w, h;
    int scale, left, top;
    int b, iw, ih;              // the wall and frame rectangle (b, b, iw, ih)
    float sourceW, sourceH;
    float glowX, glowY, glowRadius;
    int titleX, titleY, titleSize;  // the title measures 301 at size 40
};

// The scale is the largest whole number of 640x360 canvases that fits, at least 1: 2560x1080 gives
// min(4, 3) = 3. The canvas is then centred, (2560 - 1920) / 2 = 320, and the offset turns
// negative in a smaller window. The wall keeps 6 x scale pixels from the edges, and its source
// size is the drawn size divided by 4 x scale, 2524 / 12 there. The glow's radius is 0.7 of the
// window's width.
const TWindowCase WINDOWS[] = {
    {640, 360, 1, 0, 0, 6, 628, 348, 157.0f, 87.0f, 320, 400, 448.0f, 169, 56, 40},
    {1280, 720, 2, 0, 0, 12, 1256, 696, 157.0f, 87.0f, 640, 800, 896.0f, 338, 112, 80},
    {1366, 768, 2, 43, 24, 12, 1342, 744, 167.75f, 93.0f, 683, 848, static_cast<float>(956.2), 381, 136, 80},
    {2560, 1080, 3, 320, 0, 18, 2524, 1044, static_cast<float>(631.0 / 3.0), 87.0f, 1280, 1200, 1792.0f, 827,
     168, 120},
    {600, 300, 1, -20, -30, 6, 588, 288, 147.0f, 72.0f, 300, 340, 420.0f, 149, 26, 40},
    {639, 359, 1, 0, 0, 6, 627, 347, 156.75f, 86.75f, 319, 399, static_cast<float>(447.3), 169, 56, 40},
    // The radius 0.7 x 1152 rounds to 806.400024 from double, to 806.399963 in float alone.
    {1152, 648, 1, 256, 144, 6, 1140, 636, 285.0f, 159.0f, 576, 688, static_cast<float>(0.7 * 1152.0), 425, 200, 40},
};

TEST_F(StoneScreen, BackgroundPlacesTheCanvasAndTheLayersByTheWindowSize) {
    const RColor BACKDROP{14, 12, 11, 255};
    const RColor WALL_TINT{62, 54, 48, 255};
    const RColor GLOW_INNER{255, 140, 60, 46};
    const RColor GLOW_OUTER{255, 140, 60, 0};
    const RColor FRAME{92, 80, 68, 255};
    // The title has a width only at size 40. Measuring it at the scaled size, such as 80, would
    // give 0 and move it, so the title's x also proves that texts are measured in layout units.
    device.measure = [](const std::string& text, int size) { return text == "PROJECT TARN" && size == 40 ? 301 : 0; };
    // Any recognisable number will do: it comes back as the first recorded value of DrawTexturePro
    // and shows that the wall's texture was the one drawn.
    screen.wall.id = 7;
    for (const TWindowCase& c : WINDOWS) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        device.width = c.w;
        device.height = c.h;
        device.drawn.clear();
        screen.DrawBackground();
        EXPECT_EQ(screen.scale, c.scale);
        EXPECT_EQ(screen.left, c.left);
        EXPECT_EQ(screen.top, c.top);

        std::vector<std::string> layers;
        for (const TDrawn& d : device.drawn) layers.push_back(d.call);
        // The order matters, since later calls paint over earlier ones: the clearing comes first
        // and the title last. It is an ASSERT because the checks below index into the list.
        ASSERT_THAT(layers, ElementsAre("ClearBackground", "DrawTexturePro", "DrawCircleGradient",
                                        "DrawRectangleLines", "DrawText"));
        EXPECT_EQ(device.drawn[0].colours[0], BACKDROP);

        const TDrawn& wall = device.drawn[1];
        // Recorded as texture id, source rectangle, target rectangle, origin and rotation. The
        // source is larger than the 64-pixel picture, so the wall depends on the repeating texture
        // that Load sets up.
        EXPECT_THAT(wall.values, ElementsAre(7, 0, 0, c.sourceW, c.sourceH, c.b, c.b, c.iw, c.ih, 0, 0, 0));
        EXPECT_EQ(wall.colours[0], WALL_TINT);

        const TDrawn& glow = device.drawn[2];
        EXPECT_THAT(glow.values, ElementsAre(c.glowX, c.glowY, c.glowRadius));
        EXPECT_EQ(glow.colours[0], GLOW_INNER);
        EXPECT_EQ(glow.colours[1], GLOW_OUTER);

        const TDrawn& frame = device.drawn[3];
        EXPECT_THAT(frame.values, ElementsAre(c.b, c.b, c.iw, c.ih));
        EXPECT_EQ(frame.colours[0], FRAME);

        const TDrawn& title = device.drawn[4];
        EXPECT_EQ(title.text, "PROJECT TARN");
        EXPECT_THAT(title.values, ElementsAre(c.titleX, c.titleY, c.titleSize));
        EXPECT_EQ(title.colours[0], BONE);
    }
}

TEST_F(StoneScreen, CentredTextHalvesBeforeScaling) {
    struct {
        int width, height, textWidth, x, y;
    } cases[] = {
        {640, 360, 641, 0, 100},     // (640 - 641) / 2 truncates to 0
        {640, 360, 643, -1, 100},    // ... and to -1
        {1280, 720, 101, 538, 200},  // 269 x 2, not 539
        {1366, 768, 101, 43 + 538, 24 + 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textWidth);
        device.width = c.width;
        device.height = c.height;
        // DrawCentred uses the scale and offsets that DrawBackground last stored, so the
        // background has to be drawn after each change of window size. Its own calls are then
        // cleared from the record.
        screen.DrawBackground();
        device.drawn.clear();
        // Any size but 20 measures -1, so a screen that measured at the scaled size 40 would place
        // the text elsewhere and fail.
        device.measure = [&c](const std::string&, int size) { return size == 20 ? c.textWidth : -1; };
        screen.DrawCentred("text", 100, 20, DIM);
        ASSERT_EQ(device.drawn.size(), 1u);
        EXPECT_EQ(device.drawn[0].text, "text");
        EXPECT_THAT(device.drawn[0].values, ElementsAre(c.x, c.y, 20 * screen.scale));
        EXPECT_EQ(device.drawn[0].colours[0], DIM);
    }
}

TEST_F(StoneScreen, BeforeTheFirstBackgroundTextIsPlacedAtScaleOne) {
    device.width = 1920;
    device.height = 1080;
    screen.DrawCentred("text", 100, 20, BONE);
    // Scale 1 and offsets 0 are the screen's starting values: "text" is 40 wide, and (640 - 40) /
    // 2 = 300. Had the background been drawn at 1920x1080, the scale would be 3.
    EXPECT_THAT(device.drawn.at(0).values, ElementsAre(300, 100, 20));
}

// ---- The progress page -----------------------------------------------------------

TEST_F(StoneScreen, ProgressFillIsTruncatedToWholeLayoutUnits) {
    // The fill is 360 x fraction, cut off and not rounded: 0.999 gives 359.64 and so 359, 0.0027
    // gives 0.972 and so 0, and 0.0028 gives 1.008 and so 1. A full bar is therefore shown only
    // when the work is complete.
    struct {
        float fraction;
        int units;
    } cases[] = {{0.0f, 0}, {0.5f, 180}, {0.999f, 359}, {0.0027f, 0}, {0.0028f, 1}, {1.0f, 360},
                 // Multiplied in single precision: in double this would give 46.
                 {0.130555555f, 47}};
    screen.DrawBackground();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        device.drawn.clear();
        screen.DrawProgress("Updating the game", c.fraction);
        // Text, track and fill are drawn in that order at every fraction; at 0 the fill is still
        // drawn, with width 0.
        ASSERT_EQ(device.drawn.size(), 3u);
        EXPECT_EQ(device.drawn[0].text, "Updating the game");
        EXPECT_THAT(device.drawn[0].values, ElementsAre((640 - 170) / 2, 200, 20));
        EXPECT_EQ(device.drawn[0].colours[0], BONE);
        EXPECT_THAT(device.drawn[1].values, ElementsAre(140, 240, 360, 4));
        EXPECT_EQ(device.drawn[1].colours[0], TRACK);
        EXPECT_THAT(device.drawn[2].values, ElementsAre(140, 240, c.units, 4));
        EXPECT_EQ(device.drawn[2].colours[0], BONE);
    }
}

TEST_F(StoneScreen, ProgressAtScaleTwoScalesTheBarAndTheText) {
    device.width = 1366;
    device.height = 768;
    screen.DrawBackground();
    device.drawn.clear();
    screen.DrawProgress("Updating the game", 0.5f);
    ASSERT_EQ(device.drawn.size(), 3u);
    EXPECT_THAT(device.drawn[0].values, ElementsAre(43 + 2 * 235, 24 + 400, 40));
    EXPECT_THAT(device.drawn[1].values, ElementsAre(43 + 280, 24 + 480, 720, 8));
    // Half of 360 layout units is 180, doubled to 360 pixels. Positions are scaled first and then
    // shifted by the canvas offset, 43 and 24.
    EXPECT_THAT(device.drawn[2].values, ElementsAre(43 + 280, 24 + 480, 360, 8));
}

// ---- The failure page --------------------------------------------------------------

TEST_F(StoneScreen, FailurePageDrawsEveryLineAndKeepsTheChoicesInPlace) {
    // 10 per byte: 52 bytes fit in 520, so this text breaks into five lines.
    std::string text;
    // Five words with the spaces between them take 49 bytes and a sixth would make 59, more than
    // the 52 that fit. The 25 words therefore fill five lines.
    for (int i = 0; i < 25; ++i) text += "abcdefghi ";
    Widths({{"Try again", 101}, {">", 6}});
    for (int selected : {0, 1}) {
        SCOPED_TRACE(selected);
        screen.choice = selected;
        device.drawn.clear();
        screen.DrawFailure("The update failed", text);
        std::vector<std::string> texts;
        for (const TDrawn& d : device.drawn) texts.push_back(d.text);
        std::vector<std::string> lines = TStoneScreen::Wrapped(text, 20);
        ASSERT_EQ(lines.size(), 5u);
        // One title, five lines, two choices and the marker. The count is asserted because the
        // fixed indexes below would otherwise read past the end.
        ASSERT_EQ(device.drawn.size(), 1 + 5 + 2 + 1u);

        EXPECT_EQ(device.drawn[0].text, "The update failed");
        EXPECT_THAT(device.drawn[0].values, ElementsAre((640 - 255) / 2, 132, 30));
        EXPECT_EQ(device.drawn[0].colours[0], EMBER);
        for (int k = 0; k < 5; ++k) {
            const TDrawn& line = device.drawn[1 + k];
            EXPECT_EQ(line.text, lines[k]);
            EXPECT_EQ(line.values[1], 176 + 26 * k);
            EXPECT_EQ(line.values[2], 20);
            EXPECT_EQ(line.colours[0], DIM);
        }
        const TDrawn& again = device.drawn[6];
        // The marker is drawn straight after the selected choice. The order is thus Try again,
        // marker, Close when the first is selected, and Try again, Close, marker when the second
        // is.
        const TDrawn& close = device.drawn[selected == 0 ? 8 : 7];
        const TDrawn& marker = device.drawn[selected == 0 ? 7 : 8];
        EXPECT_EQ(again.text, "Try again");
        // The choices keep their layout heights, 262 and 292, whatever the number of text lines:
        // the page with a single line in the next test has the same two, doubled.
        EXPECT_THAT(again.values, ElementsAre(269, 262, 20));
        EXPECT_EQ(again.colours[0], selected == 0 ? BONE : DIM);
        EXPECT_EQ(close.text, "Close");
        EXPECT_THAT(close.values, ElementsAre(295, 292, 20));
        EXPECT_EQ(close.colours[0], selected == 1 ? BONE : DIM);
        // The marker ends 14 units before the selected text: for 101 wide that is 269 - 14 - 6.
        EXPECT_EQ(marker.text, ">");
        EXPECT_THAT(marker.values, ElementsAre(selected == 0 ? 249 : 295 - 14 - 6, selected == 0 ? 262 : 292, 20));
        EXPECT_EQ(marker.colours[0], EMBER);
    }
}

TEST_F(StoneScreen, FailurePageAtScaleTwo) {
    Widths({{"Try again", 101}, {">", 6}});
    device.width = 1366;
    device.height = 768;
    screen.DrawBackground();
    device.drawn.clear();
    screen.DrawFailure("The update failed", "Cannot reach the site");
    ASSERT_EQ(device.drawn.size(), 5u);
    // The title measures 255 at size 30, and (640 - 255) / 2 is cut to 192 before it is doubled.
    // Halving after scaling would put it one pixel further right.
    EXPECT_THAT(device.drawn[0].values, ElementsAre(43 + 2 * 192, 24 + 264, 60));
    EXPECT_THAT(device.drawn[1].values, ElementsAre(43 + 2 * 215, 24 + 352, 40));
    EXPECT_THAT(device.drawn[2].values, ElementsAre(43 + 538, 24 + 524, 40));
    // The marker's layout x is worked out first and scaled afterwards.
    EXPECT_THAT(device.drawn[3].values, ElementsAre(43 + 2 * 249, 24 + 524, 40));
    EXPECT_THAT(device.drawn[4].values, ElementsAre(43 + 2 * 295, 24 + 584, 40));
}

// ---- The choice ---------------------------------------------------------------------

struct TChoiceCase {
    const char* name;
    int start;
    std::set<int> keys;
    std::set<std::pair<int, int>> buttons;
    int result;
    int choice;
};

// Within a frame up is applied first, then down, then the confirmation, so "down then enter" from
// 0 confirms 1. A confirmation puts the choice back to 0, which is why confirming rows end there.
// In the rows with bare numbers, 1 is D-pad up, 3 is D-pad down and 7 is the lower face button.
const TChoiceCase CHOICE_CASES[] = {
    {"nothing", 0, {}, {}, -1, 0},
    {"nothing on Close", 1, {}, {}, -1, 1},
    {"up wraps to the last", 0, {KEY_UP}, {}, -1, 1},
    {"up", 1, {KEY_UP}, {}, -1, 0},
    {"down", 0, {KEY_DOWN}, {}, -1, 1},
    {"down wraps to the first", 1, {KEY_DOWN}, {}, -1, 0},
    {"up and down cancel", 0, {KEY_UP, KEY_DOWN}, {}, -1, 0},
    {"enter", 0, {KEY_ENTER}, {}, 0, 0},
    {"enter on Close resets", 1, {KEY_ENTER}, {}, 1, 0},
    {"down then enter", 0, {KEY_DOWN, KEY_ENTER}, {}, 1, 0},
    {"up then enter", 0, {KEY_UP, KEY_ENTER}, {}, 1, 0},
    {"key up and D-pad up count once", 0, {KEY_UP}, {{0, GAMEPAD_BUTTON_LEFT_FACE_UP}}, -1, 1},
    {"D-pad up", 0, {}, {{0, GAMEPAD_BUTTON_LEFT_FACE_UP}}, -1, 1},
    {"D-pad down", 1, {}, {{0, GAMEPAD_BUTTON_LEFT_FACE_DOWN}}, -1, 0},
    {"D-pad down and key up cancel", 1, {KEY_UP}, {{0, GAMEPAD_BUTTON_LEFT_FACE_DOWN}}, -1, 1},
    {"face button down confirms", 1, {}, {{0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN}}, 1, 0},
    {"D-pad down then face button", 0, {}, {{0, 3}, {0, 7}}, 1, 0},
    {"keypad enter", 1, {KEY_KP_ENTER}, {}, -1, 1},
    {"space", 1, {KEY_SPACE}, {}, -1, 1},
    {"left and right", 1, {KEY_LEFT, KEY_RIGHT}, {}, -1, 1},
    {"other face buttons", 1, {}, {{0, 2}, {0, 4}, {0, 5}, {0, 6}, {0, 8}, {0, 15}}, -1, 1},
    {"second gamepad", 1, {}, {{1, 1}, {1, 3}, {1, 7}}, -1, 1},
    {"fourth gamepad", 0, {}, {{3, 1}, {3, 7}}, -1, 0},
};

TEST_F(StoneScreen, ChosenActsOnKeysAndFirstGamepadInOrder) {
    for (const TChoiceCase& c : CHOICE_CASES) {
        SCOPED_TRACE(c.name);
        screen.choice = c.start;
        device.keys = c.keys;
        device.buttons = c.buttons;
        EXPECT_EQ(screen.Chosen(), c.result);
        EXPECT_EQ(screen.choice, c.choice);
    }
}

TEST_F(StoneScreen, ChosenAsksTheKeyFirstAndTheButtonOnlyWithoutIt) {
    screen.Chosen();
    // The codes are those of KEY_UP, KEY_DOWN and KEY_ENTER, each followed by its button on
    // gamepad 0. No other key or gamepad is even asked.
    EXPECT_THAT(device.asked, ElementsAre("key 265", "pad 0 1", "key 264", "pad 0 3", "key 257", "pad 0 7"));
    device.asked.clear();
    device.keys = {KEY_UP, KEY_DOWN};
    screen.Chosen();
    // A pressed key settles its action, so the matching button is not asked. Enter was not
    // pressed, hence the question about button 7. This also makes a key and a button pressed
    // together count as one step.
    EXPECT_THAT(device.asked, ElementsAre("key 265", "key 264", "key 257", "pad 0 7"));
}

TEST_F(StoneScreen, AfterAConfirmedChoiceTheNextFrameShowsTryAgain) {
    screen.choice = TStoneScreen::CLOSE;
    device.keys = {KEY_ENTER};
    EXPECT_EQ(screen.Chosen(), TStoneScreen::CLOSE);
    device.keys = {};
    // The choice was reset by the confirmation and no key is down, so this frame confirms nothing.
    // A failure page shown again starts on Try again instead of the Close selected before.
    EXPECT_EQ(screen.Chosen(), -1);
    Widths({});
    screen.DrawFailure("The update failed", "x");
    // Text 0 is the title and text 1 the single line, so the choices begin at 2. The marker at 3,
    // directly after Try again, shows that this one is selected.
    EXPECT_EQ(device.Calls("DrawText").at(2).text, "Try again");
    EXPECT_EQ(device.Calls("DrawText").at(2).colours[0], BONE);
    EXPECT_EQ(device.Calls("DrawText").at(3).text, ">");
}

// ---- Load and Unload -----------------------------------------------------------------

TEST_F(StoneScreen, LoadMakesARepeatingTextureOfTheRegisteredPicture) {
    // This is the texture that the device hands back for LoadTextureFromImage; its id other than 0
    // lets Load succeed.
    device.texture.id = 5;
    device.texture.width = 64;
    std::unique_ptr<TStoneScreen> loaded = TStoneScreen::Load();
    // The image is released as soon as the texture has been made from it. The wrap mode 0 is
    // raylib's repeat, which DrawBackground needs for tiling the wall.
    EXPECT_THAT(device.asked, ElementsAre("LoadImageFromMemory .png", "LoadTextureFromImage 64x64",
                                          "UnloadImage 64x64", "SetTextureWrap 5 0"));
    // Compares addresses: the compiled-in bytes go to the decoder directly, not through a copy.
    EXPECT_EQ(device.imageBytes, EMBEDDED_BRICK);
    EXPECT_EQ(device.imageSize, EMBEDDED_BRICK_SIZE);
    EXPECT_EQ(loaded->wall.id, 5u);
    EXPECT_EQ(loaded->wall.width, 64);
    EXPECT_EQ(loaded->choice, 0);
    EXPECT_EQ(loaded->scale, 1);
    EXPECT_EQ(loaded->left, 0);
    EXPECT_EQ(loaded->top, 0);
    device.asked.clear();
    loaded->Unload();
    EXPECT_THAT(device.asked, ElementsAre("UnloadTexture 5"));
}

TEST_F(StoneScreen, LoadWithoutATextureReleasesTheImageAndFails) {
    // raylib marks a texture that could not be made with id 0, and Load has to turn that into a
    // TFailure.
    device.texture.id = 0;
    try {
        TStoneScreen::Load();
        FAIL() << "Load gave a screen without a texture";
    } catch (const TFailure& failure) {
        EXPECT_EQ(failure.Message(), "Cannot load the stone wall");
    }
    // The image is released on the failing path too, before the exception leaves Load. No wrap
    // mode is set and no texture is unloaded, as there is none.
    EXPECT_THAT(device.asked, ElementsAre("LoadImageFromMemory .png", "LoadTextureFromImage 64x64",
                                          "UnloadImage 64x64"));
}

TEST_F(StoneScreen, StartUpBuildsTheChoicesAndColours) {
    EXPECT_THAT(TStoneScreen::CHOICES, ElementsAre("Try again", "Close"));
    // The constants returned by Chosen double as indexes into CHOICES, so the order of the texts
    // and the constants have to change together.
    EXPECT_EQ(TStoneScreen::CHOICES[TStoneScreen::TRY_AGAIN], "Try again");
    EXPECT_EQ(TStoneScreen::BONE, BONE);
    EXPECT_EQ(TStoneScreen::DIM, DIM);
    EXPECT_EQ(TStoneScreen::EMBER, EMBER);
}

// ---- The wall picture ----------------------------------------------------------------

std::string BrickFile() {
    // Binary mode keeps the line-ending bytes inside the picture unchanged on platforms that
    // translate them. A file that cannot be opened gives an empty string, which the size check of
    // the first picture test catches.
    std::ifstream in(TARN_SOURCE_DIR "/resources/brick.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // The cast stops bytes from 0x80 up from being extended with their sign, which would spoil the
    // bits above them. at() throws when fewer than four bytes are left. The bytes 00 00 00 40 give
    // 64.
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// The checksum PNG uses, worked out bit by bit: the register starts with all bits set, takes the
// lowest bit first and is inverted at the end. It needs no table, at a cost that does not matter
// for a small picture.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0);
    }
    return ~crc;
}

struct TChunk {
    std::string kind;
    std::string data;
};

TEST(WallPicture, IsAFourBitGreyPaletteImageWithTheFixedChunks) {
    std::string png = BrickFile();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::vector<TChunk> chunks;
    std::vector<std::string> kinds;
    for (std::size_t at = 8; at < png.size();) {
        std::uint32_t length = BigEndian(png, at);
        // A chunk takes 12 bytes besides its data: four each for length, kind and checksum.
        // Checking this first keeps the reads below inside the file when a length is wrong.
        ASSERT_LE(at + 12 + length, png.size());
        // Kind and data together, since the checksum covers both but not the length field.
        std::string body = png.substr(at + 4, 4 + length);
        EXPECT_EQ(BigEndian(png, at + 8 + length), Crc32(body)) << body.substr(0, 4);
        chunks.push_back({body.substr(0, 4), body.substr(4)});
        kinds.push_back(body.substr(0, 4));
        at += 12 + length;
    }
    // The list is exact, so an extra chunk, such as the text or time that an image editor may add,
    // fails the test.
    ASSERT_THAT(kinds, ElementsAre("IHDR", "PLTE", "tRNS", "IDAT", "IEND"));

    // width 64, height 64, bit depth 4, colour type 3, deflate, filter 0, no interlace
    EXPECT_EQ(chunks[0].data, std::string("\0\0\0\x40\0\0\0\x40\x04\x03\0\0\0", 13));
    std::string palette;
    // Entry k is the grey 8 * (k + 1) given three times for red, green and blue, from 8 for the
    // first to 128 for the last.
    for (int k = 0; k < 16; ++k) palette += std::string(3, static_cast<char>(8 * (k + 1)));
    EXPECT_EQ(chunks[1].data, palette);
    EXPECT_EQ(chunks[2].data, std::string(16, '\xff'));
    EXPECT_EQ(chunks[4].data, "");
}

TEST(WallPicture, DecodesToOpaquePaletteGreys) {
    std::string png = BrickFile();
    Image image = LoadImageFromMemory(".png", reinterpret_cast<const unsigned char*>(png.data()),
                                      static_cast<int>(png.size()));
    // raylib gives null data for a picture it cannot decode, so the test has to stop here before
    // any pixel is read.
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    std::set<int> greys;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            Color c = GetImageColor(image, x, y);
            // Equal channels, full opacity and a multiple of 8 from 8 to 128 describe just the
            // sixteen palette entries, so a wrongly decoded colour is caught at its pixel.
            ASSERT_TRUE(c.r == c.g && c.g == c.b && c.a == 255 && c.r % 8 == 0 && c.r >= 8 && c.r <= 128)
                << x << "," << y;
            greys.insert(c.r);
        }
    }
    UnloadImage(image);
    EXPECT_GE(greys.size(), 4u) << "a wall of joints and stones of differing grey";
}

TEST(WallPicture, IsCompiledInAndRegisteredUnderItsName) {
    // This suite has no fixture to do the start-up, and the StoneScreen suite may have done it
    // already in the same run, so the call has to bear being repeated.
    StoneScreenInit();
    std::string png = BrickFile();
    // The sizes must agree before memcmp runs, or it could read past the end of the compiled-in
    // bytes. A picture changed on disk without a new build also fails here or in the comparison.
    ASSERT_EQ(EMBEDDED_BRICK_SIZE, static_cast<long long>(png.size()));
    EXPECT_EQ(std::memcmp(EMBEDDED_BRICK, png.data(), png.size()), 0);
    // Looks the picture up by name and expects the very same address, so the registry refers to
    // the compiled-in bytes and holds no copy of them.
    EXPECT_EQ(EmbeddedFileData(TStoneScreen::WALL_FILE), EMBEDDED_BRICK);
    EXPECT_EQ(EmbeddedFileSize(TStoneScreen::WALL_FILE), EMBEDDED_BRICK_SIZE);
}

}  // namespace
