// The stone screen's wall texture and background. Everything is placed in
// 32-bit integer arithmetic with truncating division, so a layout point lands
// on the same pixel at every window size the canvas is scaled to.
#include "frontend/stone_screen.h"

#include <algorithm>

#include "platform/embedded_files.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "resources/embedded.h"

void StoneScreenInit() {
    AddEmbeddedFile(TStoneScreen::WALL_FILE, EMBEDDED_BRICK, EMBEDDED_BRICK_SIZE);
    TStoneScreen::CHOICES = {"Try again", "Close"};
    TStoneScreen::BONE = RColor{214, 202, 178, 255};
    TStoneScreen::DIM = RColor{120, 108, 92, 255};
    TStoneScreen::EMBER = RColor{196, 92, 58, 255};
}

std::unique_ptr<TStoneScreen> TStoneScreen::Load() {
    TScreenDevice& device = ScreenDevice();
    auto screen = std::make_unique<TStoneScreen>();
    const unsigned char* bytes = EmbeddedFileData(WALL_FILE);
    auto count = static_cast<int>(EmbeddedFileSize(WALL_FILE));
    RImage image = device.LoadImageFromMemory(".png", bytes, count);
    screen->wall = device.LoadTextureFromImage(image);
    device.UnloadImage(image);
    if (screen->wall.id == 0) throw TFailure("Cannot load the stone wall");
    device.SetTextureWrap(screen->wall, TEXTURE_WRAP_REPEAT);
    return screen;
}

void TStoneScreen::Unload() {
    ScreenDevice().UnloadTexture(wall);
}

void TStoneScreen::DrawBackground() {
    static constexpr RColor BACKDROP{14, 12, 11, 255};
    static constexpr RColor WALL_TINT{62, 54, 48, 255};
    static constexpr RColor GLOW_INNER{255, 140, 60, 46};
    static constexpr RColor GLOW_OUTER{255, 140, 60, 0};
    static constexpr RColor FRAME{92, 80, 68, 255};
    TScreenDevice& device = ScreenDevice();

    std::int32_t w = device.GetScreenWidth();
    std::int32_t h = device.GetScreenHeight();
    scale = std::max(1, std::min(w / LAYOUT_WIDTH, h / LAYOUT_HEIGHT));
    left = (w - LAYOUT_WIDTH * scale) / 2;
    top = (h - LAYOUT_HEIGHT * scale) / 2;

    device.ClearBackground(BACKDROP);

    std::int32_t b = 6 * scale;
    std::int32_t iw = w - 12 * scale;
    std::int32_t ih = h - 12 * scale;
    // One texel covers 4 x scale pixels: the source is a quarter of the
    // destination in texels, rounded to float only once.
    RRectangle source{0, 0, static_cast<float>(double(iw) * 0.25 / double(scale)),
                      static_cast<float>(double(ih) * 0.25 / double(scale))};
    RRectangle dest{float(b), float(b), float(iw), float(ih)};
    device.DrawTexturePro(wall, source, dest, RVector2{0, 0}, 0, WALL_TINT);

    RVector2 centre{float(w / 2), float(h + 40 * scale)};
    device.DrawCircleGradient(centre, static_cast<float>(0.7 * double(w)), GLOW_INNER, GLOW_OUTER);

    device.DrawRectangleLines(b, b, iw, ih, FRAME);
    DrawCentred(UpperCase(TITLE), 56, 40, BONE);
}

void TStoneScreen::DrawCentred(const std::string& text, std::int32_t y, std::int32_t size, RColor colour) {
    TScreenDevice& device = ScreenDevice();
    std::int32_t tw = device.MeasureText(text, size);
    // Halve before scaling, so odd widths start on the same layout unit at every scale.
    std::int32_t x = left + scale * ((LAYOUT_WIDTH - tw) / 2);
    device.DrawText(text, x, top + y * scale, size * scale, colour);
}
