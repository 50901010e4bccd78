// Recording on a display scaled to 150 % (144 dpi), in a Wine prefix of its own: the program sees
// the screen in its real pixels, so the entire screen is recorded corner to corner, a selected area
// where its panel stood, and a chosen application's window where it lies, with the rest black. The
// dialog and the toolbar lie wholly on the screen and answer.
//
// This process makes itself DPI-aware too, so the sizes and positions it reads are real pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/app/morvale_exe_support.h"
#include "tests/engine/colour_window.h"
#include "tests/engine/media_probe.h"
#include "tests/support/host.h"
#include "tests/support/morvale_process.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/user_input.h"
#include "tests/support/waiting.h"

namespace {

const int kScreenWidth = 1280, kScreenHeight = 720;
const UINT kScaledDpi = 144;

// Marks in three corners of the screen; the toolbar has the top right.
const RECT kTopLeft = {0, 0, 160, 120};
const RECT kBottomLeft = {0, 600, 160, 720};
const RECT kBottomRight = {1120, 600, 1280, 720};
const COLORREF kRed = RGB(230, 20, 20), kGreen = RGB(20, 200, 20), kBlue = RGB(20, 20, 230);
const COLORREF kYellow = RGB(240, 230, 20), kMagenta = RGB(220, 20, 220);

// The area the settings give, 320 x 240 (a multiple of 16), two colours side by side in it.
const RECT kArea = {560, 200, 880, 440};

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// 0xRRGGBB, as the colour window helper takes it.
unsigned Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

bool OnScreen(HWND window)
{
    RECT r;
    return GetWindowRect(window, &r) && r.left >= 0 && r.top >= 0 && r.right <= kScreenWidth &&
           r.bottom <= kScreenHeight && r.right > r.left && r.bottom > r.top;
}

std::string RectText(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The window's thread takes messages.
bool Answers(HWND window)
{
    DWORD_PTR result;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

// A decoded picture's colour at (x, y), from its BT.601 studio-range samples.
COLORREF FrameColour(const YuvFrame& f, int x, int y)
{
    const double luma = 1.164 * (f.Y(x, y) - 16), u = f.U(x, y) - 128, v = f.V(x, y) - 128;
    auto clamp = [](double c) { return (BYTE)std::min(255.0, std::max(0.0, c + 0.5)); };
    return RGB(clamp(luma + 1.596 * v), clamp(luma - 0.392 * u - 0.813 * v), clamp(luma + 2.017 * u));
}

std::string ColourText(COLORREF c)
{
    char text[32];
    snprintf(text, sizeof text, "RGB(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// The picture shows colour at (x, y), each channel within 40 (the encoder blurs the colours).
::testing::AssertionResult Shows(const YuvFrame& f, int x, int y, COLORREF colour)
{
    COLORREF seen = FrameColour(f, x, y);
    if (Near(seen, colour, 40))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << ColourText(seen) << ", not "
                                         << ColourText(colour);
}

bool Dark(const YuvFrame& f, int x, int y) { return f.Y(x, y) < 30; }

// A picture from near the end of the recording, whose one video stream must be width x height;
// empty when it is not, or too short.
YuvFrame LastPicture(const std::string& file, int width, int height)
{
    std::vector<ProbedStream> video = ProbeStreams(file, "v");
    EXPECT_EQ(1u, video.size());
    if (video.size() != 1)
        return YuvFrame();
    EXPECT_EQ(width, video[0].width);
    EXPECT_EQ(height, video[0].height);
    std::vector<ProbedPacket> packets = ProbePackets(file, "v");
    if (video[0].width != width || video[0].height != height || packets.size() < 4)
        return YuvFrame();
    return DecodeFrame(file, (int)packets.size() - 3, width, height);
}

class ScaledDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetProcessDPIAware(); }

    void SetUp() override
    {
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(dpi, (int)kScaledDpi) << "the display is not scaled in this test's Wine prefix";
        ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), kScreenWidth);
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), kScreenHeight);
        marks.emplace_back(new HelperWindow(kTopLeft, Rgb(kRed)));
        marks.emplace_back(new HelperWindow(kBottomLeft, Rgb(kGreen)));
        marks.emplace_back(new HelperWindow(kBottomRight, Rgb(kBlue)));
        ASSERT_TRUE(ScreenShows(kScreenWidth - 1, kScreenHeight - 1, kBlue));
    }

    // Starts the program with settings text, no sound, and its output going to name in its folder.
    void Start(const std::string& name, const std::string& settings)
    {
        dir = NewTempDir(name);
        app.reset(new MorvaleProcess(dir));
        ASSERT_TRUE(WriteHostFile(dir + "/morvale.ini", "[Main]\r\nphone = 0\r\n" + settings));
        ASSERT_TRUE(app->Start());
        main = app->WaitForMainWindow(60000);
        ASSERT_TRUE(main);
        ASSERT_TRUE(BringToFront(main));
        EXPECT_TRUE(OnScreen(main)) << "the dialog lies at " << RectText(main);
        EXPECT_TRUE(Answers(main));
        file = dir + "/" + name + ".flv";
        ASSERT_TRUE(TypeOutput(main, WindowsPathW(file)));
    }

    // The toolbar, once it has come; it lies on the screen and answers.
    HWND Toolbar()
    {
        HWND toolbar = WaitForToolbar(*app);
        if (!toolbar)
            return nullptr;
        // It slides into place first.
        RECT last = {};
        WaitUntil([&] {
            RECT now;
            GetWindowRect(toolbar, &now);
            bool still = EqualRect(&now, &last) != FALSE;
            last = now;
            return still;
        }, 5000, 100);
        EXPECT_TRUE(OnScreen(toolbar)) << "the toolbar lies at " << RectText(toolbar);
        EXPECT_TRUE(Answers(toolbar));
        return toolbar;
    }

    // Records for a moment more and ends with the toolbar's End.
    void RecordAndEnd(HWND toolbar)
    {
        Sleep(2500);
        ClickWindow(GetDlgItem(toolbar, ID_TOOL_END));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(toolbar); }, 20000));
        ASSERT_TRUE(app->WaitForMainWindow(20000));
        EXPECT_EQ(L"The video has been saved to", ControlText(Item(main, IDC_STATUS_TITLE)));
        EXPECT_TRUE(app->CloseMainWindow());
    }

    std::vector<std::unique_ptr<HelperWindow>> marks;
    std::string dir, file;
    std::unique_ptr<MorvaleProcess> app;
    HWND main = nullptr;
};

} // namespace

TEST_F(ScaledDisplay, EntireScreenIsRecordedCornerToCorner)
{
    Start("entire", "");
    PressKey(VK_RETURN);
    HWND toolbar = Toolbar();
    ASSERT_TRUE(toolbar);
    RecordAndEnd(toolbar);

    YuvFrame f = LastPicture(file, kScreenWidth, kScreenHeight);
    ASSERT_FALSE(f.bytes.empty());
    // The bottom-right corner shows what the screen's corner showed, and so do the others.
    EXPECT_TRUE(Shows(f, kScreenWidth - 2, kScreenHeight - 2, kBlue));
    EXPECT_TRUE(Shows(f, kBottomRight.left + 8, kBottomRight.top + 8, kBlue));
    EXPECT_TRUE(Shows(f, 2, kScreenHeight - 2, kGreen));
    EXPECT_TRUE(Shows(f, 2, 2, kRed));
    EXPECT_TRUE(Shows(f, kTopLeft.right - 8, kTopLeft.bottom - 8, kRed));
    EXPECT_EQ("", DecodeErrors(file));
}

TEST_F(ScaledDisplay, SelectedAreaIsRecordedWhereThePanelStood)
{
    Start("area", "region.left = " + std::to_string(kArea.left) + "\r\nregion.top = " + std::to_string(kArea.top) +
                      "\r\nregion.right = " + std::to_string(kArea.right) +
                      "\r\nregion.bottom = " + std::to_string(kArea.bottom) + "\r\n");
    ClickWindow(Item(main, IDC_SELECTED_AREA));
    HWND selector = app->WaitForWindow([](HWND w) { return ClassName(w) == L"TRegion"; }, 10000);
    ASSERT_TRUE(selector);
    EXPECT_TRUE(OnScreen(selector)) << "the selector lies at " << RectText(selector);
    // Two colours side by side where the panel stands, put there now so they cover no button.
    const RECT left = {kArea.left, kArea.top, (kArea.left + kArea.right) / 2, kArea.bottom};
    const RECT right = {left.right, kArea.top, kArea.right, kArea.bottom};
    HelperWindow yellow(left, Rgb(kYellow)), magenta(right, Rgb(kMagenta));
    ASSERT_TRUE(BringToFront(selector));
    Sleep(300);
    PressKey(VK_RETURN);
    HWND toolbar = Toolbar();
    ASSERT_TRUE(toolbar);
    RecordAndEnd(toolbar);

    const int width = kArea.right - kArea.left, height = kArea.bottom - kArea.top;
    YuvFrame f = LastPicture(file, width, height);
    ASSERT_FALSE(f.bytes.empty());
    // Away from the corners, where the marks blink.
    for (int y : {40, height / 2, height - 40}) {
        EXPECT_TRUE(Shows(f, 24, y, kYellow));
        EXPECT_TRUE(Shows(f, width / 2 - 8, y, kYellow));
        EXPECT_TRUE(Shows(f, width / 2 + 8, y, kMagenta));
        EXPECT_TRUE(Shows(f, width - 24, y, kMagenta));
    }
    EXPECT_EQ("", DecodeErrors(file));
}

TEST_F(ScaledDisplay, ChosenApplicationIsRecordedWhereItsWindowLies)
{
    // A window of another process, which declares no DPI awareness of its own.
    TitledAppWindow other(L"Scaled App");
    HWND window = other.Window();
    ASSERT_TRUE(window);
    // Placed in real pixels, clear of the dialog's buttons and the toolbar.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 380, 120, 420, 180, SWP_NOZORDER | SWP_NOACTIVATE));
    Start("apps", "");

    ClickWindow(Item(main, IDC_SELECTED_APPS));
    HWND chooser = app->WaitForWindow([](HWND w) { return WindowText(w) == L"Choose Application"; }, 10000);
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(OnScreen(chooser)) << "the chooser lies at " << RectText(chooser);
    ASSERT_TRUE(PickApplication(chooser, L"Scaled App"));
    ClickWindow(GetDlgItem(chooser, IDOK));
    HWND toolbar = Toolbar();
    ASSERT_TRUE(toolbar);
    RECT r;
    ASSERT_TRUE(GetWindowRect(window, &r));
    RecordAndEnd(toolbar);

    YuvFrame f = LastPicture(file, kScreenWidth, kScreenHeight);
    ASSERT_FALSE(f.bytes.empty());
    // Inside the window's client area, its light background; all round it, black.
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    const int inside[][2] = {{client.x + 8, client.y + 8}, {(int)r.right - 12, (int)r.bottom - 12},
                             {(client.x + r.right) / 2, (client.y + r.bottom) / 2}};
    for (const auto& p : inside)
        EXPECT_GT(f.Y(p[0], p[1]), 200) << p[0] << "," << p[1] << " of the window at " << RectText(window);
    const int outside[][2] = {{(int)r.left - 12, (int)r.top + 20}, {(int)r.right + 12, (int)r.top + 20},
                              {(int)(r.left + r.right) / 2, (int)r.bottom + 12}, {kScreenWidth - 2, kScreenHeight - 2},
                              {2, 2}, {kScreenWidth / 4, kScreenHeight / 2}};
    for (const auto& p : outside)
        EXPECT_TRUE(Dark(f, p[0], p[1])) << p[0] << "," << p[1] << " beside the window at " << RectText(window);
    EXPECT_EQ("", DecodeErrors(file));
}
