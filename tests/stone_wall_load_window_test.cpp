// Loading the wall texture in a real window when the picture under the wall's
// name is missing or is no PNG: both end in the one failure of Load.
#include "frontend/stone_screen.h"

#include <gtest/gtest.h>
#include <raylib.h>

#include "platform/embedded_files.h"
#include "platform/failure.h"

namespace {

void ExpectLoadFails() {
    try {
        TStoneScreen::Load();
        ADD_FAILURE() << "Load gave a screen";
    } catch (const TFailure& failure) {
        EXPECT_EQ(failure.Message(), "Cannot load the stone wall");
    }
}

// The registry keeps the first record of a name, so both cases share one
// window and run in this order: first nothing, then bytes that are no PNG.
TEST(WallLoad, FailsWithoutAPictureAndWithBytesThatAreNoPng) {
    InitWindow(640, 360, "Project Tarn");
    ASSERT_TRUE(IsWindowReady());
    ASSERT_EQ(EmbeddedFileData(TStoneScreen::WALL_FILE), nullptr);
    ExpectLoadFails();

    static const unsigned char NOT_PNG[] = "GIF89a\x40\0\x40\0 this is no picture of a wall";
    AddEmbeddedFile(TStoneScreen::WALL_FILE, NOT_PNG, sizeof NOT_PNG - 1);
    ExpectLoadFails();
    CloseWindow();
}

}  // namespace
