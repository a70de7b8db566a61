// The window, drawing and input calls of the launcher, behind one interface,
// so that the frame loop and the screen's arithmetic can be watched without a
// window. The program always runs on the raylib device; tests may put a
// device of their own in.
#pragma once

#include <string>

#include <raylib.h>

using RColor = Color;
using RTexture2D = Texture2D;
using RImage = Image;
using RRectangle = Rectangle;
using RVector2 = Vector2;

// Each operation is the raylib function of the same name.
class TScreenDevice {
public:
    virtual ~TScreenDevice() = default;

    virtual void SetConfigFlags(unsigned int flags) = 0;
    virtual void InitWindow(int width, int height, const std::string& title) = 0;
    virtual bool WindowShouldClose() = 0;
    virtual void BeginDrawing() = 0;
    virtual void EndDrawing() = 0;
    virtual void CloseWindow() = 0;
    virtual int GetScreenWidth() = 0;
    virtual int GetScreenHeight() = 0;
    virtual void ClearBackground(RColor color) = 0;
    virtual void DrawTexturePro(RTexture2D texture, RRectangle source, RRectangle dest, RVector2 origin,
                                float rotation, RColor tint) = 0;
    virtual void DrawCircleGradient(RVector2 center, float radius, RColor inner, RColor outer) = 0;
    virtual void DrawRectangleLines(int x, int y, int width, int height, RColor color) = 0;
    virtual void DrawRectangle(int x, int y, int width, int height, RColor color) = 0;
    virtual void DrawText(const std::string& text, int x, int y, int size, RColor color) = 0;
    virtual int MeasureText(const std::string& text, int size) = 0;
    virtual bool IsKeyPressed(int key) = 0;
    virtual bool IsGamepadButtonPressed(int gamepad, int button) = 0;
    virtual RImage LoadImageFromMemory(const char* fileType, const unsigned char* data, int size) = 0;
    virtual RTexture2D LoadTextureFromImage(RImage image) = 0;
    virtual void UnloadImage(RImage image) = 0;
    virtual void SetTextureWrap(RTexture2D texture, int wrap) = 0;
    virtual void UnloadTexture(RTexture2D texture) = 0;
};

// The device the screen draws on: raylib's unless another one was put in.
TScreenDevice& ScreenDevice();
// Puts a device in for the calls that follow; nullptr gives raylib's back.
void UseScreenDevice(TScreenDevice* device);
