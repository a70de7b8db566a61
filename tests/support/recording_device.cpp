// The recording screen device: drawing calls become TDrawn records, input
// and resource calls become lines of `asked`.
#include "tests/support/recording_device.h"

#include <ostream>

namespace {

// Turns calls on the screen device into plain records that a test can compare. Drawing calls go to
// `drawn` with their numbers widened to double, the others to `asked` as text, so order is kept
// within each list but not between the two. Answers come from what the test has set in the public
// fields, and no window or graphics library is touched.
std::vector<double> Values(RRectangle r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

// Alpha counts as well: the same colour at another opacity is unequal.
bool operator==(const RColor& a, const RColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// GoogleTest finds this by argument-dependent lookup when it reports a mismatch. The int casts
// print channels as numbers where a byte would come out as a character.
void PrintTo(const RColor& colour, std::ostream* out) {
    *out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ", " << int(colour.a) << ")";
}

// Gives copies, so the result stays valid while more drawing is recorded; empty when nothing
// matches the name exactly.
std::vector<TDrawn> TRecordingDevice::Calls(const std::string& call) const {
    std::vector<TDrawn> found;
    for (const TDrawn& d : drawn) {
        if (d.call == call) found.push_back(d);
    }
    return found;
}

void TRecordingDevice::InitWindow(int w, int h, const std::string& title) {
    asked.push_back("InitWindow " + std::to_string(w) + " " + std::to_string(h) + " " + title);
}

bool TRecordingDevice::WindowShouldClose() {
    asked.push_back("WindowShouldClose");
    // Asked after the line is logged, so the test's callback already finds this pass in `asked`.
    return shouldClose();
}

void TRecordingDevice::ClearBackground(RColor color) {
    drawn.push_back({"ClearBackground", "", {}, {color}});
}

void TRecordingDevice::DrawTexturePro(RTexture2D texture, RRectangle source, RRectangle dest, RVector2 origin,
                                      float rotation, RColor tint) {
    // Twelve numbers result: the texture id at index 0, source at 1 to 4, dest at 5 to 8, origin
    // at 9 and 10, rotation at 11.
    std::vector<double> values = {double(texture.id)};
    for (double v : Values(source)) values.push_back(v);
    for (double v : Values(dest)) values.push_back(v);
    values.insert(values.end(), {origin.x, origin.y, rotation});
    drawn.push_back({"DrawTexturePro", "", values, {tint}});
}

void TRecordingDevice::DrawCircleGradient(RVector2 center, float radius, RColor inner, RColor outer) {
    drawn.push_back({"DrawCircleGradient", "", {center.x, center.y, radius}, {inner, outer}});
}

void TRecordingDevice::DrawRectangleLines(int x, int y, int w, int h, RColor color) {
    drawn.push_back({"DrawRectangleLines", "", {double(x), double(y), double(w), double(h)}, {color}});
}

void TRecordingDevice::DrawRectangle(int x, int y, int w, int h, RColor color) {
    drawn.push_back({"DrawRectangle", "", {double(x), double(y), double(w), double(h)}, {color}});
}

void TRecordingDevice::DrawText(const std::string& text, int x, int y, int size, RColor color) {
    drawn.push_back({"DrawText", text, {double(x), double(y), double(size)}, {color}});
}

bool TRecordingDevice::IsKeyPressed(int key) {
    asked.push_back("key " + std::to_string(key));
    // The key is not used up: it reads as pressed on each query until the test takes it out of the
    // set.
    return keys.count(key) != 0;
}

bool TRecordingDevice::IsGamepadButtonPressed(int gamepad, int button) {
    asked.push_back("pad " + std::to_string(gamepad) + " " + std::to_string(button));
    return buttons.count({gamepad, button}) != 0;
}

RImage TRecordingDevice::LoadImageFromMemory(const char* fileType, const unsigned char* data, int size) {
    asked.push_back(std::string("LoadImageFromMemory ") + fileType);
    // Keeps the pointer without copying, so it is good for as long as the caller's bytes are.
    // Nothing is decoded: the image is 64 by 64 whatever the data.
    imageBytes = data;
    imageSize = size;
    RImage image{};
    image.width = 64;
    image.height = 64;
    return image;
}

RTexture2D TRecordingDevice::LoadTextureFromImage(RImage image) {
    asked.push_back("LoadTextureFromImage " + std::to_string(image.width) + "x" + std::to_string(image.height));
    return texture;
}

void TRecordingDevice::UnloadImage(RImage image) {
    asked.push_back("UnloadImage " + std::to_string(image.width) + "x" + std::to_string(image.height));
}

void TRecordingDevice::SetTextureWrap(RTexture2D texture, int wrap) {
    asked.push_back("SetTextureWrap " + std::to_string(texture.id) + " " + std::to_string(wrap));
}

void TRecordingDevice::UnloadTexture(RTexture2D texture) {
    asked.push_back("UnloadTexture " + std::to_string(texture.id));
}
