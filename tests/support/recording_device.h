// A screen device for tests: it records every drawing call with its
// arguments, answers MeasureText from a rule the test sets, reports as
// pressed exactly the keys and gamepad buttons the test lists, and asks the
// test whether the window should close.
#pragma once

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontend/screen_device.h"

// One drawing call: its raylib name, its text (DrawText only), its numeric
// arguments in the order of the call and its colours.
struct TDrawn {
    std::string call;
    std::string text;
    std::vector<double> values;
    std::vector<RColor> colours;
};

class TRecordingDevice : public TScreenDevice {
public:
    int width = 640;
    int height = 360;
    // Width of a text at a size; by default 10 per byte at size 20, in proportion.
    std::function<int(const std::string&, int)> measure = [](const std::string& text, int size) {
        return static_cast<int>(text.size()) * size / 2;
    };
    std::set<int> keys;
    std::set<std::pair<int, int>> buttons;  // (gamepad, button)
    RTexture2D texture{};                   // what LoadTextureFromImage gives
    // Asked at every WindowShouldClose, the start of each pass of a frame loop.
    std::function<bool()> shouldClose = [] { return true; };

    std::vector<TDrawn> drawn;
    // Window, input and resource calls in order: "InitWindow 640 360 Project Tarn",
    // "WindowShouldClose", "BeginDrawing", "key 265", "pad 0 1", "LoadImageFromMemory .png", ...
    std::vector<std::string> asked;
    const unsigned char* imageBytes = nullptr;
    int imageSize = -1;

    // Puts itself in as the screen device for its lifetime.
    TRecordingDevice() { UseScreenDevice(this); }
    ~TRecordingDevice() override { UseScreenDevice(nullptr); }
    TRecordingDevice(const TRecordingDevice&) = delete;
    TRecordingDevice& operator=(const TRecordingDevice&) = delete;

    // The recorded drawing calls of one name, in order.
    std::vector<TDrawn> Calls(const std::string& call) const;

    void SetConfigFlags(unsigned int flags) override { asked.push_back("SetConfigFlags " + std::to_string(flags)); }
    void InitWindow(int w, int h, const std::string& title) override;
    bool WindowShouldClose() override;
    void BeginDrawing() override { asked.push_back("BeginDrawing"); }
    void EndDrawing() override { asked.push_back("EndDrawing"); }
    void CloseWindow() override { asked.push_back("CloseWindow"); }
    int GetScreenWidth() override { return width; }
    int GetScreenHeight() override { return height; }
    void ClearBackground(RColor color) override;
    void DrawTexturePro(RTexture2D texture, RRectangle source, RRectangle dest, RVector2 origin, float rotation,
                        RColor tint) override;
    void DrawCircleGradient(RVector2 center, float radius, RColor inner, RColor outer) override;
    void DrawRectangleLines(int x, int y, int w, int h, RColor color) override;
    void DrawRectangle(int x, int y, int w, int h, RColor color) override;
    void DrawText(const std::string& text, int x, int y, int size, RColor color) override;
    int MeasureText(const std::string& text, int size) override { return measure(text, size); }
    bool IsKeyPressed(int key) override;
    bool IsGamepadButtonPressed(int gamepad, int button) override;
    RImage LoadImageFromMemory(const char* fileType, const unsigned char* data, int size) override;
    RTexture2D LoadTextureFromImage(RImage image) override;
    void UnloadImage(RImage image) override;
    void SetTextureWrap(RTexture2D texture, int wrap) override;
    void UnloadTexture(RTexture2D texture) override;
};

bool operator==(const RColor& a, const RColor& b);
void PrintTo(const RColor& colour, std::ostream* out);
