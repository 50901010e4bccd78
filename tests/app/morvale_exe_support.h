// Helpers of the tests that drive the real Morvale.exe: reading its controls from this process,
// ending it with Esc, the main dialog's control state in one record, the settings file as an
// ordered key list, and small files the tests make.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class MorvaleProcess;

// Ends the program with Esc pressed in its main dialog and checks that it exits cleanly (a test
// assertion: call it from the test body).
void PressEscape(MorvaleProcess& app);

// Control state read through messages (the program is another process).
std::wstring ControlText(HWND control);
int ComboSelection(HWND combo);
int ComboCount(HWND combo);
std::wstring ComboItem(HWND combo, int index);
std::wstring DialogItemText(HWND dialog, int id);
// What the main dialog shows.
struct MainState {
    std::wstring title;
    int microphone;
    std::wstring microphoneText;
    bool microphoneEnabled;
    int channel;
    std::wstring channelText;
    bool formatEnabled;      // channel and rate combos
    int rate;
    std::wstring rateText;
    std::wstring qualityLabel;
    int qualityThumb;
    bool useWatermark;
    bool watermarkControlsEnabled;
    std::wstring transparency;
    std::wstring output;
    std::wstring imagePath;
    std::wstring watermarkInfo;
};
MainState ReadMainState(HWND dialog);

// "section" / "key" / "value" in file order, values unquoted as the program writes them.
struct IniEntry {
    std::string section, key, value;
    bool operator==(const IniEntry& o) const
    {
        return section == o.section && key == o.key && value == o.value;
    }
};
std::vector<IniEntry> ParseIni(const std::string& text);
std::string Narrow(const std::wstring& wide); // UTF-8
std::wstring Widen(const std::string& utf8);

// A 24-bit BMP of width x height in colour, with a white top-left pixel (the colour key).
std::string MakeBmp(int width, int height, COLORREF colour);
// A 24-bit BMP of width x height whose pixel at (x, y), counted from the top left, is pixel(x, y).
std::string MakeBmpOf(int width, int height, const std::function<COLORREF(int x, int y)>& pixel);

// A window of another process: app_window_helper.exe beside the test shows one top-level window
// titled title, with a light client area; the process is ended when the object goes.
class TitledAppWindow {
public:
    explicit TitledAppWindow(const std::wstring& title);
    ~TitledAppWindow();
    // The window, once it showed (within 15 s of the start); nullptr when it did not come.
    HWND Window() const { return window; }

private:
    TitledAppWindow(const TitledAppWindow&) = delete;
    TitledAppWindow& operator=(const TitledAppWindow&) = delete;
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
};

// The program's recording toolbar, once it is visible; nullptr after ms.
HWND WaitForToolbar(MorvaleProcess& app, DWORD ms = 20000);

// Replaces the main dialog's output box's text by typing, as a user does; true once it reads text.
bool TypeOutput(HWND main, const std::wstring& text);

// Clicks the row titled title in the application chooser's list, as a user picks it; false when
// the list has no such row.
bool PickApplication(HWND chooser, const std::wstring& title);

// Puts name into a file dialog's name box and clicks its OK, as a user does; "" once the dialog is
// gone, else what it showed: the name box, what lay under OK and which window was in front.
std::string ChooseInFileDialog(HWND dialog, HWND nameBox, const std::wstring& name);
