// The frame loop, pass by pass, on the recording device: which window calls
// it makes in which order, which page each pass draws, when attempts start
// and are dropped, and when the game starts.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/updater.h"
#include "frontend/launcher.h"
#include "frontend/stone_screen.h"
#include "tests/support/recording_device.h"

namespace {

// What the test does at the start of one pass, before the loop looks at it.
struct TPass {
    bool close = false;   // WindowShouldClose answers true
    std::string failure;  // published on the current attempt
    bool done = false;    // published on the current attempt
    std::set<int> keys;   // pressed in this pass

    TPass Close() const { return With([](TPass& p) { p.close = true; }); }
    TPass Fail(const std::string& text) const { return With([&](TPass& p) { p.failure = text; }); }
    TPass Done() const { return With([](TPass& p) { p.done = true; }); }
    TPass Press(const std::set<int>& pressed) const { return With([&](TPass& p) { p.keys = pressed; }); }

private:
    template <typename F>
    TPass With(F change) const {
        TPass pass = *this;
        change(pass);
        return pass;
    }
};
const TPass PASS;

// A launcher whose attempts are updaters without workers, whose state the
// passes publish, and whose game start is only noted.
class TScriptedLauncher : public TLauncher {
public:
    explicit TScriptedLauncher(TRecordingDevice& device) : device(device) {}
    void StartUpdate() override {
        auto attempt = std::make_shared<TUpdater>();
        // A quarter done, so that a progress page shows a fill of 90 units.
        attempt->doneBytes = 1;
        attempt->totalBytes = 4;
        started.push_back(attempt);
        updater = attempt;
        device.asked.push_back("StartUpdate");
    }
    void PlayGame() override { device.asked.push_back("PlayGame"); }

    std::vector<std::weak_ptr<TUpdater>> started;

private:
    TRecordingDevice& device;
};

struct TLoopCase {
    const char* name;
    std::vector<TPass> passes;  // after the last one the window is closed
    std::vector<std::string> calls;  // the loop's calls, in order
    std::vector<std::string> pages;  // the page each drawing pass drew
    std::size_t attempts;
};

const std::string S = "StartUpdate", W = "WindowShouldClose", B = "BeginDrawing", E = "EndDrawing";
const std::vector<std::string> OPENING = {"SetConfigFlags 64", "InitWindow 640 360 Project Tarn", S};
const std::vector<std::string> CLOSING = {"UnloadTexture 1", "CloseWindow"};
const std::string PROGRESS = "Updating the game", FAILED = "The update failed";

std::vector<std::string> Calls(std::vector<std::string> middle, std::vector<std::string> after = {}) {
    std::vector<std::string> calls = OPENING;
    calls.insert(calls.end(), middle.begin(), middle.end());
    calls.insert(calls.end(), CLOSING.begin(), CLOSING.end());
    calls.insert(calls.end(), after.begin(), after.end());
    return calls;
}

const TLoopCase CASES[] = {
    {"closed before the first pass", {PASS.Close()}, Calls({W}), {}, 1},
    {"success: the pass that sees done draws nothing, then the game",
     {{}, PASS.Done()},
     Calls({W, B, E, W}, {"PlayGame"}),
     {PROGRESS},
     1},
    {"done is tested before the failure text: no choice is read",
     {PASS.Fail("Boom").Done().Press({KEY_ENTER})}, Calls({W}, {"PlayGame"}), {}, 1},
    {"closed in the pass in which the attempt is done: no game", {{}, PASS.Close().Done()},
     Calls({W, B, E, W}), {PROGRESS}, 1},
    {"try again redraws the old failure once, then the new attempt",
     {PASS.Fail("Boom"), PASS.Press({KEY_ENTER}), {}},
     Calls({W, B, E, W, S, B, E, W, B, E, W}),
     {FAILED, FAILED, PROGRESS},
     2},
    {"close ends the loop without drawing", {PASS.Fail("Boom"), PASS.Press({KEY_DOWN, KEY_ENTER})},
     Calls({W, B, E, W}), {FAILED}, 1},
    {"escape on the failure page closes the window", {PASS.Fail("Boom"), PASS.Close()}, Calls({W, B, E, W}),
     {FAILED}, 1},
    {"several retries in a row",
     {PASS.Fail("One"), PASS.Press({KEY_ENTER}), PASS.Fail("Two"), PASS.Press({KEY_ENTER}), PASS.Fail("Three"),
      PASS.Press({KEY_ENTER})},
     Calls({W, B, E, W, S, B, E, W, B, E, W, S, B, E, W, B, E, W, S, B, E, W}),
     {FAILED, FAILED, FAILED, FAILED, FAILED, FAILED},
     4},
};

// The loop's own calls: the window's, the attempts' starts and the game's.
std::vector<std::string> LoopCalls(const std::vector<std::string>& asked) {
    std::vector<std::string> calls;
    for (const std::string& call : asked) {
        bool input = call.rfind("key ", 0) == 0 || call.rfind("pad ", 0) == 0;
        bool loading = call.rfind("Load", 0) == 0 || call.rfind("SetTextureWrap", 0) == 0 ||
                       call.rfind("UnloadImage", 0) == 0;
        if (!input && !loading) calls.push_back(call);
    }
    return calls;
}

std::vector<std::string> Pages(const std::vector<TDrawn>& drawn) {
    std::vector<std::string> pages;
    for (const TDrawn& d : drawn) {
        if (d.call == "DrawText" && (d.text == PROGRESS || d.text == FAILED)) pages.push_back(d.text);
    }
    return pages;
}

void Publish(TUpdater& attempt, const TPass& pass) {
    std::lock_guard<std::mutex> hold(attempt.lock);
    if (!pass.failure.empty()) attempt.failure = pass.failure;
    if (pass.done) attempt.isDone = 1;
}

class LauncherLoop : public testing::Test {
protected:
    static void SetUpTestSuite() { StoneScreenInit(); }
};

TEST_F(LauncherLoop, PassByPass) {
    for (const TLoopCase& c : CASES) {
        SCOPED_TRACE(c.name);
        TRecordingDevice device;
        device.texture.id = 1;
        TScriptedLauncher launcher(device);
        std::size_t next = 0;
        device.shouldClose = [&] {
            if (next == c.passes.size()) return true;
            const TPass& pass = c.passes[next++];
            device.keys = pass.keys;
            Publish(*launcher.updater, pass);
            return pass.close;
        };
        launcher.Run();

        EXPECT_EQ(LoopCalls(device.asked), c.calls);
        EXPECT_EQ(Pages(device.drawn), c.pages);
        ASSERT_EQ(launcher.started.size(), c.attempts);
        // Every attempt but the current one was dropped: nothing holds it any more.
        for (std::size_t i = 0; i + 1 < launcher.started.size(); ++i) EXPECT_TRUE(launcher.started[i].expired()) << i;
        EXPECT_FALSE(launcher.started.back().expired());
    }
}

TEST_F(LauncherLoop, ProgressPageShowsTheAttemptsFraction) {
    TRecordingDevice device;
    device.texture.id = 1;
    TScriptedLauncher launcher(device);
    int passes = 0;
    device.shouldClose = [&] { return passes++ == 1; };
    launcher.Run();

    std::vector<TDrawn> bars = device.Calls("DrawRectangle");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].values, (std::vector<double>{140, 240, 90, 4})) << "a quarter of 360 units";
}

}  // namespace
