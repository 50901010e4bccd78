#include "media/media_file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include "media/media_info.h"
#include "tests/media/memory_writer.h"
#include "tests/support/host.h"
#include "tests/support/log_capture.h"

namespace {

// Under Wine this is Linux's /dev/full: it opens, and every write to it fails.
const char* kFullDevice = "Z:\\dev\\full";

MediaInfo Info(uint8_t flags)
{
    return TestInfo(flags, 320, 240);
}

std::string Nal(uint8_t header, size_t len)
{
    std::string nal(len, '\x33');
    nal[0] = char(header);
    return nal;
}

template <class W>
int Video(W& writer, const std::string& nal, unsigned timeMs)
{
    return writer.WriteVideo(reinterpret_cast<const uint8_t*>(nal.data()), unsigned(nal.size()), 0, timeMs, NULL);
}

template <class W>
int Audio(W& writer, size_t len)
{
    std::string frame(len, '\x21');
    return writer.WriteAudio(reinterpret_cast<const uint8_t*>(frame.data()), unsigned(len), 0);
}

// Memory the process may not read: a write from it fails inside the C runtime's fwrite.
struct UnreadablePage {
    UnreadablePage() : data(static_cast<uint8_t*>(VirtualAlloc(NULL, 65536, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS))) {}
    ~UnreadablePage() { VirtualFree(data, 0, MEM_RELEASE); }
    uint8_t* data;
};

} // namespace

TEST(MediaFileWriter, WithoutAFileEveryWriteFailsSilently)
{
    LogCapture log;
    MediaFileWriter<Flv_Package> flv;
    MediaFileWriter<Mpeg_TS> ts;
    EXPECT_EQ(flv.WriteBytes("x", 1, NULL, 0), -1);
    EXPECT_EQ(ts.WriteBytes("x", 1, "y", 1), -1);
    MediaInfo info = Info(3);
    EXPECT_EQ(ts.Open(&info), 0);
    EXPECT_EQ(Video(ts, Nal(0x65, 10), 10), -1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(MediaFileWriter, MissingFolderIsReportedAndLaterWritesFail)
{
    std::string path = WindowsPath(NewTempDir("missing") + "/no/such/folder/out.flv");
    LogCapture log;
    {
        MediaFileWriter<Flv_Package> flv;
        EXPECT_EQ(flv.OpenFile(path.c_str()), 0);
        EXPECT_EQ(log.Count("Can't open " + path), 1);
        MediaInfo info = Info(3);
        EXPECT_EQ(flv.Open(&info), 0);
        EXPECT_EQ(Video(flv, Nal(0x65, 1000), 10), -1) << "the first flush fails";
        EXPECT_EQ(Audio(flv, 10), 0) << "still buffered";
    }
    {
        MediaFileWriter<Mpeg_TS> ts;
        EXPECT_EQ(ts.OpenFile(path.c_str()), 0);
        MediaInfo info = Info(3);
        EXPECT_EQ(ts.Open(&info), 0);
        EXPECT_EQ(Video(ts, Nal(0x65, 10), 10), -1);
        EXPECT_EQ(Audio(ts, 10), -1);
    }
    EXPECT_EQ(log.Count("Can't open " + path), 2);
    EXPECT_EQ(log.Count("write file error"), 0) << "failures without a file are not logged";
}

TEST(MediaFileWriter, EveryWriteToAFullDeviceFailsOnceWithOneLogLine)
{
    LogCapture log;
    {
        MediaFileWriter<Flv_Package> flv;
        ASSERT_EQ(flv.OpenFile(kFullDevice), 1);
        MediaInfo info = Info(3);
        EXPECT_EQ(flv.Open(&info), 0);
        EXPECT_EQ(Video(flv, Nal(0x65, 100), 10), 0) << "buffered";
        EXPECT_EQ(Video(flv, Nal(0x41, 1000), 76), -1);
        EXPECT_EQ(log.Count("write file error"), 1);
        EXPECT_EQ(Video(flv, Nal(0x41, 1000), 142), -1);
        EXPECT_EQ(log.Count("write file error"), 2);
        for (int i = 0; i < 30; ++i)
            Audio(flv, 200);
        EXPECT_GT(log.Count("write file error"), 2);
        int before = log.Count("write file error");
        // The writer still finishes: the last flush fails once more, and it is closed.
        EXPECT_EQ(flv.Finish(NULL), -1);
        EXPECT_EQ(log.Count("write file error"), before + 1);
    }
    EXPECT_EQ(log.Count("write file error2"), 0);

    LogCapture tsLog;
    {
        MediaFileWriter<Mpeg_TS> ts;
        ASSERT_EQ(ts.OpenFile(kFullDevice), 1);
        MediaInfo info = Info(3);
        ts.Open(&info);
        struct Step {
            bool video;
            size_t len;
        } steps[] = {{true, 10}, {true, 5000}, {false, 300}, {false, 10}, {true, 10}};
        int failures = 0;
        for (const Step& s : steps) {
            EXPECT_EQ(s.video ? Video(ts, Nal(0x65, s.len), 10) : Audio(ts, s.len), -1);
            EXPECT_EQ(tsLog.Count("write file error"), ++failures) << "one line per failed call";
        }
    }
    EXPECT_EQ(tsLog.Lines().size(), 5u) << "closing adds nothing";
}

TEST(MediaFileWriter, FailedBodyLogsTheSecondMessageOnly)
{
    std::string dir = NewTempDir("body");
    UnreadablePage page;
    LogCapture log;
    MediaFileWriter<Mpeg_TS> ts;
    ASSERT_EQ(ts.OpenFile(WindowsPath(dir + "/direct.bin").c_str()), 1);
    EXPECT_EQ(ts.WriteBytes("head", 4, page.data, 100), -1);
    EXPECT_EQ(log.Count("write file error2"), 1);
    EXPECT_EQ(log.Count("write file error"), 0);
    EXPECT_EQ(ts.WriteBytes("next", 4, "body", 4), 0);

    // The FLV writer hands a large payload over uncopied, as the body of its flush.
    MediaFileWriter<Flv_Package> flv;
    ASSERT_EQ(flv.OpenFile(WindowsPath(dir + "/body.flv").c_str()), 1);
    MediaInfo info = Info(2);
    flv.Open(&info);
    EXPECT_EQ(Video(flv, Nal(0x65, 10), 10), 0);
    // A length-prefixed frame whose first bytes (length and NAL header) are readable and whose
    // payload runs into memory that is not.
    uint8_t* readable = static_cast<uint8_t*>(VirtualAlloc(NULL, 2 * 65536, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(readable, nullptr);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(readable + 4096, 65536, PAGE_NOACCESS, &old));
    uint8_t* frame = readable + 4096 - 8;
    memcpy(frame, "\x00\x00\x07\xCC\x41\x9A\x22\x11", 8);
    EXPECT_EQ(flv.WriteVideo(frame, 2000, 1, 76, NULL), -1);
    EXPECT_EQ(log.Count("write file error2"), 2);
    EXPECT_EQ(log.Count("write file error"), 0);
    VirtualFree(readable, 0, MEM_RELEASE);
}

TEST(MediaFileWriter, SecondFileFinishesTheFirst)
{
    std::string dir = NewTempDir("second");
    MediaFileWriter<Flv_Package> flv;
    ASSERT_EQ(flv.OpenFile(WindowsPath(dir + "/first.flv").c_str()), 1);
    MediaInfo info = Info(2);
    flv.Open(&info);
    Video(flv, Nal(0x65, 10), 1000);
    Video(flv, Nal(0x41, 10), 62999);
    ASSERT_EQ(flv.OpenFile(WindowsPath(dir + "/second.flv").c_str()), 1);
    std::string first = ReadHostFile(dir + "/first.flv");
    ASSERT_GT(first.size(), 61u);
    EXPECT_EQ(Hex(first.substr(52, 9)), "00 40 4E 80 00 00 00 00 00") << "61.998 s count as 61";
    EXPECT_EQ(ReadHostFile(dir + "/second.flv").size(), 0u);
}

TEST(MediaFileWriter, DurationIsTheLastVideoTimeInWholeSeconds)
{
    struct Case {
        unsigned lastMs;
        const char* bytes;
    } cases[] = {
        {400, "00 00 00 00 00 00 00 00 00"},
        {2999, "00 40 00 00 00 00 00 00 00"},
        {3000, "00 40 08 00 00 00 00 00 00"},
        {61999, "00 40 4E 80 00 00 00 00 00"},
    };
    std::string dir = NewTempDir("duration");
    for (const Case& c : cases) {
        std::string path = dir + "/d" + std::to_string(c.lastMs) + ".flv";
        {
            MediaFileWriter<Flv_Package> flv;
            ASSERT_EQ(flv.OpenFile(WindowsPath(path).c_str()), 1);
            MediaInfo info = Info(3);
            flv.Open(&info);
            Video(flv, Nal(0x65, 10), 1);
            Audio(flv, 10);
            Video(flv, Nal(0x41, 10), 1 + c.lastMs);
        }
        std::string file = ReadHostFile(path);
        ASSERT_GT(file.size(), 61u);
        EXPECT_EQ(Hex(file.substr(52, 9)), c.bytes) << c.lastMs;
        EXPECT_EQ(Hex(file.substr(file.size() - 4)), "00 00 00 1E") << "the buffer reached the file";
    }
}

TEST(MediaFileWriter, OpensUtf8PathsUnderTheirOwnName)
{
    std::string dir = NewTempDir("utf8");
    std::string name = "\xE5\xBD\x95\xE5\x83\x8F caf\xC3\xA9.ts"; // 录像 café.ts
    {
        MediaFileWriter<Mpeg_TS> ts;
        ASSERT_EQ(ts.OpenFile(WindowsPath(dir + "/" + name).c_str()), 1);
        MediaInfo info = Info(2);
        ts.Open(&info);
        EXPECT_EQ(Video(ts, Nal(0x65, 10), 10), 0);
    }
    HostResult r = RunHost("stat -c %s " + ShellQuote(dir + "/" + name));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "564\n");
}

namespace {

// The bytes an FLV writer produces from Open with video only, before any picture.
size_t OpenedFlvSize()
{
    MemoryWriter<Flv_Package> flv;
    MediaInfo info = Info(2);
    flv.Open(&info);
    flv.Finish(NULL);
    return flv.bytes.size();
}

const size_t kVideoTagOverhead = 24; // tag header, AVC header, NAL length, PreviousTagSize
const size_t kPage = 4096;

} // namespace

// Pictures large enough to go to the disk uncopied, the last one ending at a page of a small disk;
// then the disk fills and the writer is closed. Every picture whose tag reached the disk stays in
// the file, which ends on that whole tag.
TEST(MediaFileWriter, PicturesOnTheDiskStayWhenItFillsBeforeTheClose)
{
    struct Case {
        const char* name;
        size_t endsOnPage; // what of the fifth picture's tag ends on a page: its body, or all of it
        size_t heldBack;   // a small picture after it, still in the buffer when the disk fills (0: none)
        int closed;        // what Close() says
    } cases[] = {
        {"body on the page, nothing held back", 4, 0, 0},
        {"whole tag on the page, a small picture held back", 0, 100, -1},
    };
    const std::vector<size_t> pictures = {6000, 9000, 7000, 11000};
    const size_t target = 11 * kPage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> sizes = pictures;
        size_t end = OpenedFlvSize();
        for (size_t n : sizes)
            end += kVideoTagOverhead + n;
        sizes.push_back(target + c.endsOnPage - end - kVideoTagOverhead);
        end = target + c.endsOnPage;
        ASSERT_GT(sizes.back(), 6000u);
        ASSERT_LT(sizes.back(), 12000u);

        // The same pictures on a disk with room, for the bytes the file must keep.
        auto write = [&](MediaFileWriter<Flv_Package>& flv) {
            MediaInfo info = Info(2);
            flv.Open(&info);
            unsigned time = 0;
            for (size_t n : sizes) {
                EXPECT_EQ(Video(flv, Nal(time ? 0x41 : 0x65, n), time), 0);
                time += 66;
            }
            if (c.heldBack) {
                EXPECT_EQ(Video(flv, Nal(0x41, c.heldBack), time), 0);
            }
        };
        std::string roomy = NewTempDir("roomy") + "/whole.flv";
        {
            MediaFileWriter<Flv_Package> flv;
            ASSERT_EQ(flv.OpenFile(WindowsPath(roomy).c_str()), 1);
            write(flv);
            EXPECT_EQ(flv.Close(), 0);
        }
        const std::string whole = ReadHostFile(roomy);
        ASSERT_EQ(whole.size(), end + (c.heldBack ? kVideoTagOverhead + c.heldBack : 0));

        SmallDisk disk("page-end", 1024);
        ASSERT_TRUE(disk.Mounted());
        const std::string path = disk.Dir() + "/clip.flv";
        MediaFileWriter<Flv_Package> flv;
        ASSERT_EQ(flv.OpenFile(WindowsPath(path).c_str()), 1);
        write(flv);
        EXPECT_EQ(ReadHostFile(path).size(), end) << "the fifth picture's tag is not whole on the disk";
        ASSERT_TRUE(disk.Fill());
        EXPECT_EQ(flv.Close(), c.closed);
        const std::string file = ReadHostFile(path);
        EXPECT_EQ(file.size(), end) << "the file does not end with the fifth picture";
        // The duration is that of the fifth picture either way: all of them lie in one second.
        EXPECT_TRUE(file == whole.substr(0, end)) << "what was on the disk changed";
    }
}

// The close's own last steps: the duration patched in place and the file closed. A file that
// cannot go back to its metadata gets no patch anywhere, and the close says -1.
TEST(MediaFileWriter, FinishReportsADurationThatCannotBeWritten)
{
    const std::string dir = NewTempDir("finish");
    struct Case {
        const char* name;
        const char* mode; // how the file is opened; a pipe cannot seek at all
        int finished;
    } cases[] = {
        {"a file open for writing", "wb", 0},
        {"a file open only for reading", "rb", -1},
        {"a pipe", nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryWriter<Flv_Package> flv;
        MediaInfo info = Info(2);
        flv.Open(&info);
        Video(flv, Nal(0x65, 10), 1000);
        Video(flv, Nal(0x41, 10), 4000);
        flv.Finish(NULL);
        const std::string bytes = flv.bytes;

        LogCapture log;
        std::string written;
        if (c.mode) {
            const std::string path = dir + "/" + std::to_string(&c - cases) + ".flv";
            ASSERT_TRUE(WriteHostFile(path, bytes));
            FILE* file = _wfopen(WindowsPathW(path).c_str(), c.mode[0] == 'w' ? L"r+b" : L"rb");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(_fseeki64(file, 0, SEEK_END), 0);
            EXPECT_EQ(flv.Finish(file), c.finished);
            EXPECT_EQ(_ftelli64(file), (__int64)bytes.size()) << "not back at the end";
            fclose(file);
            written = ReadHostFile(path);
        } else {
            int ends[2];
            ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
            FILE* file = _fdopen(ends[1], "wb");
            ASSERT_NE(file, nullptr);
            setvbuf(file, NULL, _IONBF, 0);
            EXPECT_EQ(flv.Finish(file), c.finished);
            fclose(file);
            char buffer[64];
            int n;
            while ((n = _read(ends[0], buffer, sizeof buffer)) > 0)
                written.append(buffer, n);
            _close(ends[0]);
        }
        if (c.finished == 0) {
            EXPECT_EQ(Hex(written.substr(52, 9)), "00 40 08 00 00 00 00 00 00") << "3 s";
            EXPECT_EQ(written.size(), bytes.size());
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_EQ(written, c.mode ? bytes : "") << "the patch went somewhere";
            EXPECT_EQ(log.Count("Can't seek to the duration") + log.Count("Can't write the duration"), 1);
        }
    }
}

namespace {

// A named pipe that this process reads: a file writer can open it by name and write to it, but
// it cannot seek, as a share or a device that fails at the end may not.
class ReadPipe {
public:
    explicit ReadPipe(const wchar_t* name) : path(std::wstring(L"\\\\.\\pipe\\") + name)
    {
        pipe = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                                NULL);
        if (pipe != INVALID_HANDLE_VALUE)
            reader = CreateThread(NULL, 0, Read, this, 0, NULL);
    }
    ~ReadPipe()
    {
        if (reader) {
            WaitForSingleObject(reader, 10000);
            CloseHandle(reader);
        }
        if (pipe != INVALID_HANDLE_VALUE)
            CloseHandle(pipe);
    }
    bool Made() const { return reader != NULL; }
    std::string Path() const
    {
        char narrow[MAX_PATH];
        WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, narrow, MAX_PATH, NULL, NULL);
        return narrow;
    }
    // Everything written until the writer closed its end.
    std::string Bytes()
    {
        WaitForSingleObject(reader, 10000);
        return bytes;
    }

private:
    static DWORD WINAPI Read(void* self)
    {
        ReadPipe* p = static_cast<ReadPipe*>(self);
        ConnectNamedPipe(p->pipe, NULL);
        char buffer[4096];
        DWORD n;
        while (ReadFile(p->pipe, buffer, sizeof buffer, &n, NULL) && n > 0)
            p->bytes.append(buffer, n);
        return 0;
    }

    std::wstring path;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE reader = NULL;
    std::string bytes;
};

} // namespace

// Every write reaches the output, but the duration cannot be put in its place: the close says so,
// as it does for any failed write, and the patch lands nowhere else.
TEST(MediaFileWriter, CloseFailsWhenTheDurationCannotBeWritten)
{
    ReadPipe pipe(L"morvale-close-test");
    ASSERT_TRUE(pipe.Made());
    LogCapture log;
    MediaFileWriter<Flv_Package> flv;
    ASSERT_EQ(flv.OpenFile(pipe.Path().c_str()), 1);
    MediaInfo info = Info(2);
    flv.Open(&info);
    EXPECT_EQ(Video(flv, Nal(0x65, 1000), 1000), 0);
    EXPECT_EQ(Video(flv, Nal(0x41, 10), 4000), 0);
    EXPECT_EQ(flv.Close(), -1);
    EXPECT_EQ(log.Count("Can't seek to the duration"), 1);

    // What the writer produced, with its duration left at 0.
    MemoryWriter<Flv_Package> memory;
    memory.Open(&info);
    Video(memory, Nal(0x65, 1000), 1000);
    Video(memory, Nal(0x41, 10), 4000);
    memory.Finish(NULL);
    EXPECT_TRUE(pipe.Bytes() == memory.bytes) << pipe.Bytes().size() << " bytes, not " << memory.bytes.size();
}
