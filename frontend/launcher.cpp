// The launcher's window and frame loop: one Progress per displayed frame, the
// player's choice after a failure, the page that fits; then, once an attempt
// has succeeded and the window is closed, the game.
#include "frontend/launcher.h"

#include <cstdint>

#include <raylib.h>

#include "engine/updater.h"
#include "frontend/stone_screen.h"
#include "platform/program_folder.h"

void TLauncher::Run() {
    std::string failure;
    std::int32_t done = 0;
    SetConfigFlags(FLAG_VSYNC_HINT);
    InitWindow(640, 360, TITLE);
    std::unique_ptr<TStoneScreen> screen = TStoneScreen::Load();
    StartUpdate();
    while (!WindowShouldClose()) {
        float fraction = updater->Progress(failure, done);
        if (done) break;
        if (!failure.empty()) {
            int chosen = screen->Chosen();
            if (chosen == TStoneScreen::CLOSE) break;
            if (chosen == TStoneScreen::TRY_AGAIN) StartUpdate();
        }
        BeginDrawing();
        screen->DrawBackground();
        if (failure.empty()) {
            screen->DrawProgress("Updating the game", fraction);
        } else {
            screen->DrawFailure("The update failed", failure);
        }
        EndDrawing();
    }
    screen->Unload();
    CloseWindow();
    if (done) PlayGame();
}

void TLauncher::StartUpdate() {
    updater = TUpdater::Start(siteUrl, ProgramFolder() + "/" + GAME_FOLDER);
}
