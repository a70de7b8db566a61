// The pages drawn over the stone background: the progress line and bar, the
// failure page with its wrapped text and choices, and the reading of the
// player's choice from the keyboard and the first gamepad.
#include "frontend/stone_screen.h"

namespace {

// The key is asked first; the button only when the key was not pressed.
bool Pressed(TScreenDevice& device, int key, int button) {
    return device.IsKeyPressed(key) || device.IsGamepadButtonPressed(TStoneScreen::GAMEPAD, button);
}

// Every space separates, so doubled, leading and trailing spaces give empty
// pieces; an empty text is one empty piece.
std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t space; (space = text.find(' ', start)) != std::string::npos; start = space + 1) {
        pieces.push_back(text.substr(start, space - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

void TStoneScreen::DrawProgress(const std::string& text, float fraction) {
    static const RColor TRACK{30, 26, 24, 255};
    TScreenDevice& device = ScreenDevice();
    DrawMessage(text);
    std::int32_t x = left + 140 * scale;
    std::int32_t y = top + 240 * scale;
    device.DrawRectangle(x, y, 360 * scale, 4 * scale, TRACK);
    // Truncated in layout units before scaling: the fill grows a whole unit at a time.
    auto fill = static_cast<std::int32_t>(fraction * 360.0f);
    device.DrawRectangle(x, y, fill * scale, 4 * scale, BONE);
}

void TStoneScreen::DrawMessage(const std::string& text) {
    DrawCentred(text, 200, TEXT_SIZE, BONE);
}

void TStoneScreen::DrawFailure(const std::string& title, const std::string& failure) {
    DrawCentred(title, 132, 30, EMBER);
    std::vector<std::string> lines = Wrapped(failure, TEXT_SIZE);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        DrawCentred(lines[k], 176 + 26 * static_cast<std::int32_t>(k), TEXT_SIZE, DIM);
    }
    for (std::size_t i = 0; i < CHOICES.size(); ++i) {
        auto index = static_cast<std::int32_t>(i);
        DrawChoice(CHOICES[i], index, 262 + 30 * index);
    }
}

void TStoneScreen::DrawChoice(const std::string& text, std::int32_t index, std::int32_t y) {
    if (index != choice) {
        DrawCentred(text, y, TEXT_SIZE, DIM);
        return;
    }
    DrawCentred(text, y, TEXT_SIZE, BONE);
    TScreenDevice& device = ScreenDevice();
    std::int32_t w = device.MeasureText(text, TEXT_SIZE);
    std::int32_t m = device.MeasureText(">", TEXT_SIZE);
    std::int32_t markerX = (LAYOUT_WIDTH - w) / 2 - 14 - m;
    device.DrawText(">", left + markerX * scale, top + y * scale, TEXT_SIZE * scale, EMBER);
}

std::int32_t TStoneScreen::Chosen() {
    TScreenDevice& device = ScreenDevice();
    auto n = static_cast<std::int32_t>(CHOICES.size());
    if (Pressed(device, KEY_UP, GAMEPAD_BUTTON_LEFT_FACE_UP)) choice = (choice + n - 1) % n;
    if (Pressed(device, KEY_DOWN, GAMEPAD_BUTTON_LEFT_FACE_DOWN)) choice = (choice + 1) % n;
    if (Pressed(device, KEY_ENTER, GAMEPAD_BUTTON_RIGHT_FACE_DOWN)) {
        std::int32_t chosen = choice;
        choice = TRY_AGAIN;
        return chosen;
    }
    return -1;
}

std::vector<std::string> TStoneScreen::Wrapped(const std::string& text, std::int32_t size) {
    static constexpr std::int32_t LIMIT = 520;
    TScreenDevice& device = ScreenDevice();
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : Pieces(text)) {
        if (line.empty()) {
            line = piece;
            continue;
        }
        std::string candidate = line + " " + piece;
        if (device.MeasureText(candidate, size) > LIMIT) {
            lines.push_back(line);
            line = piece;
        } else {
            line = candidate;
        }
    }
    lines.push_back(line);
    return lines;
}
