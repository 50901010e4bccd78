// The README's run command as a new user meets it: scripts/run.sh on a checkout where nothing of
// its build exists yet (a new build folder below this test's own, so no build/wine either), with
// a plain user's environment on the test screen, until Morvale's main dialog shows.
//
// Morvale then runs in a Wine prefix of its own, whose windows this test's Wine cannot list, so
// the dialog is found through the X server itself (x_windows.py) and read back with a GDI grab.
#include <gtest/gtest.h>
#include <windows.h>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/waiting.h"

namespace {

const char kTitle[] = "VORN Morvale Pro - Version: 1.8.0";
// Installing nothing, but configuring a new build folder, building Morvale.exe and making a Wine
// prefix: under half a minute on a quiet machine, more beside other tests.
const DWORD kStartMs = 12 * 60 * 1000;
// The script ends by itself after this many seconds, in case this test is killed before it can
// end what it started; the test's own limit is longer.
const int kScriptSeconds = 14 * 60;

struct XWindow {
    int pid = 0;
    std::string windowClass, title;
    RECT rect = {};
};

// The viewable top-level windows of the X display.
std::vector<XWindow> XWindows()
{
    HostResult r = RunHost("python3 " + ShellQuote(SourceDir() + "/tests/scripts/x_windows.py"), 20000);
    std::vector<XWindow> windows;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        XWindow w;
        std::string pid, x, y, width, height;
        if (!std::getline(fields, pid, '\t') || !std::getline(fields, w.windowClass, '\t') ||
            !std::getline(fields, x, '\t') || !std::getline(fields, y, '\t') ||
            !std::getline(fields, width, '\t') || !std::getline(fields, height, '\t'))
            continue;
        std::getline(fields, w.title);
        w.pid = atoi(pid.c_str());
        w.rect = Rect(atoi(x.c_str()), atoi(y.c_str()), atoi(x.c_str()) + atoi(width.c_str()),
                      atoi(y.c_str()) + atoi(height.c_str()));
        windows.push_back(w);
    }
    return windows;
}

// The main dialogs among them.
std::vector<XWindow> MainDialogs()
{
    std::vector<XWindow> dialogs;
    for (const XWindow& w : XWindows())
        if (w.title == kTitle && _stricmp(w.windowClass.c_str(), "morvale.exe") == 0)
            dialogs.push_back(w);
    return dialogs;
}

// scripts/run.sh started as a user starts it from a shell, in a session of its own so that all it
// starts directly (the build, Wine and the program) can be told and ended together; Wine's server
// and its helper processes leave the session and are found by their prefix.
class RunCommand {
public:
    // build: the build folder the script is pointed at (unix form); the Wine prefix is left to the
    // script's default, which lies inside it.
    explicit RunCommand(const std::string& build)
        : build(build), prefix(build + "/wine/run"), log(build + ".log")
    {
    }
    ~RunCommand() { End(); }

    // Starts the script from folder, with nothing of the test harness's environment but the
    // display and its sound server. False when it did not start.
    bool Start(const std::string& folder)
    {
        std::string pidFile = build + ".pid";
        std::string command =
            "cd " + ShellQuote(folder) + " && { setsid env -i HOME=\"${HOME:-/root}\" PATH=\"$PATH\" " +
            "DISPLAY=\"$DISPLAY\" XDG_RUNTIME_DIR=\"$XDG_RUNTIME_DIR\" PULSE_SERVER=\"$PULSE_SERVER\" " +
            "PULSE_RUNTIME_PATH=\"$PULSE_RUNTIME_PATH\" PULSE_STATE_PATH=\"$PULSE_STATE_PATH\" " +
            "MORVALE_BUILD=" + ShellQuote(build) + " timeout -k 10 " + std::to_string(kScriptSeconds) +
            " " + ShellQuote(SourceDir() + "/scripts/run.sh") + " >" + ShellQuote(log) +
            " 2>&1 </dev/null & echo $! >" + ShellQuote(pidFile) + "; }";
        if (RunHost(command, 20000).exitCode != 0)
            return false;
        session = atoi(ReadHostFile(pidFile).c_str());
        return session > 0;
    }

    bool ScriptRunning() const { return session > 0 && Alive(session); }
    // True when pid runs in the script's session.
    bool Owns(int pid) const
    {
        HostResult r = RunHost("ps -o sid= -p " + std::to_string(pid), 10000);
        return r.exitCode == 0 && atoi(r.output.c_str()) == session;
    }
    static bool Alive(int pid) { return RunHost("kill -0 " + std::to_string(pid), 10000).exitCode == 0; }

    // The end of what the script wrote, for failure messages.
    std::string LogTail() const { return RunHost("tail -n 25 " + ShellQuote(log), 10000).output; }

    // Ends the session's processes and everything of the script's Wine prefix, its server
    // included; returns what still runs of them afterwards ("" when nothing).
    std::string End()
    {
        if (session <= 0)
            return "";
        std::string s = std::to_string(session);
        // Wine passes its prefix on to every process it starts: that names them exactly.
        std::string ours = "{ pgrep -s " + s + "; grep -lzxF " + ShellQuote("WINEPREFIX=" + prefix) +
                           " /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; } | sort -u";
        std::string wineserver = "W=/usr/lib/wine/wineserver; [ -x \"$W\" ] || W=$(command -v wineserver); ";
        RunHost("kill -TERM -- -" + s + " 2>/dev/null; " + wineserver + "WINEPREFIX=" + ShellQuote(prefix) +
                    " \"$W\" -k 2>/dev/null; for i in $(seq 100); do [ -z \"$(" + ours +
                    ")\" ] && exit 0; sleep 0.1; done; kill -KILL $(" + ours + ") 2>/dev/null; sleep 1",
                30000);
        std::string left = RunHost("for p in $(" + ours + "); do ps -o pid=,args= -p $p; done", 10000).output;
        session = 0;
        return left;
    }

private:
    std::string build, prefix, log;
    int session = 0;
};

} // namespace

TEST(RunCommand, StartsMorvaleFromAFreshCheckoutUntilTheUserClosesIt)
{
    // A folder with a space and a dot, as a user's may have, that holds no build yet.
    std::string home = NewTempDir("new user.home");
    std::string build = home + "/fresh build.d";
    ASSERT_EQ(RunHost("test -e " + ShellQuote(build)).exitCode, 1);
    ASSERT_TRUE(MainDialogs().empty()) << "a main dialog is on the test screen before the start";
    const RECT screen = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    std::vector<COLORREF> before = ScreenArea(screen);

    RunCommand run(build);
    DWORD started = GetTickCount();
    ASSERT_TRUE(run.Start(home));
    XWindow dialog;
    bool scriptEnded = false;
    bool shown = WaitUntil(
        [&] {
            for (const XWindow& w : MainDialogs()) {
                if (run.Owns(w.pid)) {
                    dialog = w;
                    return true;
                }
            }
            scriptEnded = !run.ScriptRunning();
            return scriptEnded;
        },
        kStartMs, 1000) && !scriptEnded;
    printf("[ figures  ] the main dialog showed %.0f s after the start\n", (GetTickCount() - started) / 1000.0);
    ASSERT_TRUE(shown) << (scriptEnded ? "scripts/run.sh ended" : "no main dialog in time")
                       << "; the end of its output:\n"
                       << run.LogTail();

    // The dialog is drawn where the X server has it: most of its middle differs from what the empty
    // screen showed there.
    const RECT& r = dialog.rect;
    const RECT middle = Rect(r.left + (r.right - r.left) / 4, r.top + (r.bottom - r.top) / 4,
                             r.right - (r.right - r.left) / 4, r.bottom - (r.bottom - r.top) / 4);
    ASSERT_GT(middle.right - middle.left, 20);
    ASSERT_GT(middle.bottom - middle.top, 20);
    int changed = 0, total = 0;
    bool drawn = WaitUntil(
        [&] {
            const std::vector<COLORREF> now = ScreenArea(middle);
            changed = total = 0;
            for (int y = middle.top; y < middle.bottom; ++y) {
                for (int x = middle.left; x < middle.right; ++x, ++total) {
                    if (x < 0 || y < 0 || x >= screen.right || y >= screen.bottom)
                        continue;
                    const COLORREF was = before[(size_t)y * screen.right + x];
                    if (!Near(now[total], was, 8))
                        ++changed;
                }
            }
            return changed * 2 > total;
        },
        10000, 200);
    EXPECT_TRUE(drawn) << changed << " of " << total << " pixels of the dialog's middle differ from the empty screen";

    // And the program goes on running: it ends only when the user closes it.
    Sleep(2000);
    EXPECT_TRUE(RunCommand::Alive(dialog.pid)) << "Morvale ended by itself";
    EXPECT_TRUE(run.ScriptRunning()) << "scripts/run.sh ended while Morvale runs";
    bool stillShown = false;
    for (const XWindow& w : MainDialogs())
        stillShown = stillShown || w.pid == dialog.pid;
    EXPECT_TRUE(stillShown) << "the main dialog went away";

    EXPECT_EQ(run.End(), "") << "processes of the run command outlived its end";
    // The new build folder and its Wine prefix take most of a gigabyte.
    if (!HasFailure())
        RunHost("rm -rf " + ShellQuote(home), 60000);
}
