// The tests' mouse: a click lands where it was aimed, whatever the other windows are doing.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>

#include "tests/support/user_input.h"
#include "tests/support/waiting.h"

namespace {

std::atomic<int> clicks{0};

LRESULT CALLBACK CountClicks(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        ++clicks;
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* ClassName()
{
    static const wchar_t* name = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = CountClicks;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = L"UserInputTestWindow";
        RegisterClassW(&wc);
        return wc.lpszClassName;
    }();
    return name;
}

} // namespace

// The cursor passes over a window whose thread is busy (it looks at its messages only every
// 45 ms), then a button elsewhere is clicked. When the busy thread catches up, it hands on the
// display's move event for the spot the cursor passed, and the cursor goes back there: a press
// sent where the pointer is then misses the button. A click carries its spot.
TEST(UserInput, AClickLandsOnItsSpotWhileABusyWindowCatchesUpWithAnEarlierOne)
{
    const int rounds = 30;
    clicks = 0;
    HWND busy = CreateWindowExW(0, ClassName(), L"busy", WS_POPUP | WS_VISIBLE, 100, 100, 400, 400,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(busy, nullptr);
    Pump();

    std::atomic<bool> userDone{false}, targetDone{false};
    std::atomic<HWND> button{nullptr};
    std::thread target([&] {
        HWND frame = CreateWindowExW(0, ClassName(), L"target", WS_POPUP | WS_VISIBLE, 650, 450, 300, 200,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        button = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 50, 50, 200, 100,
                                 frame, (HMENU)1, GetModuleHandleW(nullptr), nullptr);
        while (!targetDone) {
            Pump();
            Sleep(5);
        }
        DestroyWindow(frame);
    });
    ASSERT_TRUE(WaitUntil([&] { return button.load() != nullptr && IsWindowVisible(button); }, 5000));

    WithUser(
        [&] {
            while (!userDone) {
                Sleep(45);
                Pump();
            }
        },
        [&] {
            for (int i = 0; i < rounds; ++i) {
                SetCursorPos(150 + i, 150);
                Sleep(20);
                ClickWindow(button);
                Sleep(100);
            }
            userDone = true;
        });
    EXPECT_TRUE(WaitUntil([&] { return clicks == rounds; }, 2000));
    EXPECT_EQ(clicks, rounds);
    targetDone = true;
    target.join();
    DestroyWindow(busy);
}
