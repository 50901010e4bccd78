/*
 * Tests that drive Flv_Package through a MemoryWriter, which keeps every byte written along with
 * each write call's head, body and tail lengths, and can be set to fail. Each test calls Open
 * first, then WriteVideo or WriteAudio, then Finish. The helpers below build the expected bytes:
 * script-data entries, big-endian sizes, NAL units in Annex B form. TagTimes parses a flushed file
 * back into tag times. The cases cover the header and metadata, the sequence headers, gating video
 * on the first key frame, the audio clock, when the internal buffer is flushed, and how failed
 * writes are reported.
 */
#include "media/flv_package.h"

#include <gtest/gtest.h>

#include "media/media_info.h"
#include "tests/media/memory_writer.h"

namespace {

// The writer under test, writing into memory; `calls` grows by one for each write that reaches the
// output, including writes made while `failing` is set.
typedef MemoryWriter<Flv_Package> FlvMemory;

// Eight zero bytes: the value of the duration, filesize and data-rate entries as they stand at
// Open.
const char* kZero = "00 00 00 00 00 00 00 00";

// Bit 1 of flags asks for sound and bit 2 for pictures, as the metadata cases show; record becomes
// the payload of the video sequence header.
MediaInfo Info(uint8_t flags, const std::string& record = "")
{
    return TestInfo(flags, 1280, 720, record);
}

// One script-data entry: a 16-bit name length whose high byte is always zero, so names must stay
// under 256 bytes, then the name, a zero type marker and the 8 value bytes given in hex.
std::string Entry(const std::string& name, const char* value)
{
    return std::string(1, '\0') + char(name.size()) + name + '\0' + Unhex(value);
}

// Big-endian 32-bit value; substr(1) of it gives the 24-bit size field of a tag header.
std::string Be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Everything the writer has produced, its buffer flushed.
std::string Flushed(FlvMemory& flv)
{
    // Finish is called again and again on the same writer throughout the tests, and writing
    // continues after it, so the tests depend on Finish flushing without closing the stream.
    flv.Finish(NULL);
    return flv.bytes;
}

// A NAL unit of len bytes in all, header byte included, padded with 0x5A.
std::string Nal(uint8_t header, size_t len)
{
    std::string nal(len, '\x5A');
    nal[0] = char(header);
    return nal;
}

// Wraps the NAL in a four-byte start code, so the writer has to find the unit itself; no kind is
// asked back.
int Video(FlvMemory& flv, const std::string& nal, unsigned timeMs)
{
    std::string annexB = Unhex("00 00 00 01") + nal;
    return flv.WriteVideo(reinterpret_cast<const uint8_t*>(annexB.data()), unsigned(annexB.size()), 0, timeMs,
                          NULL);
}

// An audio frame of len bytes; a time of zero leaves the writer's own clock to stamp the tag.
int Audio(FlvMemory& flv, size_t len, unsigned timeMs = 0)
{
    std::string frame(len, '\x21');
    return flv.WriteAudio(reinterpret_cast<const uint8_t*>(frame.data()), unsigned(len), timeMs);
}

// Times of the tags of one type in a flushed file, in order, sequence headers left out.
std::vector<uint32_t> TagTimes(const std::string& file, uint8_t type)
{
    std::vector<uint32_t> times;
    // Skips the 9-byte file header and the 4-byte PreviousTagSize that follows it.
    size_t pos = 13;
    while (pos + 11 <= file.size()) {
        const unsigned char* t = reinterpret_cast<const unsigned char*>(file.data() + pos);
        uint32_t size = uint32_t(t[1]) << 16 | t[2] << 8 | t[3];
        // The fourth timestamp byte, t[7], holds the top 8 bits of the time.
        uint32_t time = uint32_t(t[7]) << 24 | t[4] << 16 | t[5] << 8 | t[6];
        // t[12] is the second body byte, zero on both the AVC and the AAC sequence headers, so
        // those are skipped.
        if (t[0] == type && t[12] != 0)
            times.push_back(time);
        // Each tag is 11 header bytes, then its body, then a 4-byte PreviousTagSize.
        pos += 11 + size + 4;
    }
    return times;
}

} // namespace

TEST(FlvPackage, OpenBuffersHeaderAndMetadataForEachStreamSet)
{
    std::string videoEntries = Entry("width", "40 94 00 00 00 00 00 00") + Entry("height", "40 86 80 00 00 00 00 00") +
                               Entry("videodatarate", kZero) + Entry("framerate", "40 2E 00 00 00 00 00 00") +
                               Entry("videocodecid", "40 1C 00 00 00 00 00 00");
    std::string audioEntries = Entry("audiodatarate", kZero) + Entry("audiosamplerate", "40 E5 88 80 00 00 00 00") +
                               Entry("audiosamplesize", "40 30 00 00 00 00 00 00") +
                               Entry("stereo", "3F F0 00 00 00 00 00 00") +
                               Entry("audiocodecid", "40 24 00 00 00 00 00 00");
    struct Case {
        uint8_t flags;
        const char* typeFlags;
        uint32_t dataSize;
        uint8_t entries;
    } cases[] = {{3, "05", 275, 12}, {2, "01", 159, 7}, {1, "04", 175, 7}, {0, "00", 59, 2}};
    for (const Case& c : cases) {
        FlvMemory flv;
        MediaInfo info = Info(c.flags);
        EXPECT_EQ(flv.Open(&info), 0);
        EXPECT_TRUE(flv.calls.empty()) << "nothing reaches the file at Open";

        std::string data = Unhex("02 00 0A") + "onMetaData" + Unhex("08") + Be32(c.entries) +
                           Entry("duration", kZero) + (c.flags & 2 ? videoEntries : "") +
                           (c.flags & 1 ? audioEntries : "") + Entry("filesize", kZero) + Unhex("00 00 09");
        ASSERT_EQ(data.size(), c.dataSize);
        // The file header, then a script tag with a 24-bit size, seven zero bytes of time and
        // stream id, the data, and PreviousTagSize = data + 11.
        std::string expected = Unhex("46 4C 56 01") + Unhex(c.typeFlags) + Unhex("00 00 00 09 00 00 00 00") +
                               Unhex("12") + Be32(c.dataSize).substr(1) + Unhex("00 00 00 00 00 00 00") + data +
                               Be32(c.dataSize + 11);
        std::string file = Flushed(flv);
        EXPECT_EQ(Hex(file.substr(0, expected.size())), Hex(expected)) << int(c.flags);
        // The duration's marker byte sits at offset 52, where the close patches it.
        EXPECT_EQ(file.substr(52 - 10, 10), Unhex("00 08") + "duration");
    }
}

TEST(FlvPackage, MetadataDescribesTheSound)
{
    struct Case {
        uint8_t channels;
        uint32_t rate;
        const char* stereo;
        const char* rateValue;
        const char* config;
    } cases[] = {
        {1, 48000, "00 00 00 00 00 00 00 00", "40 E7 70 00 00 00 00 00", "11 88"},
        {2, 8000, "3F F0 00 00 00 00 00 00", "40 BF 40 00 00 00 00 00", "15 90"},
    };
    for (const Case& c : cases) {
        FlvMemory flv;
        MediaInfo info = Info(1);
        info.channels = c.channels;
        info.sampleRate = c.rate;
        flv.Open(&info);
        std::string file = Flushed(flv);
        EXPECT_NE(file.find(Entry("stereo", c.stereo)), std::string::npos) << int(c.channels);
        EXPECT_NE(file.find(Entry("audiosamplerate", c.rateValue)), std::string::npos) << c.rate;
        // With sound only, the audio sequence header is the last tag, so its two config bytes sit
        // just before the closing 4-byte PreviousTagSize.
        EXPECT_EQ(Hex(file.substr(file.size() - 6, 2)), c.config) << "AudioSpecificConfig in the sequence header";
    }
}

TEST(FlvPackage, SequenceHeadersFollowTheMetadata)
{
    const std::string record = Unhex("01 42 C0 1E FF E1 00 04 67 42 C0 1E 01 00 02 68 CE");
    struct Case {
        uint8_t flags;
        std::string record;
        std::string tags;
    } cases[] = {
        {3, record,
         "09 00 00 16 00 00 00 00 00 00 00 17 00 00 00 00 " + Hex(record) +
             " 00 00 00 21 08 00 00 04 00 00 00 00 00 00 00 AF 00 12 10 00 00 00 0F"},
        {2, record, "09 00 00 16 00 00 00 00 00 00 00 17 00 00 00 00 " + Hex(record) + " 00 00 00 21"},
        {2, "", "09 00 00 05 00 00 00 00 00 00 00 17 00 00 00 00 00 00 00 10"},
        {1, record, "08 00 00 04 00 00 00 00 00 00 00 AF 00 12 10 00 00 00 0F"},
    };
    for (const Case& c : cases) {
        FlvMemory flv;
        MediaInfo info = Info(c.flags, c.record);
        flv.Open(&info);
        std::string file = Flushed(flv);
        // Skips the file header, the script tag and its PreviousTagSize, using the data sizes
        // checked in the first test.
        uint32_t scriptSize = 13 + 11 + (c.flags == 3 ? 275 : c.flags == 2 ? 159 : 175) + 4;
        EXPECT_EQ(Hex(file.substr(scriptSize)), c.tags) << int(c.flags);
    }
}

TEST(FlvPackage, VideoTagsStartAtTheFirstKeyFrame)
{
    FlvMemory flv;
    MediaInfo info = Info(3);
    flv.Open(&info);
    size_t start = Flushed(flv).size();

    // With pictures in the stream, everything before the first key frame is dropped, the audio
    // frame included.
    EXPECT_EQ(Video(flv, Nal(0x41, 9), 900), 0);
    EXPECT_EQ(Audio(flv, 5), 0);
    EXPECT_EQ(Flushed(flv).size(), start) << "frames before the key frame are dropped";

    EXPECT_EQ(Video(flv, Nal(0x65, 9), 1000), 0);
    EXPECT_EQ(Video(flv, Nal(0x41, 9), 1066), 0);
    std::string tags = Flushed(flv).substr(start);
    // Times count from the first key frame: 1000 becomes 0 and 1066 becomes 0x42. Each body is the
    // frame byte, a packet type of 1, three zero bytes, and the NAL behind a 4-byte length, so the
    // size is 0x12 = 18 and the PreviousTagSize 0x1D = 29.
    EXPECT_EQ(Hex(tags), "09 00 00 12 00 00 00 00 00 00 00 17 01 00 00 00 00 00 00 09 " + Hex(Nal(0x65, 9)) +
                             " 00 00 00 1D "
                             "09 00 00 12 00 00 42 00 00 00 00 27 01 00 00 00 00 00 00 09 " + Hex(Nal(0x41, 9)) +
                             " 00 00 00 1D");
}

TEST(FlvPackage, VideoFramesTakeEveryFormOfTheSameNalUnit)
{
    std::string nal = Nal(0x41, 9);
    struct Case {
        const char* name;
        std::string data;
        int lengthPrefixed;
    } cases[] = {
        {"start code", Unhex("00 00 00 01") + nal, 0},
        {"raw", nal, 0},
        {"length prefixed", Unhex("00 00 00 09") + nal, 1},
    };
    // With no pictures declared there is no key frame to measure from, so the given 100 ms stays
    // as it is (0x64).
    std::string expected = "09 00 00 12 00 00 64 00 00 00 00 27 01 00 00 00 00 00 00 09 " + Hex(nal) + " 00 00 00 1D";
    for (const Case& c : cases) {
        FlvMemory flv;
        MediaInfo info = Info(1); // no video: no key frame to wait for
        flv.Open(&info);
        size_t start = Flushed(flv).size();
        int kind = -1;
        EXPECT_EQ(flv.WriteVideo(reinterpret_cast<const uint8_t*>(c.data.data()), unsigned(c.data.size()),
                                 c.lengthPrefixed, 100, &kind),
                  0);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(Hex(Flushed(flv).substr(start)), expected) << c.name;
    }
}

TEST(FlvPackage, ClassifiesFramesByNalType)
{
    struct Case {
        uint8_t header;
        int kind;
        const char* frameByte;
    } cases[] = {{0x41, 0, "27"}, {0x01, 0, "27"}, {0x65, 1, "17"}, {0x06, 1, "17"}, {0x67, 2, "17"},
                 {0x68, 2, "17"}, {0x69, 0, "27"}};
    for (const Case& c : cases) {
        FlvMemory flv;
        MediaInfo info = Info(1);
        flv.Open(&info);
        size_t start = Flushed(flv).size();
        std::string nal = Nal(c.header, 4);
        int kind = -1;
        flv.WriteVideo(reinterpret_cast<const uint8_t*>(nal.data()), unsigned(nal.size()), 0, 5, &kind);
        EXPECT_EQ(kind, c.kind) << int(c.header);
        EXPECT_EQ(Hex(Flushed(flv).substr(start + 11, 1)), c.frameByte) << int(c.header);
    }
}

TEST(FlvPackage, RefusesBuffersWithoutANalUnit)
{
    struct Case {
        const char* name;
        std::string data;
        int lengthPrefixed;
    } cases[] = {
        {"empty", "", 0},
        {"start code only", Unhex("00 00 00 01"), 0},
        {"length only", Unhex("00 00 00 00"), 1},
        {"short length prefix", Unhex("00 00 01"), 1},
    };
    for (const Case& c : cases) {
        FlvMemory flv;
        MediaInfo info = Info(1);
        flv.Open(&info);
        size_t start = Flushed(flv).size();
        // Each of these holds no NAL bytes after its framing, so the call returns -1 and buffers
        // nothing.
        EXPECT_EQ(flv.WriteVideo(reinterpret_cast<const uint8_t*>(c.data.data()), unsigned(c.data.size()),
                                 c.lengthPrefixed, 5, NULL),
                  -1)
            << c.name;
        EXPECT_EQ(Flushed(flv).size(), start) << c.name;
    }
}

TEST(FlvPackage, AudioTagsFollowTheVideoTimeAndTheirOwnClock)
{
    FlvMemory flv;
    MediaInfo info = Info(3);
    flv.Open(&info);
    Video(flv, Nal(0x65, 20), 500);
    Video(flv, Nal(0x41, 20), 700);
    for (int i = 0; i < 4; ++i)
        Audio(flv, 6);
    // A given time sets the clock without advancing it: the next frame reuses it.
    Audio(flv, 6, 5000);
    Audio(flv, 6);
    Audio(flv, 6);
    // The video frame at 700, 200 ms after the key frame, sets the audio start. The steps that
    // follow (23, 23, 24) show the clock keeps its fraction instead of adding a rounded step.
    std::vector<uint32_t> expected = {200, 223, 246, 270, 5000, 5000, 5023};
    EXPECT_EQ(TagTimes(Flushed(flv), 8), expected);

    FlvMemory audioOnly;
    info = Info(1);
    audioOnly.Open(&info);
    for (int i = 0; i < 3; ++i)
        Audio(audioOnly, 6);
    // With no video, the sound clock starts at zero.
    expected = {0, 23, 46};
    EXPECT_EQ(TagTimes(Flushed(audioOnly), 8), expected);
}

TEST(FlvPackage, AudioTagBytes)
{
    FlvMemory flv;
    MediaInfo info = Info(1);
    flv.Open(&info);
    size_t start = Flushed(flv).size();
    Audio(flv, 3);
    // Body is the AF 01 pair plus the 3 payload bytes (size 5); PreviousTagSize 0x10 = 11 + 5.
    EXPECT_EQ(Hex(Flushed(flv).substr(start)), "08 00 00 05 00 00 00 00 00 00 00 AF 01 21 21 21 00 00 00 10");
}

TEST(FlvPackage, BufferFlushesOnlyWhenTheNextPieceDoesNotFit)
{
    // Video only with a 350-byte record leaves 557 bytes buffered after Open.
    FlvMemory flv;
    std::string record(350, '\x01');
    MediaInfo info = Info(2, record);
    flv.Open(&info);
    ASSERT_TRUE(flv.calls.empty());
    std::string opened = Hex(Flushed(flv));
    ASSERT_EQ(flv.calls.size(), 1u);
    // 13 header bytes + 174 script bytes (11 + 159 + 4) + 370 for the video sequence header (11 +
    // 5 + 350 + 4) = 557.
    EXPECT_EQ(flv.calls[0].headLen, 557u);

    FlvMemory big;
    big.Open(&info);
    EXPECT_EQ(Video(big, Nal(0x65, 701), 0), 0);
    ASSERT_EQ(big.calls.size(), 1u);
    // 557 buffered + 11 tag header + 5 body head + 4 length prefix = 577.
    EXPECT_EQ(big.calls[0].headLen, 577u) << "the buffer goes out as head";
    EXPECT_EQ(big.calls[0].bodyLen, 701u) << "the payload goes out as body, uncopied";
    EXPECT_EQ(big.calls[0].tailLen, 4u) << "the PreviousTagSize goes out with it, as tail";
    // 0x2D1 = 721 = 11 + 5 + 4 + 701.
    EXPECT_EQ(Hex(big.bytes.substr(big.bytes.size() - 4)), "00 00 02 D1");
    Flushed(big);
    EXPECT_EQ(big.calls.size(), 1u) << "nothing stayed buffered";

    // Both streams and a 215-byte record leave 557 bytes too; after the large tag the buffer is
    // empty, a 601-byte NAL is copied into it (fill 625) and the next video tag flushes first.
    FlvMemory mixed;
    std::string record2(215, '\x01');
    // 13 + 290 for the script tag + 235 for the video sequence header + 19 for the audio one = 557
    // again.
    info = Info(3, record2);
    mixed.Open(&info);
    Video(mixed, Nal(0x65, 701), 0);
    ASSERT_EQ(mixed.calls.size(), 1u);
    EXPECT_EQ(Video(mixed, Nal(0x41, 601), 66), 0);
    EXPECT_EQ(mixed.calls.size(), 1u);
    EXPECT_EQ(Video(mixed, Nal(0x41, 10), 133), 0);
    ASSERT_EQ(mixed.calls.size(), 2u);
    // The 601-byte frame was copied whole: 11 + 5 + 4 + 601 + 4 = 625, sent as head alone with no
    // body.
    EXPECT_EQ(mixed.calls[1].headLen, 625u);
    EXPECT_EQ(mixed.calls[1].bodyLen, 0u);
}

// Every tag whose payload goes to the output uncopied reaches it whole, in one write: the payload
// as body and its PreviousTagSize as tail, with nothing of the tag left in the buffer.
TEST(FlvPackage, ALargePayloadLeavesWithThePreviousTagSizeOfItsTag)
{
    enum Kind { kPicture, kSoundFrame, kSequenceHeader };
    struct Case {
        const char* name;
        Kind kind;
        uint32_t payload;
        // The PreviousTagSize is the payload plus 11 header bytes plus the body head: 9 for a
        // picture (frame byte, packet type, composition time, length), 2 for sound, 5 for a
        // sequence header.
        uint32_t previousTagSize;
    } cases[] = {
        {"picture", kPicture, 700, 700 + 20},
        {"sound frame", kSoundFrame, 700, 700 + 13},
        {"AVC sequence header", kSequenceHeader, 700, 700 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlvMemory flv;
        // The sequence header goes out at Open, with the record as its payload.
        std::string record(c.kind == kSequenceHeader ? c.payload : 0, '\x01');
        MediaInfo info = Info(c.kind == kSoundFrame ? 1 : 2, record);
        flv.Open(&info);
        if (c.kind == kPicture) {
            EXPECT_EQ(Video(flv, Nal(0x65, c.payload), 0), 0);
        } else if (c.kind == kSoundFrame) {
            EXPECT_EQ(Audio(flv, c.payload), 0);
        }
        ASSERT_FALSE(flv.calls.empty());
        EXPECT_EQ(flv.calls.back().bodyLen, c.payload);
        EXPECT_EQ(flv.calls.back().tailLen, 4u);
        EXPECT_EQ(flv.bytes.substr(flv.bytes.size() - 4), Be32(c.previousTagSize));
        const size_t calls = flv.calls.size();
        flv.Finish(NULL);
        EXPECT_EQ(flv.calls.size(), calls) << "something of the tag stayed buffered";
    }
}

TEST(FlvPackage, FlushThresholdsOfEachTagKind)
{
    // Below the threshold the tag's header joins the buffer (640 bytes go out when its payload
    // does not fit); above it the buffer goes out alone first.
    struct Case {
        const char* next;
        uint32_t fillBefore;
        uint32_t flushed;
    } cases[] = {
        {"video", 620, 640}, {"video", 621, 621}, {"audio", 627, 640}, {"audio", 628, 628},
    };
    for (const Case& c : cases) {
        FlvMemory flv;
        MediaInfo info = Info(1);
        flv.Open(&info);
        Flushed(flv);
        // An audio tag with a payload of n bytes buffers n + 17 bytes.
        uint32_t fill = 0;
        // For 620 this adds two 217-byte tags (434) and then one of 169 + 17, landing exactly on
        // 620.
        while (c.fillBefore - fill > 300) {
            Audio(flv, 200);
            fill += 217;
        }
        Audio(flv, c.fillBefore - fill - 17);
        // The only call so far is the one from Flushed, so the filled bytes are all still
        // buffered.
        ASSERT_EQ(flv.calls.size(), 1u);
        if (std::string(c.next) == "video")
            Video(flv, Nal(0x65, 1), 0);
        else
            Audio(flv, 1);
        ASSERT_EQ(flv.calls.size(), 2u) << c.next << " " << c.fillBefore;
        EXPECT_EQ(flv.calls[1].headLen, c.flushed) << c.next << " " << c.fillBefore;
    }
}

TEST(FlvPackage, FailedFlushKeepsTheBufferedBytes)
{
    FlvMemory flv;
    MediaInfo info = Info(1);
    flv.Open(&info);
    Flushed(flv);
    // Eight tags of 79 bytes: 632 buffered, more than an audio tag may find.
    for (int i = 0; i < 8; ++i)
        Audio(flv, 62);
    ASSERT_EQ(flv.calls.size(), 1u);
    flv.failing = true;
    // 632 + 13 exceeds 640, so the flush must come first; it fails and the frame is refused.
    EXPECT_EQ(Audio(flv, 62), -1) << "the flush before it fails";
    EXPECT_EQ(Audio(flv, 62), -1);
    flv.failing = false;
    EXPECT_EQ(Audio(flv, 62), 0);
    EXPECT_EQ(flv.Finish(NULL), 0);
    // The buffered tags were kept; the failed frames left no tag and did not move the clock.
    std::vector<uint32_t> expected = {0, 23, 46, 70, 93, 116, 139, 163, 186};
    EXPECT_EQ(TagTimes(flv.bytes, 8), expected);
}

TEST(FlvPackage, FailedPayloadWriteReturnsMinusOne)
{
    FlvMemory flv;
    MediaInfo info = Info(2);
    flv.Open(&info);
    flv.failing = true;
    EXPECT_EQ(Video(flv, Nal(0x65, 700), 100), -1);
    // The buffered bytes and the payload leave in one call, and its failure is what the write
    // reports.
    EXPECT_EQ(flv.calls.size(), 1u);
    EXPECT_EQ(flv.calls[0].bodyLen, 700u);
}

TEST(FlvPackage, FinishReportsAFailedFlush)
{
    FlvMemory flv;
    MediaInfo info = Info(2);
    flv.Open(&info);
    flv.failing = true;
    EXPECT_EQ(flv.Finish(NULL), -1);
    flv.failing = false;
    EXPECT_EQ(flv.Finish(NULL), 0);
    // A failed Finish drops the buffer, unlike a failed flush inside a write, which keeps it; the
    // second Finish has nothing to write.
    EXPECT_EQ(flv.calls.size(), 1u) << "the buffer counts as emptied after the failed finish";
}
