// The one screen of the launcher's window: the tiled stone wall with its glow,
// frame and title, the 640 by 360 layout canvas that everything is placed on,
// and the progress and failure pages with the player's choice.
//
// stone_screen.cpp: start-up, Load, Unload, the background and DrawCentred;
// stone_pages.cpp: the progress and failure pages, Wrapped and Chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/screen_device.h"

class TStoneScreen {
public:
    static constexpr const char* TITLE = "Project Tarn";
    static constexpr const char* WALL_FILE = "../../data/materials/brick.png";
    static constexpr std::int32_t LAYOUT_WIDTH = 640;
    static constexpr std::int32_t LAYOUT_HEIGHT = 360;
    static constexpr std::int32_t TEXT_SIZE = 20;
    static constexpr std::int32_t TRY_AGAIN = 0;
    static constexpr std::int32_t CLOSE = 1;
    static constexpr std::int32_t GAMEPAD = 0;

    // Given their values once by StoneScreenInit, never changed afterwards.
    static inline std::vector<std::string> CHOICES;
    static inline RColor BONE{};
    static inline RColor DIM{};
    static inline RColor EMBER{};

    RTexture2D wall{};
    std::int32_t choice = 0;
    std::int32_t scale = 1;
    std::int32_t left = 0;
    std::int32_t top = 0;

    virtual ~TStoneScreen() = default;

    // A new screen with its wall texture; the window must be open. Throws
    // TFailure("Cannot load the stone wall") when no texture can be made.
    static std::unique_ptr<TStoneScreen> Load();
    // Releases the wall texture while the window is still open.
    virtual void Unload();
    // First thing of every frame: sets scale, left and top from the window's
    // size and draws backdrop, wall, glow, frame and title.
    virtual void DrawBackground();
    virtual void DrawProgress(const std::string& text, float fraction);
    virtual void DrawMessage(const std::string& text);
    virtual void DrawFailure(const std::string& title, const std::string& failure);
    virtual void DrawChoice(const std::string& text, std::int32_t index, std::int32_t y);
    // Reads this frame's keys and first-gamepad buttons: TRY_AGAIN or CLOSE
    // once confirmed (the selection then goes back to TRY_AGAIN), else -1.
    virtual std::int32_t Chosen();
    // The text broken at spaces into lines no wider than 520 at the size,
    // except where one piece alone is wider. Never empty.
    static std::vector<std::string> Wrapped(const std::string& text, std::int32_t size);
    // Draws the text centred across the canvas with its top on layout line y.
    virtual void DrawCentred(const std::string& text, std::int32_t y, std::int32_t size, RColor colour);
};

// Start-up: registers the wall picture under WALL_FILE and gives CHOICES and
// the colours their values.
void StoneScreenInit();
