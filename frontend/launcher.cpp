// The launcher's window and frame loop: one Progress per displayed frame, the
// player's choice after a failure, the page that fits; then, once an attempt
// has succeeded and the window is closed, the game.
#include "frontend/launcher.h"

#include <cstdint>

#include "engine/updater.h"
#include "frontend/screen_device.h"
#include "frontend/stone_screen.h"
#include "platform/program_folder.h"

void TLauncher::Run() {
    TScreenDevice& window = ScreenDevice();
    std::string failure;
    std::int32_t done = 0;
    window.SetConfigFlags(FLAG_VSYNC_HINT);
    window.InitWindow(640, 360, TITLE);
    std::unique_ptr<TStoneScreen> screen = TStoneScreen::Load();
    StartUpdate();
    while (!window.WindowShouldClose()) {
        float fraction = updater->Progress(failure, done);
        if (done) break;
        if (!failure.empty()) {
            std::int32_t chosen = screen->Chosen();
            if (chosen == TStoneScreen::CLOSE) break;
            if (chosen == TStoneScreen::TRY_AGAIN) StartUpdate();
        }
        window.BeginDrawing();
        screen->DrawBackground();
        if (failure.empty()) {
            screen->DrawProgress("Updating the game", fraction);
        } else {
            screen->DrawFailure("The update failed", failure);
        }
        window.EndDrawing();
    }
    screen->Unload();
    window.CloseWindow();
    if (done) PlayGame();
}

void TLauncher::StartUpdate() {
    updater = TUpdater::Start(siteUrl, ProgramFolder() + "/" + GAME_FOLDER);
}
