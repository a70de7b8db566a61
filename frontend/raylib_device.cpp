// The screen device that the program runs on: every call goes straight to
// raylib, on the thread that opened the window.
#include "frontend/screen_device.h"

namespace {

class TRaylibDevice final : public TScreenDevice {
public:
    void SetConfigFlags(unsigned int flags) override { ::SetConfigFlags(flags); }
    void InitWindow(int width, int height, const std::string& title) override {
        ::InitWindow(width, height, title.c_str());
    }
    bool WindowShouldClose() override { return ::WindowShouldClose(); }
    void BeginDrawing() override { ::BeginDrawing(); }
    void EndDrawing() override { ::EndDrawing(); }
    void CloseWindow() override { ::CloseWindow(); }
    int GetScreenWidth() override { return ::GetScreenWidth(); }
    int GetScreenHeight() override { return ::GetScreenHeight(); }
    void ClearBackground(RColor color) override { ::ClearBackground(color); }
    void DrawTexturePro(RTexture2D texture, RRectangle source, RRectangle dest, RVector2 origin, float rotation,
                        RColor tint) override {
        ::DrawTexturePro(texture, source, dest, origin, rotation, tint);
    }
    void DrawCircleGradient(RVector2 center, float radius, RColor inner, RColor outer) override {
        ::DrawCircleGradient(center, radius, inner, outer);
    }
    void DrawRectangleLines(int x, int y, int width, int height, RColor color) override {
        ::DrawRectangleLines(x, y, width, height, color);
    }
    void DrawRectangle(int x, int y, int width, int height, RColor color) override {
        ::DrawRectangle(x, y, width, height, color);
    }
    void DrawText(const std::string& text, int x, int y, int size, RColor color) override {
        ::DrawText(text.c_str(), x, y, size, color);
    }
    int MeasureText(const std::string& text, int size) override { return ::MeasureText(text.c_str(), size); }
    bool IsKeyPressed(int key) override { return ::IsKeyPressed(key); }
    bool IsGamepadButtonPressed(int gamepad, int button) override {
        return ::IsGamepadButtonPressed(gamepad, button);
    }
    RImage LoadImageFromMemory(const char* fileType, const unsigned char* data, int size) override {
        return ::LoadImageFromMemory(fileType, data, size);
    }
    RTexture2D LoadTextureFromImage(RImage image) override { return ::LoadTextureFromImage(image); }
    void UnloadImage(RImage image) override { ::UnloadImage(image); }
    void SetTextureWrap(RTexture2D texture, int wrap) override { ::SetTextureWrap(texture, wrap); }
    void UnloadTexture(RTexture2D texture) override { ::UnloadTexture(texture); }
};

TRaylibDevice raylibDevice;
TScreenDevice* current = &raylibDevice;

}  // namespace

TScreenDevice& ScreenDevice() {
    return *current;
}

void UseScreenDevice(TScreenDevice* device) {
    current = device ? device : &raylibDevice;
}
