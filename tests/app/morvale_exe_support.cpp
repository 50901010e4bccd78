/*
 * Implements the helpers for driving the real program from this process. Every control read goes
 * through Send, so a hung or slow program yields zero instead of blocking the test. ParseIni and
 * MakeBmpOf work on byte strings that the tests compare with or write to files. TitledAppWindow
 * starts app_window_helper.exe in its constructor and kills it in its destructor.
 */
#include "tests/app/morvale_exe_support.h"
#include "app/resource.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include "tests/support/morvale_process.h"
#include "tests/support/user_input.h"
#include "tests/support/waiting.h"

namespace {

// Waits at most 10 s and gives up at once when the target is hung; on a timeout or failure result
// stays 0, so callers read 0 rather than an error value.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result);
    return (LRESULT)result;
}

// Appends the low 16 bits of v low byte first, the little-endian order the BMP header fields use.
void Put16(std::string& s, unsigned v)
{
    s += (char)(v & 0xFF);
    s += (char)(v >> 8);
}

void Put32(std::string& s, unsigned v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

} // namespace

void PressEscape(MorvaleProcess& app)
{
    HWND main = app.MainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(BringToFront(main));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(app.WaitForExit(30000)) << "Esc did not end the program";
    EXPECT_EQ(app.ExitCode(), 0u);
}

std::wstring ControlText(HWND control)
{
    // The buffer has room for the terminating null; the string is then cut to the count WM_GETTEXT
    // reports, so a timeout (0) gives "" and a text that shrank since the length was read gives no
    // trailing nulls.
    int length = (int)Send(control, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(length + 1, L'\0');
    int got = (int)Send(control, WM_GETTEXT, length + 1, (LPARAM)&text[0]);
    text.resize(got > 0 ? got : 0);
    return text;
}

int ComboSelection(HWND combo) { return (int)Send(combo, CB_GETCURSEL, 0, 0); }
int ComboCount(HWND combo) { return (int)Send(combo, CB_GETCOUNT, 0, 0); }

std::wstring ComboItem(HWND combo, int index)
{
    // CB_GETCURSEL's CB_ERR (no selection) is negative and gives "" without asking the combo.
    if (index < 0)
        return L"";
    int length = (int)Send(combo, CB_GETLBTEXTLEN, index, 0);
    if (length < 0)
        return L"";
    std::wstring text(length + 1, L'\0');
    int got = (int)Send(combo, CB_GETLBTEXT, index, (LPARAM)&text[0]);
    text.resize(got > 0 ? got : 0);
    return text;
}

std::wstring DialogItemText(HWND dialog, int id) { return ControlText(GetDlgItem(dialog, id)); }

MainState ReadMainState(HWND d)
{
    MainState s;
    s.title = ControlText(d);
    HWND mic = GetDlgItem(d, IDC_MICROPHONE), ch = GetDlgItem(d, IDC_CHANNELS),
         rate = GetDlgItem(d, IDC_SAMPLE_RATE);
    s.microphone = ComboSelection(mic);
    s.microphoneText = ComboItem(mic, s.microphone);
    s.microphoneEnabled = IsWindowEnabled(mic) != FALSE;
    s.channel = ComboSelection(ch);
    s.channelText = ComboItem(ch, s.channel);
    s.formatEnabled = IsWindowEnabled(ch) && IsWindowEnabled(rate);
    s.rate = ComboSelection(rate);
    s.rateText = ComboItem(rate, s.rate);
    s.qualityLabel = DialogItemText(d, IDC_QUALITY_GROUP);
    s.qualityThumb = (int)Send(GetDlgItem(d, IDC_QUALITY), TBM_GETPOS, 0, 0);
    s.useWatermark = Send(GetDlgItem(d, IDC_USE_WATERMARK), BM_GETCHECK, 0, 0) == BST_CHECKED;
    s.watermarkControlsEnabled = IsWindowEnabled(GetDlgItem(d, IDC_CHOOSE_IMAGE)) &&
                                 IsWindowEnabled(GetDlgItem(d, IDC_TRANSPARENCY)) &&
                                 IsWindowEnabled(GetDlgItem(d, IDC_TRANSPARENCY_SPIN));
    s.transparency = DialogItemText(d, IDC_TRANSPARENCY);
    s.output = DialogItemText(d, IDC_OUTPUT_PATH);
    s.imagePath = DialogItemText(d, IDC_IMAGE_PATH);
    s.watermarkInfo = DialogItemText(d, IDC_WATERMARK_INFO);
    return s;
}

// Lines are split on CRLF only, so a lone LF stays inside a line. A line without " = " is kept
// with a marker value, so a malformed line fails a comparison instead of vanishing.
std::vector<IniEntry> ParseIni(const std::string& text)
{
    std::vector<IniEntry> entries;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty())
            continue;
        if (line[0] == '[') {
            // With no ']' find gives npos, and the section becomes the rest of the line after '['.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        size_t eq = line.find(" = ");
        if (eq == std::string::npos) {
            entries.push_back({section, line, "<no ' = '>"});
            continue;
        }
        std::string value = line.substr(eq + 3);
        // Quotes are stripped and each backslash keeps the next character: "a\"b" becomes a"b. A
        // backslash right before the closing quote is kept as it is, because i + 2 is then not
        // below the size.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            std::string plain;
            for (size_t i = 1; i + 1 < value.size(); ++i) {
                if (value[i] == '\\' && i + 2 < value.size())
                    ++i;
                plain += value[i];
            }
            value = plain;
        }
        entries.push_back({section, line.substr(0, eq), value});
    }
    return entries;
}

std::string Narrow(const std::wstring& wide)
{
    // The first call measures and the second fills; an empty input gives n = 0 and an empty
    // result.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), (int)wide.size(), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Widen(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), (int)utf8.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), (int)utf8.size(), &out[0], n);
    return out;
}

std::string MakeBmp(int width, int height, COLORREF colour)
{
    return MakeBmpOf(width, height, [&](int x, int y) { return x == 0 && y == 0 ? RGB(255, 255, 255) : colour; });
}

std::string MakeBmpOf(int width, int height, const std::function<COLORREF(int x, int y)>& pixel)
{
    // Each row of 3-byte pixels is padded to a multiple of 4: width 5 gives 15 + 3 = 18, masked to
    // 16.
    int stride = (width * 3 + 3) & ~3;
    std::string s = "BM";
    // A 14-byte file header and a 40-byte info header come first, so the pixels start at byte 54
    // and the file is 54 + stride * height bytes long.
    Put32(s, 54 + stride * height);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, width);
    Put32(s, height);
    Put16(s, 1);
    Put16(s, 24);
    Put32(s, 0);
    Put32(s, stride * height);
    // 2835 pixels per metre in each direction, about 72 dpi.
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    // A positive height means rows are stored bottom-up, so y runs from the last row to the first,
    // and each pixel is written as blue, green, red.
    for (int y = height - 1; y >= 0; --y) { // bottom-up rows
        std::string row;
        for (int x = 0; x < width; ++x) {
            COLORREF c = pixel(x, y);
            row += (char)GetBValue(c);
            row += (char)GetGValue(c);
            row += (char)GetRValue(c);
        }
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

TitledAppWindow::TitledAppWindow(const std::wstring& title)
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring helper = exe;
    // The helper is taken from the folder of this test's own executable, everything after the last
    // backslash replaced.
    helper = helper.substr(0, helper.find_last_of(L'\\') + 1) + L"app_window_helper.exe";
    std::wstring command = L"\"" + helper + L"\" \"" + title + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    if (!CreateProcessW(helper.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process)) {
        // Zeroed, so the destructor does nothing and window stays nullptr.
        process = {};
        return;
    }
    // Polls for a top-level window with exactly this title for up to 15 s.
    WaitUntil([&] { return (window = FindWindowW(nullptr, title.c_str())) != nullptr; }, 15000);
}

TitledAppWindow::~TitledAppWindow()
{
    if (!process.hProcess)
        return;
    // The helper is killed rather than asked to close, and is given up to 5 s to end before its
    // handles are closed.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

bool PickApplication(HWND chooser, const std::wstring& title)
{
    HWND list = GetDlgItem(chooser, IDC_APP_LIST);
    const int rows = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < rows; ++i) {
        wchar_t text[256] = L"";
        SendMessageW(list, LB_GETTEXT, i, (LPARAM)text);
        if (title != text)
            continue;
        RECT item;
        SendMessageW(list, LB_GETITEMRECT, i, (LPARAM)&item);
        // Clicks 100 px in from the row's left at its vertical middle, as real mouse input, so the
        // pick reaches the list as a user's click does.
        ClickAt(ClientToScreenPoint(list, item.left + 100, (item.top + item.bottom) / 2));
        return true;
    }
    return false;
}

HWND WaitForToolbar(MorvaleProcess& app, DWORD ms)
{
    // The toolbar is recognised by its window class alone.
    return app.WaitForWindow([](HWND w) { return ClassName(w) == L"VORNRecorderTool"; }, ms);
}

bool TypeOutput(HWND main, const std::wstring& text)
{
    HWND box = GetDlgItem(main, IDC_OUTPUT_PATH);
    ClickWindow(box);
    // Selecting all and deleting first removes the old text; the wait then needs an exact match
    // within 5 s.
    PressKey('A', VK_CONTROL);
    PressKey(VK_DELETE);
    TypeText(text);
    return WaitUntil([&] { return ControlText(box) == text; }, 5000);
}

std::string ChooseInFileDialog(HWND dialog, HWND nameBox, const std::wstring& name)
{
    // The name is set by message, not typed. The centre of OK is taken before the dialog is
    // raised, and OK is clicked only when the dialog could be brought to the front.
    SendMessageW(nameBox, WM_SETTEXT, 0, (LPARAM)name.c_str());
    HWND ok = GetDlgItem(dialog, IDOK);
    const POINT at = CenterOf(ok);
    const bool inFront = BringToFront(dialog);
    if (inFront)
        ClickAt(at);
    if (WaitUntil([&] { return !IsWindow(dialog); }, 15000))
        return "";
    // The report is read after the 15 s wait, so it shows the state the dialog was left in.
    return std::string(inFront ? "" : "not in front, OK not clicked; ") + "name box \"" +
           Narrow(ControlText(nameBox)) + "\", OK at " + std::to_string(at.x) + "," + std::to_string(at.y) +
           " under " + Narrow(ClassName(WindowFromPoint(at))) + ", foreground " +
           (GetForegroundWindow() == dialog ? "the dialog" : "another window");
}
