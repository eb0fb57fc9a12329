/*
 * Checks the way from narration text to a finished video: text is cut into timed cues, spoken by
 * an outside program into cached WAV clips, mixed into one track and muxed by ffmpeg, with
 * subtitles, a script and a JSON report beside it. The tests up to the loudnorm ones need no
 * outside program; later ones run espeak-ng, ffmpeg and ffprobe, or small shell scripts that fail
 * in chosen ways. Cues and clips are placed by frame number, so many expected values are seconds
 * times the frame rate, rounded. Tests that read settings hold an EnvGuard, so the machine's own
 * variables do not decide the result.
 */
#include "kestro/narrate.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "scratch_files.h"

#include <fstream>
#include <sstream>

namespace kestro {
namespace {

using kz::json::Value;

// Every test that writes files asks this root for a folder under its own name. Two tests with the
// same name would find each other's clips and logs, which matters most where a cache hit or a
// missing file is the thing being checked.
const test::ScratchRoot scratch_root("kestro-narrate-test");

std::filesystem::path scratch(const std::string& name) { return scratch_root.folder(name); }

using test::slurp;

// Gives one unbroken run of n equal characters, so a text built from it has blanks and marks only
// where the test puts them.
std::string words(std::size_t n, char c) { return std::string(n, c); }

TEST(SplitCues, LengthsSentencesClausesAndTime) {
    const std::string s30 = "Aaaa bbbb cccc dddd eeee fff.";  // 29 + mark = 29 chars
    const std::string s84(84, 'x');
    std::string wrapped;
    for (int i = 0; i < 17; ++i) wrapped += (i ? " " : "") + words(4, 'w');  // 84 chars
    wrapped += "z";                                                          // 85, no marks
    // 84 characters is the longest text that stays one cue, and such a cue keeps its start and end
    // as given. The wrapped text below is one character longer and has to be split.
    auto one = split_cues({{s84, 0, 1}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].end, 1.0);
    auto w = split_cues({{wrapped, 0, 1}});
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].text.size(), 79u);  // 16 words, the 17th would make 84 + 1
    EXPECT_EQ(w[1].text, "wwwwz");

    // 3.5 is no sentence end; the text stays whole below 85 characters.
    auto whole = split_cues({{"It is 3.5  volts.\nThen it rises!", 2, 4}});
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].text, "It is 3.5 volts. Then it rises!");
    // The two sentences join to 31 characters. With a blank and the 65 characters after it the cue
    // would reach 97, over 84, so the cut falls after the exclamation mark.
    std::string longer = "It is 3.5 volts. Then it rises! " + std::string(60, 'q') + " tail";
    auto cut = split_cues({{longer, 0, 1}});
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].text, "It is 3.5 volts. Then it rises!");

    // Sentences of 30, 30 and 40 characters: the first two join (61), time 61 : 40.
    std::string a = std::string(29, 'a') + ".", b = std::string(29, 'b') + ".", c = std::string(39, 'c') + ".";
    // The cue lasts 101 seconds for 61 + 40 characters, so each character is worth one second and
    // the first cue ends at 10 + 61 = 71. The blank lost at the cut takes no time. The second cue
    // starts at exactly the first one's end, which leaves no gap and no overlap.
    auto three = split_cues({{a + " " + b + " " + c, 10, 10 + 101}});
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0].text, a + " " + b);
    EXPECT_EQ(three[0].start, 10.0);
    EXPECT_DOUBLE_EQ(three[0].end, 71.0);
    EXPECT_EQ(three[1].start, three[0].end);
    EXPECT_EQ(three[1].end, 111.0);

    // A clause longer than 84 is split at commas; a 100-character word stays whole.
    std::string clauses = std::string(50, 'k') + ", " + std::string(50, 'm') + ", end";
    // There is no sentence end in these 107 characters, so commas decide. The first clause is 51
    // characters with its comma, and the second would bring the cue to 103. The second clause and
    // the short end make 55 and share a cue.
    auto cl = split_cues({{clauses, 0, 1}});
    ASSERT_EQ(cl.size(), 2u);
    EXPECT_EQ(cl[1].text, std::string(50, 'm') + ", end");
    auto big = split_cues({{std::string(100, 'g'), 0, 1}});
    ASSERT_EQ(big.size(), 1u);
}

TEST(CueLines, BreakAtTheMiddleBlank) {
    struct Case {
        std::string text;
        std::string lines;
    };
    // The first two texts sit on either side of the limit: 43 characters are broken into two
    // lines, 42 are left alone. A long text without a blank has no place to break and comes back
    // unchanged.
    const Case cases[] = {
        {std::string(20, 'a') + " " + std::string(22, 'b'), std::string(20, 'a') + "\n" + std::string(22, 'b')},
        {std::string(20, 'a') + " " + std::string(21, 'b'), std::string(20, 'a') + " " + std::string(21, 'b')},
        {std::string(60, 'w'), std::string(60, 'w')},
        // Blanks at 10 and 32 are equally close to 21: the first is taken.
        {std::string(10, 'a') + " " + std::string(21, 'b') + " " + std::string(10, 'c'),
         std::string(10, 'a') + "\n" + std::string(21, 'b') + " " + std::string(10, 'c')},
    };
    for (const auto& c : cases) EXPECT_EQ(break_cue_line(c.text), c.lines) << c.text;
}

TEST(Times, SubtitleAndChapterForms) {
    EXPECT_EQ(subtitle_time(75.5, ','), "00:01:15,500");
    // The time is rounded to whole milliseconds before it is split into fields, so the carry runs
    // through to the hour. Rounding only the last field would give 59 seconds and 1000
    // milliseconds.
    EXPECT_EQ(subtitle_time(3599.9996, ','), "01:00:00,000");
    // A negative time is held at zero, since a subtitle file has no form for it.
    EXPECT_EQ(subtitle_time(-3, '.'), "00:00:00.000");
    // Chapter times drop the fraction instead of rounding it: 65.9 s is 1:05, not 1:06. The hour
    // appears only when there is one, and then the minutes take two digits.
    EXPECT_EQ(chapter_time(65.9), "1:05");
    EXPECT_EQ(chapter_time(3723), "1:02:03");
    EXPECT_EQ(chapter_time(0.7), "0:00");
}

TEST(Chapters, ProblemsInOrder) {
    // Chapters start at frame numbers: at 30 fps, frame 600 is 0:20 and frame 1800 is 1:00. The
    // last argument is the video's length in frames, here 80 s.
    auto good = chapter_list({{0, "Intro"}, {600, "Middle"}, {1800, "End"}}, 30, 2400);
    EXPECT_EQ(good.text, "0:00 Intro\n0:20 Middle\n1:00 End\n");
    EXPECT_TRUE(good.problems.empty());
    EXPECT_EQ(kz::json::write(good.report),
              "{\"list\":[{\"seconds\":0,\"time\":\"0:00\",\"title\":\"Intro\"},{\"seconds\":20,\"time\":\"0:20\","
              "\"title\":\"Middle\"},{\"seconds\":60,\"time\":\"1:00\",\"title\":\"End\"}],\"youtube_ok\":true,"
              "\"problems\":[]}");
    // Both chapters last 20 s and the first starts at zero, so the count is the only thing left to
    // complain about.
    auto two = chapter_list({{0, "A"}, {600, "B"}}, 30, 1200);
    EXPECT_EQ(two.problems, std::vector<std::string>{"2 chapters; YouTube shows chapters from three"});
    // 15.0 s and 24.9 s: floor difference 9.
    auto shortc = chapter_list({{0, "A"}, {150, "B"}, {249, "C"}}, 10, 1000);
    EXPECT_EQ(shortc.problems, std::vector<std::string>{"\"B\" is shorter than 10 s"});
    // Frame 12 at 10 fps is 1.2 s, which is shown as 0:01 and reported as a late start.
    auto late = chapter_list({{12, "A"}, {600, "B"}, {1200, "C"}}, 10, 2000);
    EXPECT_EQ(late.problems.front(), "the first chapter starts at 0:01, not 0:00");
    // Frame 7 at 10 fps is 0.7 s, which is shown as 0:00. The check goes by the floored second
    // that ends up in the list, so this start is accepted.
    auto early = chapter_list({{7, "A"}, {600, "B"}, {1200, "C"}}, 10, 2000);
    EXPECT_TRUE(early.problems.empty());
}

TEST(TextTracks, NarrationFilesAndReport) {
    auto dir = scratch("tracks");
    TextTracks t;
    t.fps = 30;
    t.frames = 300;
    // Cue bounds are frames, so 60 at 30 fps is two seconds. The last cue has no text: it gets a
    // line in the narration script but no subtitle, which is why the report counts two cues and
    // not three.
    t.narration = {{0, 60, "Tom & <Jerry> run."}, {60, 120, "Say KESTRO."}, {120, 150, ""}};
    // This caption has to stay out of the subtitles, because narration takes precedence over
    // captions when both are there.
    t.captions = {{0, 30, "caption"}};
    t.unspoken = 3;
    // Stands for the pronunciation step. The script adds a "spoken:" line only where the result
    // differs from the written text, so the first cue gets none, and the subtitles keep the
    // written form.
    t.spoken = [](std::string_view s) {
        std::string out(s);
        if (auto at = out.find("KESTRO"); at != std::string::npos) out.replace(at, 6, "kestro");
        return out;
    };
    Value report = Value::object();
    ASSERT_TRUE(write_text_tracks(t, dir / "talk.mp4", report).ok());
    EXPECT_EQ(slurp(dir / "talk.srt"),
              "1\n00:00:00,000 --> 00:00:02,000\nTom & <Jerry> run.\n\n2\n00:00:02,000 --> 00:00:04,000\nSay "
              "KESTRO.\n\n");
    // In WebVTT the characters &, < and > belong to the markup and are escaped. The SRT file above
    // carries them as they are.
    EXPECT_EQ(slurp(dir / "talk.vtt"),
              "WEBVTT\n\n00:00:00.000 --> 00:00:02.000\nTom &amp; &lt;Jerry&gt; run.\n\n00:00:02.000 --> "
              "00:00:04.000\nSay KESTRO.\n\n");
    EXPECT_EQ(slurp(dir / "talk.narration.txt"),
              "[0:00 - 0:02] Tom & <Jerry> run.\n[0:02 - 0:04] Say KESTRO.\n    spoken: Say kestro.\n[0:04 - 0:05] \n");
    // No chapters were given, so no chapters file is left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "talk.chapters.txt"));
    const Value* subs = report.find("subtitles");
    ASSERT_TRUE(subs);
    EXPECT_EQ(subs->find("cues")->number_text(), "2");
    EXPECT_EQ(subs->find("from")->as_string(), "narration");
    const Value* n = report.find("narration");
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->find("voice")->is_null());
    // The first number is t.unspoken and the second is the number of narration cues, with the
    // empty one included.
    EXPECT_EQ(n->find("note")->as_string(),
              "no text-to-speech program: 3 of 3 texts were not spoken (their time is estimated from the words); "
              "the subtitles and the narration script are written");

    // Captions only: subtitles from them, no narration script.
    TextTracks c;
    c.captions = {{0, 30, "only a caption"}};
    c.chapters = {{0, "Start"}};
    Value r2 = Value::object();
    ASSERT_TRUE(write_text_tracks(c, dir / "cap.mp4", r2).ok());
    EXPECT_EQ(r2.find("subtitles")->find("from")->as_string(), "captions");
    EXPECT_FALSE(r2.find("narration"));
    // Reports keep their members in the order they were added, so these positions are part of what
    // a reader of the JSON sees.
    EXPECT_EQ(r2.members()[1].first, "chapters");
    EXPECT_EQ(r2.find("chapters")->members()[0].first, "file");

    Value r3 = Value::object();
    // The folder is not created on the way, so the first file to be written fails. The system's
    // reason follows the colon, and only the start of the message is compared.
    auto failed = write_text_tracks(c, dir / "missing" / "x.mp4", r3);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().rfind("could not write " + (dir / "missing" / "x.srt").string() + ": ", 0), 0u);
}

// WAV fixtures written byte by byte.
struct WavBytes {
    // Numbers go in with the low byte first, as WAV wants them, whatever the byte order of the
    // machine. u32 writes its low half before its high half for the same reason.
    std::vector<std::uint8_t> b;
    // Copies exactly four bytes, so s must have at least four characters; chunk names shorter than
    // that are padded with blanks, as in "fmt ".
    void id(const char* s) { b.insert(b.end(), s, s + 4); }
    void u16(std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
};

// Builds a WAV file that may be wrong on purpose. Samples are written as 16-bit values whatever
// bits says, so an 8-bit or 24-bit file differs only in its header. A claimed size other than 0
// replaces the true size of the data chunk; 0 means the true size, so a false claim of zero bytes
// cannot be made.
std::vector<std::uint8_t> wav(std::uint16_t format, std::uint16_t channels, std::uint16_t bits,
                              const std::vector<std::int16_t>& samples, std::uint32_t claimed = 0,
                              bool extra_chunk = false) {
    WavBytes w;
    w.id("RIFF");
    w.u32(0);  // the RIFF size is not read
    w.id("WAVE");
    if (extra_chunk) {
        w.id("LIST");
        w.u32(3);
        w.b.insert(w.b.end(), {1, 2, 3, 0});  // odd size: one pad byte
    }
    w.id("fmt ");
    w.u32(16);
    w.u16(format);
    w.u16(channels);
    w.u32(22050);
    w.u32(22050u * 2 * channels);
    w.u16(2u * channels);
    w.u16(bits);
    w.id("data");
    w.u32(claimed ? claimed : static_cast<std::uint32_t>(samples.size() * 2));
    for (auto s : samples) w.u16(static_cast<std::uint16_t>(s));
    return w.b;
}

TEST(Wav, DecodesPcmAndRefusesTheRest) {
    // The extra chunk stands before "fmt " and has an odd size. A reader that skips 3 bytes and
    // not 4 would look for the next chunk one byte early and miss the format.
    auto mono = decode_wav(wav(1, 1, 16, {1, -2, 300}, 0, true));
    ASSERT_TRUE(mono.ok()) << mono.error();
    EXPECT_EQ(mono.value().rate, 22050u);
    EXPECT_EQ(mono.value().samples, (std::vector<std::int16_t>{1, -2, 300}));
    // Stereo averages, truncating toward zero; a partial frame is dropped.
    auto stereo = decode_wav(wav(0xFFFE, 2, 16, {3, 4, -3, -4, 32767, 32767, 9}));
    ASSERT_TRUE(stereo.ok());
    EXPECT_EQ(stereo.value().samples, (std::vector<std::int16_t>{3, -3, 32767}));
    // A data chunk that claims more than the file holds is read to the end.
    auto cut = decode_wav(wav(1, 1, 16, {5, 6}, 1000));
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut.value().samples, (std::vector<std::int16_t>{5, 6}));

    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    auto no_data = wav(1, 1, 16, {});
    // RIFF and WAVE take 12 bytes and the fmt chunk 24, so 36 bytes keep both whole and cut the
    // data chunk away with its header.
    no_data.resize(36);
    // Among the byte lists, the lone x is too short for a chunk header, so the search ends without
    // a fmt chunk. The next one has a fmt chunk that says 16 bytes and holds 2. Zero channels gets
    // the PCM message even though its format and bits are fine.
    std::vector<Case> cases = {
        {wav(1, 1, 8, {0}), "only 16-bit PCM is read (format 1, 8 bits)"},
        {wav(1, 2, 24, {0}), "only 16-bit PCM is read (format 1, 24 bits)"},
        {wav(3, 1, 32, {0}), "only 16-bit PCM is read (format 3, 32 bits)"},
        {wav(1, 0, 16, {0}), "only 16-bit PCM is read (format 1, 16 bits)"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'X'}, "not a WAV file"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'x'}, "no fmt chunk"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0}, "bad fmt"},
        {no_data, "no data chunk"},
    };
    for (const auto& c : cases) {
        auto r = decode_wav(c.bytes);
        ASSERT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(Wav, TrimKeepsFiftyMillisecondsOfMargin) {
    std::vector<std::int16_t> s(100, 0);
    s[40] = 181;
    s[60] = -200;
    // At 200 samples a second 50 ms is 10 samples, so the loud part from 40 to 60 grows to 30 to
    // 70 with both ends counted. Old index 40 becomes 10. Loudness goes by size without sign, so
    // -200 counts.
    auto t = trim_silence(s, 200);  // margin 10 samples
    EXPECT_EQ(t.size(), 41u);       // 30 .. 70
    EXPECT_EQ(t[10], 181);
    // 180 is still silence and 181 is not. A clip that is silent all through comes back unchanged
    // instead of empty.
    std::vector<std::int16_t> quiet(50, 180);
    EXPECT_EQ(trim_silence(quiet, 200), quiet);
    // The margin of about 1100 samples reaches far past both ends here and is held to the clip.
    EXPECT_EQ(trim_silence({500}, 22050).size(), 1u);
}

TEST(Track, MixOverlapsClampsResamplesAndCuts) {
    // 1 fps, 4 frames, rate 4: 16 samples.
    std::vector<NarrationClip> clips = {
        {0, {30000, 30000, 100}, 4}, {0, {30000, 1, 1}, 4}, {3, {7, 7, 7, 7, 7, 7}, 4},  // cut at the end
    };
    // Start frame 3 at 1 fps and rate 4 is sample 12, so only four of the six sevens fit before
    // the track ends at 16. In the overlap 30000 + 30000 is held at 32767 instead of wrapping
    // round to a negative number, while 30000 + 1 is an ordinary sum.
    auto t = mix_narration(clips, 1, 4);
    ASSERT_EQ(t.samples.size(), 16u);
    EXPECT_EQ(t.rate, 4u);
    EXPECT_EQ(t.samples[0], 32767);
    EXPECT_EQ(t.samples[1], 30001);
    EXPECT_EQ(t.samples[2], 101);
    EXPECT_EQ(t.samples[12], 7);
    EXPECT_EQ(t.samples[15], 7);
    // Another rate: 8 samples at rate 8 become floor(8 x 4 / 8) = 4, linear.
    auto r = mix_narration({{0, {0}, 4}, {0, {0, 10, 20, 30, 40, 50, 60, 70}, 8}}, 0, 2);
    // The first clip sets the track's rate, 4, and the second is brought down to it by taking
    // every second value. Two frames give 8 samples although the frame rate passed is 0, so 0 is
    // counted as 1 and nothing is divided by zero.
    ASSERT_EQ(r.samples.size(), 8u);
    EXPECT_EQ((std::vector<std::int16_t>(r.samples.begin(), r.samples.begin() + 5)),
              (std::vector<std::int16_t>{0, 20, 40, 60, 0}));
    // A constant 5 stays 5 under linear resampling, so counting the samples that are not zero
    // measures the resampled clip's exact length. The track itself is 32000 samples long.
    auto odd = mix_narration({{0, {0}, 16000}, {0, std::vector<std::int16_t>(22050, 5), 22050}}, 1, 2);
    std::size_t nonzero = 0;
    for (auto s : odd.samples) nonzero += s != 0;
    EXPECT_EQ(nonzero, 16000u);  // floor(22050 x 16000 / 22050)

    auto dir = scratch("track");
    // With no clips there is no track: the call succeeds and returns an empty optional. Callers
    // have to check for success first and then for a value.
    auto none = build_narration_track({}, 30, 10, dir / "demo.mp4");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value());
    auto made = build_narration_track({{0, {1, -1}, 8000}}, 1, 1, dir / "demo.mp4");
    ASSERT_TRUE(made.ok() && made.value());
    EXPECT_EQ(made.value()->filename(), "demo.narration.wav");
    std::string bytes = slurp(*made.value());
    // One frame at 1 fps is a second, so the two samples are followed by silence up to 8000
    // samples of two bytes, after a header of 44.
    ASSERT_EQ(bytes.size(), 44u + 16000u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    auto back = decode_wav(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().rate, 8000u);
    EXPECT_EQ(back.value().samples[1], -1);
}

TEST(Speech, CacheKeysDurationsAndPlaces) {
    // The exact key is fixed because clips on disk are named by it. If the way it is computed
    // changed, clips already cached would no longer be found and everything would be spoken again.
    EXPECT_EQ(tts_cache_key({"espeak-ng", "--stdin", "-w", "{wav}"}, "hello"), "3f6baab44fa6529a");
    EXPECT_NE(tts_cache_key({"espeak-ng", "--stdin", "-w", "{wav}"}, "hullo"), "3f6baab44fa6529a");
    EXPECT_NE(tts_cache_key({"espeak-ng", "--stdin", "-w", "{wav}", "-v", "en"}, "hello"), "3f6baab44fa6529a");
    // Word joins differ from text joins: the 0x01 separator keeps them apart.
    EXPECT_NE(tts_cache_key({"a b"}, "c"), tts_cache_key({"a", "b"}, "c"));

    // Without a clip the time is estimated at 0.4 s a word, so ten words take 4 s. With a clip the
    // words do not matter: 44100 samples at 22050 are 2 s.
    EXPECT_FLOAT_EQ(narration_seconds(std::nullopt, "one two three four five six seven eight nine ten"), 4.0f);
    // A no-break space separates words just as a blank does, and blanks at the ends add none, so
    // this is two words.
    EXPECT_FLOAT_EQ(narration_seconds(std::nullopt, "  one\xC2\xA0two  "), 0.8f);
    EXPECT_FLOAT_EQ(narration_seconds(Clip{std::vector<std::int16_t>(44100), 22050}, "x"), 2.0f);

    // Speech and pad make 2.45 s, or 73.5 frames, rounded to 74 and added to the start at 100. The
    // cue ends five frames before that, which leaves a short gap before a cue that follows at
    // once.
    auto place = place_narration(100, 2.0f, 0.45f, 30);
    EXPECT_EQ(place.end_frame, 174u);
    EXPECT_EQ(place.cue_end, 169u);
    // Even speech of no length takes one frame, so the end always lies after the start.
    EXPECT_EQ(place_narration(5, 0.0f, 0.0f, 30).end_frame, 6u);
    // The number is written in the short form of the float. Widened to a double it would show a
    // tail of stray digits after 2.45.
    EXPECT_EQ(kz::json::write(narration_result(2.45f, true, std::nullopt)), "{\"seconds\":2.45,\"spoken\":true}");
    EXPECT_EQ(kz::json::write(narration_result(0.8f, false, std::nullopt)),
              "{\"seconds\":0.8,\"spoken\":false,\"note\":\"no text-to-speech program: the video stays silent here; "
              "the text goes into the subtitles and the narration script\"}");
}

TEST(Loudnorm, LastJsonObjectAndNumbers) {
    // ffmpeg prints its measurements after other log lines, so the object is looked for from the
    // end of the text. Values may be numbers or texts holding a number with blanks around it; a
    // text with anything more, such as "1x", gives no value.
    auto obj = last_json_object(
        "[x] {\"input_i\": \"-1\"}\n[Parsed_loudnorm_0 @ 0x1]\n{\n \"input_i\" : \" -27.61 \",\n"
        " \"target_offset\": 0.5, \"bad\": \"1x\"\n}\ntrailing");
    ASSERT_TRUE(obj);
    EXPECT_EQ(json_number(*obj, "input_i"), -27.61);
    EXPECT_EQ(json_number(*obj, "target_offset"), 0.5);
    EXPECT_FALSE(json_number(*obj, "bad"));
    EXPECT_FALSE(json_number(*obj, "missing"));
    EXPECT_FALSE(last_json_object("no braces"));
    EXPECT_FALSE(last_json_object("{ \"a\": 1 "));
    // Only the innermost last object: from the last "{" to the first "}" after it.
    EXPECT_EQ(kz::json::write(*last_json_object("{\"a\": {\"b\": 1}}")), "{\"b\":1}");
    // There is no second try: when the last pair of braces does not parse, the valid object before
    // it is not used.
    EXPECT_FALSE(last_json_object("{\"a\": 1} {oops}"));
    // The command is meant to be pasted into a shell. A plain path gets double quotes; one with a
    // quote or a dollar sign gets single quotes, where $ means nothing and each quote is written
    // as '\''.
    EXPECT_EQ(mux_command("/o/demo.mp4", "/o/it's $x.wav"),
              "ffmpeg -i \"/o/demo.mp4\" -i '/o/it'\\''s $x.wav' -map 0:v -map 1:a -c:v copy -af "
              "loudnorm=I=-16:TP=-1.5:LRA=11,aresample=48000 -c:a aac -b:a 160k -ac 2 -shortest narrated.mp4");
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

void write_script(const std::filesystem::path& file, const std::string& body) {
    // The temporary stream closes at the end of this statement. The script is therefore complete
    // and no longer open for writing when a test runs it, which Linux would otherwise refuse.
    std::ofstream(file) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// Returns what the command wrote to standard output. A command that cannot be started gives an
// empty text, and the exit status is dropped, so callers have to compare the text itself.
std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

TEST(Speaking, EspeakOnceThenFromTheCache) {
    auto dir = scratch("speak");
    const std::vector<std::string> espeak = {"espeak-ng", "--stdin", "-w", "{wav}"};
    auto first = speak_clip(espeak, "Hello from the narration.", dir / "cache");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_FALSE(first.value().from_cache);
    EXPECT_EQ(first.value().clip.rate, 22050u);
    EXPECT_GT(first.value().clip.samples.size(), 10000u);
    // The file name is the key of the command, with {wav} not yet replaced, and of the text. The
    // output path therefore has no part in the key.
    EXPECT_EQ(first.value().file, dir / "cache" / (tts_cache_key(espeak, "Hello from the narration.") + ".wav"));
    auto second = speak_clip(espeak, "Hello from the narration.", dir / "cache");
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.value().from_cache);
    EXPECT_EQ(second.value().clip.samples, first.value().clip.samples);

    // A piper-style wrapper (model option, output file option) counts its runs
    // and prints a warning that is ignored.
    auto log = dir / "runs.log";
    // The clip's path is the third argument because {wav} comes after the model option. Each run
    // adds a line to the log, so a second run for the same text would show as a second "run" at
    // the end.
    write_script(dir / "piper", "echo run >> '" + log.string() +
                                    "'\necho 'warning: slow voice' >&2\nexec espeak-ng --stdin -w \"$3\"\n");
    const std::vector<std::string> piper = {(dir / "piper").string(), "--model", "voice.onnx", "{wav}"};
    ASSERT_TRUE(speak_clip(piper, "Twice.", dir / "cache").ok());
    ASSERT_TRUE(speak_clip(piper, "Twice.", dir / "cache").ok());
    EXPECT_EQ(slurp(log), "run\n");
}

TEST(Speaking, FailuresNameTheirCause) {
    auto dir = scratch("speak-fail");
    auto cache = dir / "cache";
    write_script(dir / "garbage", "cat > \"$1\"\n");  // writes the text itself: not a WAV file
    struct Case {
        std::vector<std::string> command;
        std::string error;
    };
    const std::string key = tts_cache_key({(dir / "garbage").string(), "{wav}"}, "x");
    // Exit status 0 is not enough: a program that leaves no file has failed too. Of the error
    // output only the last line is reported, with its trailing blanks cut, so "first" does not
    // appear. The scripts empty their input before they leave, so the text can be handed over in
    // full and the failure under test is the one that is seen.
    std::vector<Case> cases = {
        {{(dir / "missing-tts").string()},
         "could not start the text-to-speech program " + (dir / "missing-tts").string() +
             ": No such file or directory"},
        {{"sh", "-c", "cat >/dev/null; echo first >&2; echo 'no file written  ' >&2"},
         "the text-to-speech program failed (exit status: 0): no file written"},
        {{"sh", "-c", "cat >/dev/null; exit 3"}, "the text-to-speech program failed (exit status: 3): "},
        {{(dir / "garbage").string(), "{wav}"}, (cache / (key + ".part.wav")).string() + ": not a WAV file"},
    };
    for (const auto& c : cases) {
        auto r = speak_clip(c.command, "x", cache);
        ASSERT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.error(), c.error);
    }
    // The damaged output never took the clip's name.
    EXPECT_FALSE(std::filesystem::exists(cache / (key + ".wav")));
    // A plain file stands where a folder is needed, so the cache folder cannot be made, whatever
    // rights the test runs with.
    std::ofstream(dir / "file") << "x";
    auto blocked = speak_clip({"espeak-ng"}, "x", dir / "file" / "cache");
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().rfind("could not make " + (dir / "file" / "cache").string() + ": ", 0), 0u);
}

// A clip cut short (the program ended with 0 on a full disk) is refused when
// it is made and never takes the clip's name in the cache: one whose data
// chunk says more than the file holds, and one that filled a small disk of
// its own to the last byte.
TEST(Speaking, ACutClipNeverEntersTheCache) {
    auto dir = scratch("speak-cut");
    auto cache = dir / "cache";
    // 2044 bytes are a header of 44 and 2000 bytes of sound, while the header still gives the full
    // size. The script ends with 0, so only a comparison of the two sizes can find the cut.
    write_script(dir / "cut", "espeak-ng --stdin -w \"$1\" && truncate -s 2044 \"$1\"\n");
    const std::vector<std::string> cut = {(dir / "cut").string(), "{wav}"};
    const std::string key = tts_cache_key(cut, "Cut short.");
    auto r = speak_clip(cut, "Cut short.", cache);
    ASSERT_FALSE(r.ok());
    // The size in the middle of the message depends on how long espeak-ng speaks, so only the
    // parts before and after it are compared.
    EXPECT_TRUE(
        r.error().starts_with((cache / (key + ".part.wav")).string() + ": the clip is cut short: its data chunk says "))
        << r.error();
    EXPECT_TRUE(r.error().ends_with(" bytes, the file holds 2000")) << r.error();
    EXPECT_FALSE(std::filesystem::exists(cache / (key + ".wav")));

    std::filesystem::create_directories(dir / "small");
    const test::SmallDisk disk(dir / "small", 64 * 1024);
    // Mounting a disk may not be allowed on this machine. The first half of the test has already
    // run by then; only the full-disk half is skipped.
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    // 12 KiB hold less than 0.3 s of 16-bit speech at 22050 samples a second, so this sentence is
    // sure to run out of room.
    disk.fill_leaving(12 * 1024);
    const std::vector<std::string> espeak = {"espeak-ng", "--stdin", "-w", "{wav}"};
    const std::string text = "The step response settles in two seconds, and then it stays within two percent.";
    auto full = speak_clip(espeak, text, dir / "small" / "cache");
    ASSERT_FALSE(full.ok());
    EXPECT_TRUE(full.error().ends_with(": the disk is full, the clip may be cut short")) << full.error();
    EXPECT_FALSE(std::filesystem::exists(dir / "small" / "cache" / (tts_cache_key(espeak, text) + ".wav")));
}

TEST(Mux, NormalisedAacTrackInTheVideo) {
    auto dir = scratch("mux");
    auto video = dir / "demo.mp4";
    {
        // The video is 90 frames at 30 fps, so 3 s. finish() has to come before the mux, because
        // an MP4 can be read only once its index is written; the block also ends the sink's life
        // before others open the file.
        auto sink = FrameSink::open(video, std::string("ffmpeg"), false, 64, 48, 30);
        ASSERT_TRUE(sink.ok()) << sink.error();
        FrameCounter counter;
        std::vector<std::uint8_t> frame(64 * 48 * 4, 128);
        for (int i = 0; i < 90; ++i) ASSERT_TRUE(counter.write(sink.value(), frame, "same").ok());
        ASSERT_TRUE(sink.value().finish().ok());
    }
    auto spoken =
        speak_clip({"espeak-ng", "--stdin", "-w", "{wav}"}, "The step response settles in two seconds.", dir / "cache");
    ASSERT_TRUE(spoken.ok()) << spoken.error();
    // Frame 15 puts the speech half a second into the video.
    std::vector<NarrationClip> clips = {{15, spoken.value().clip.samples, spoken.value().clip.rate}};
    auto track = build_narration_track(clips, 30, 90, video);
    ASSERT_TRUE(track.ok() && track.value());
    EXPECT_EQ(*track.value(), dir / "demo.narration.wav");

    // With true as the last argument a loudness comes back, which must lie within 1 LUFS of the
    // target. With false, as further down, there is none, and programs that print no measurement
    // still get as far as the mux.
    auto loud = loudnorm_and_mux("ffmpeg", video, *track.value(), -16.0f, true);
    ASSERT_TRUE(loud.ok()) << loud.error();
    ASSERT_TRUE(loud.value());
    EXPECT_NEAR(*loud.value(), -16.0, 1.0);
    // The new video is first written beside the old one under this name and then takes the old
    // one's place, so nothing may be left here after a success.
    EXPECT_FALSE(std::filesystem::exists(dir / "demo.mux.mp4"));
    // The narration track has one channel at the voice's own rate. The video must nevertheless
    // carry stereo at 48000, as ffprobe reads it back.
    EXPECT_EQ(shell_output("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels "
                           "-of csv=p=0 '" +
                           video.string() + "'"),
              "aac,48000,2\n");

    auto again = dir / "plain.mp4";
    std::filesystem::copy_file(dir / "demo.mp4", again);
    auto off = loudnorm_and_mux("ffmpeg", again, *track.value(), -16.0f, false);
    ASSERT_TRUE(off.ok()) << off.error();
    EXPECT_FALSE(off.value());

    auto failed = loudnorm_and_mux("ffmpeg", dir / "nothing.mp4", *track.value(), -23.0f, false);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().rfind("ffmpeg failed (exit status: 1): ", 0), 0u) << failed.error();
    auto gone = loudnorm_and_mux((dir / "no-ffmpeg").string(), video, *track.value(), -16.0f, true);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), "could not start ffmpeg: No such file or directory");
    // Ending with 0 and printing nothing must not pass for a measurement.
    write_script(dir / "quiet", "exit 0\n");
    auto silent = loudnorm_and_mux((dir / "quiet").string(), video, *track.value(), -16.0f, true);
    ASSERT_FALSE(silent.ok());
    EXPECT_EQ(silent.error(), "loudnorm gave no measurement");
    // Two of the needed values are there, and the message names the first one that is missing.
    write_script(dir / "partial", "echo '{\"input_i\": \"-20\", \"input_tp\": \"-3\"}' >&2\n");
    auto partial = loudnorm_and_mux((dir / "partial").string(), video, *track.value(), -16.0f, true);
    ASSERT_FALSE(partial.ok());
    EXPECT_EQ(partial.error(), "loudnorm gave no input_lra");

    // A mux that ends with 0 after saying it could not write its trailer, or
    // that leaves an empty file, fails and keeps the video as it was.
    const std::string before = slurp(again);
    const std::string mux = (dir / "plain.mux.mp4").string();
    // These scripts ignore their arguments and write straight to the path the mux uses. That name
    // has to follow the video's, so a change to how it is formed has to be made here too.
    write_script(dir / "full", "printf broken > '" + mux +
                                   "'\necho 'Error writing trailer of x: No space left on device' >&2\nexit 0\n");
    write_script(dir / "empty", ": > '" + mux + "'\nexit 0\n");
    const std::pair<const char*, std::string> cut[] = {
        {"full", "ffmpeg could not write " + mux + ": Error writing trailer of x: No space left on device"},
        {"empty", "ffmpeg could not write " + mux + ": the video is empty"}};
    // Each failure has to do three things: name its cause, leave the video's bytes alone and
    // remove the half-made file.
    for (const auto& [program, error] : cut) {
        auto kept = loudnorm_and_mux((dir / program).string(), again, *track.value(), -16.0f, false);
        ASSERT_FALSE(kept.ok()) << program;
        EXPECT_EQ(kept.error(), error);
        EXPECT_EQ(slurp(again), before) << program;
        EXPECT_FALSE(std::filesystem::exists(mux)) << program;
    }
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

TEST(Stop, WaitsForTheNarrationAndReportsEachSink) {
    auto dir = scratch("stop");
    Picture window{6, 4, std::vector<std::uint8_t>(96, 50)};
    // Picture sink with a spoken clip: the track stays and the report says how to mux it.
    auto pictures = start_recording(RecordingOptions{dir / "talk.mp4", 30, true, true, false}, window);
    ASSERT_TRUE(pictures.ok());
    Recording& p = pictures.value();
    ASSERT_TRUE(hold_frames(p, 1.0f).ok());
    // Cue and clip are put into the recording by hand, so this part needs no speech program.
    p.narration_cues.push_back(FrameCue{0, 30, "Hello."});
    p.clips.push_back(NarrationClip{0, std::vector<std::int16_t>(8000, 1000), 16000});
    p.overlays.caption = CaptionPlace{1, 1, 0, 50, 0, 0, 0, 0};
    // Only 30 frames have been held, so stop_recording has to add 35 more before it closes the
    // sink. Otherwise the end of the narration would be cut off, and the report would say 30
    // frames.
    p.narration_end = 65;
    auto report = stop_recording(p);
    ASSERT_TRUE(report.ok()) << report.error();
    const Value& v = report.value();
    EXPECT_EQ(v.find("frames")->number_text(), "65");
    // The order of the keys is checked as well as their names, since the report is read in this
    // order.
    std::vector<std::string> keys;
    for (const auto& m : v.members()) keys.push_back(m.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"frames", "fps", "seconds", "width", "height", "distinct_frames",
                                              "digest", "subtitles", "narration", "audio", "frames_folder",
                                              "frames_written", "make_video", "note"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "talk.narration.wav"));
    EXPECT_EQ(v.find("audio")->find("track")->as_string(), (dir / "talk.narration.wav").string());
    // 65 frames at 30 fps are 2.166667 s. All of them share one picture, so the caption set above
    // must not show in the frames added at the end. The file is named once more after its duration
    // because ffmpeg's concat reader needs that to keep the last duration.
    EXPECT_EQ(slurp(dir / "talk_frames" / "frames.txt"),
              "ffconcat version 1.0\nfile 'f000001.png'\nduration 2.166667\nfile 'f000001.png'\n");

    // Encoder sink: the narration is muxed and the track removed.
    auto encoded = start_recording(RecordingOptions{dir / "enc.mp4", 30, true, false, false}, window);
    ASSERT_TRUE(encoded.ok());
    Recording& e = encoded.value();
    // This part needs ffmpeg on the machine; without it the recording would take another kind of
    // sink and the checks below would mean nothing.
    ASSERT_EQ(e.sink.kind(), FrameSink::Kind::Ffmpeg);
    ASSERT_TRUE(hold_frames(e, 2.0f).ok());
    // One second of a square wave with a period of 40 samples, 400 Hz at this rate. The loudness
    // step needs a sound it can measure, which a constant value would not give.
    std::vector<std::int16_t> tone(16000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(i % 40 < 20 ? 6000 : -6000);
    e.clips.push_back(NarrationClip{0, tone, 16000});
    e.narration_cues.push_back(FrameCue{0, 30, "A tone."});
    auto muxed = stop_recording(e);
    ASSERT_TRUE(muxed.ok()) << muxed.error();
    EXPECT_EQ(muxed.value().find("file")->as_string(), (dir / "enc.mp4").string());
    const Value* audio = muxed.value().find("audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->find("loudness_target_lufs")->number_text(), "-16");
    EXPECT_FALSE(std::filesystem::exists(dir / "enc.narration.wav"));

    // No video path: the seven counting keys only.
    auto off = start_recording(RecordingOptions{"", 30, true, false, false}, window);
    ASSERT_TRUE(off.ok());
    auto bare = stop_recording(off.value());
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare.value().members().size(), 7u);
    // No frame was held, so this is the digest of a recording without any picture.
    EXPECT_EQ(bare.value().find("digest")->as_string(), "cbf29ce484222325");
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

TEST(SpeakText, SilentAndSpokenNarrationsOnTheTimeline) {
    auto dir = scratch("speak-text");
    Picture window{4, 4, std::vector<std::uint8_t>(64, 30)};
    auto started = start_recording(RecordingOptions{"", 30, true, false, false}, window);
    ASSERT_TRUE(started.ok());
    Recording& r = started.value();
    bool warned = false;
    NarrationSettings silent;
    // The blanks at both ends are dropped before the text becomes a cue. Ten words at 0.4 s and
    // the pad of 0.45 give 4.45 s. The call does not block, so the recording still has no frames
    // afterwards; only narration_end moves on.
    auto first =
        speak_text(r, silent, " one two three four five six seven eight nine ten ", std::nullopt, false, warned);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(kz::json::write(first.value()),
              "{\"seconds\":4.45,\"spoken\":false,\"note\":\"no text-to-speech program: the video stays silent here; "
              "the text goes into the subtitles and the narration script\"}");
    EXPECT_TRUE(warned);
    EXPECT_EQ(r.narration_end, 134u);  // round(4.45 x 30)
    // The cue leaves five frames before the narration's end at 134, as place_narration does.
    EXPECT_EQ(r.narration_cues.back().end, 129u);
    EXPECT_EQ(r.narration_cues.back().text, "one two three four five six seven eight nine ten");
    EXPECT_EQ(r.counter.frames, 0u);

    // The next one waits for the first to end, then blocks until its own end.
    NarrationSettings espeak;
    espeak.command = std::vector<std::string>{"espeak-ng", "--stdin", "-w", "{wav}"};
    espeak.cache = (dir / "cache").string();
    auto second = speak_text(r, espeak, "Spoken now.", std::nullopt, true, warned);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second.value().find("spoken")->as_bool(), true);
    ASSERT_EQ(r.clips.size(), 1u);
    // The clip starts where the silent narration ended, although that one has no clip. Both kinds
    // therefore move narration_end in the same way.
    EXPECT_EQ(r.clips[0].start_frame, 134u);
    EXPECT_EQ(r.counter.frames, r.narration_end);
    EXPECT_EQ(r.unspoken, 1u);

    espeak.command = std::vector<std::string>{(dir / "no-such-tts").string()};
    // A program that was set but cannot be started is an error. It does not fall back to silence,
    // which is only for settings without a command.
    auto missing = speak_text(r, espeak, "x", std::nullopt, false, warned);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "could not start the text-to-speech program " + (dir / "no-such-tts").string() +
                                   ": No such file or directory");
}

}  // namespace
}  // namespace kestro

#include <cstdlib>

namespace kestro {
namespace {

// ASSERT macros work only in functions that return nothing, so a bad text is recorded with EXPECT
// and the test goes on with an empty value.
Value json(const std::string& text) {
    auto parsed = kz::json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Value();
}

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // Takes down the old values and clears the KESTRO_ variables, so settings from the machine
    // cannot reach a test. PATH stays, because some tests still need to find espeak-ng.
    EnvGuard() {
        for (const char* name : {"PATH", "KESTRO_PIPER", "KESTRO_PIPER_VOICE", "KESTRO_TTS_CACHE"}) {
            const char* v = std::getenv(name);
            // The value is copied at once, since the pointer from getenv may not outlive a later
            // setenv. An empty optional means the variable was not set, which differs from one set
            // to an empty text.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            if (std::string_view(name) != "PATH") ::unsetenv(name);
        }
    }
    // A copy would put the old values back when it ends, in the middle of the test that still
    // relies on its own.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        for (const auto& [name, v] : saved_)
            if (v)
                ::setenv(name.c_str(), v->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    // Only the four names read in the constructor are put back. Any other variable set here would
    // stay changed for the tests that run later.
    void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(NarrationSettings, RefusalsInTheirOrder) {
    EnvGuard env;
    // With no program to be found, the outcome cannot depend on what is installed on the machine.
    env.set("PATH", "/nonexistent");
    const std::string object_msg =
        "\"narration\" is an object: {\"piper\": ..., \"voice\": ..., \"pronunciations\": ...}";
    const std::string pad_msg = "\"pad\" is 0 to 5 seconds";
    const std::string loud_msg = "\"loudness\" is -40 to -5 LUFS, or false";
    const std::string command_msg = "\"command\" is a list: the program and its arguments, with {wav} for the file";
    struct Case {
        const char* json;
        std::string error;
    };
    // These settings are refused outright, unlike a missing program, which leaves the read
    // successful with a problem noted. For loudness, false is the only value allowed beside a
    // number. A command list without a single text counts as empty. The last row shows that
    // pronunciations are checked before the command.
    const Case cases[] = {
        {"\"x\"", object_msg},
        {"[]", object_msg},
        {"{\"pad\": 5.01}", pad_msg},
        {"{\"pad\": -0.1}", pad_msg},
        {"{\"pad\": \"0.5\"}", pad_msg},
        {"{\"pad\": 1e999}", pad_msg},
        {"{\"pad\": \"x\", \"loudness\": true}", pad_msg},  // pad is checked first
        {"{\"loudness\": -4.9}", loud_msg},
        {"{\"loudness\": true}", loud_msg},
        {"{\"loudness\": \"-16\"}", loud_msg},
        {"{\"command\": []}", command_msg},
        {"{\"command\": [1, 2]}", command_msg},
        {"{\"pronunciation\": \"dB\"}", "a pronunciation list is an object {\"written\": \"spoken\"}"},
        {"{\"pronunciation\": {\"dB\": 3}, \"command\": []}", "\"dB\": the spoken form is text"},
    };
    for (const Case& c : cases) {
        auto read = read_narration_settings(json(c.json), "");
        ASSERT_FALSE(read.ok()) << c.json;
        EXPECT_EQ(read.error(), c.error) << c.json;
    }

    auto dir = scratch("settings-files");
    // The JSON stops in the middle, so the message starts with the file's path and goes on with
    // the parser's words, which are not compared.
    std::ofstream(dir / "bad.json") << "{\"dB\": ";
    auto unreadable = read_narration_settings(json("{\"pronunciations\": \"none.json\"}"), dir.string());
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error(), "could not read " + (dir / "none.json").string() + ": No such file or directory");
    auto broken = read_narration_settings(json("{\"pronunciations\": \"bad.json\"}"), dir.string());
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().rfind((dir / "bad.json").string() + ": ", 0), 0u) << broken.error();
}

TEST(NarrationSettings, ValuesCommandsAndFiles) {
    EnvGuard env;
    env.set("PATH", "/nonexistent");
    // Leaving the settings out altogether is fine and gives the defaults. The missing program is
    // told through problem, and command stays empty.
    auto plain = read_narration_settings(std::nullopt, "");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value().pad, 0.45f);
    EXPECT_EQ(plain.value().loudness, -16.0f);
    EXPECT_FALSE(plain.value().command);
    EXPECT_EQ(plain.value().problem, no_program_problem());
    EXPECT_FALSE(plain.value().cache);

    struct Case {
        const char* json;
        float pad;
        std::optional<float> loudness;
    };
    // The limits themselves are allowed. Both false and null turn the loudness step off, which is
    // not the same as leaving the key out: that gives -16. Unknown keys are passed over.
    const Case cases[] = {
        {"{\"pad\": 0, \"loudness\": -5}", 0.0f, -5.0f},
        {"{\"pad\": 5, \"loudness\": -40}", 5.0f, -40.0f},
        {"{\"loudness\": false}", 0.45f, std::nullopt},
        {"{\"loudness\": null, \"unknown\": [1]}", 0.45f, std::nullopt},
    };
    for (const Case& c : cases) {
        auto read = read_narration_settings(json(c.json), "");
        ASSERT_TRUE(read.ok()) << c.json;
        EXPECT_EQ(read.value().pad, c.pad) << c.json;
        EXPECT_EQ(read.value().loudness, c.loudness) << c.json;
    }

    // A command is taken as given: texts only, nothing on disk examined.
    auto command =
        read_narration_settings(json("{\"command\": [\"espeak-ng\", 3, \"{wav}\"], \"voice\": \"gone\"}"), "");
    ASSERT_TRUE(command.ok());
    EXPECT_EQ(command.value().command, (std::vector<std::string>{"espeak-ng", "{wav}"}));
    EXPECT_FALSE(command.value().problem);
    EXPECT_EQ(command.value().voice_name, "espeak-ng");
    auto named = read_narration_settings(json("{\"command\": [\"tts\"], \"voice_name\": \"Alan\"}"), "");
    EXPECT_EQ(named.value().voice_name, "Alan");
    // A command that is a text is ignored: the program is looked up as usual.
    EXPECT_EQ(read_narration_settings(json("{\"command\": \"tts\"}"), "").value().problem, no_program_problem());

    // Files and the cache inside the script's folder; the environment's cache as written.
    auto dir = scratch("settings-values");
    std::ofstream(dir / "say.json") << "{\"_note\": [1], \"dB\": \"decibels\"}";
    // The file named under "pronunciations" wins, and "pronunciation" is then not even read, or
    // its number would have been refused. Keys that start with an underscore are notes and may
    // hold anything.
    auto files = read_narration_settings(
        json("{\"pronunciations\": \"say.json\", \"pronunciation\": {\"x\": 1}, \"cache\": \"c\"}"), dir.string());
    ASSERT_TRUE(files.ok()) << files.error();
    EXPECT_EQ(files.value().pronunciations, (Pronunciations{{"dB", "decibels"}}));
    EXPECT_EQ(files.value().cache, (dir / "c").string());
    env.set("KESTRO_TTS_CACHE", "rel/cache");
    // An empty "pronunciations" does not count as given, so the other key is used. The cache from
    // the environment is not joined to the base folder "b".
    auto inline_list =
        read_narration_settings(json("{\"pronunciations\": {}, \"pronunciation\": [[\"km\", \"kilometres\"]]}"), "b");
    ASSERT_TRUE(inline_list.ok());
    EXPECT_EQ(inline_list.value().pronunciations, (Pronunciations{{"km", "kilometres"}}));
    EXPECT_EQ(inline_list.value().cache, "rel/cache");
}

TEST(NarrationSettings, ProgramAndVoiceLookups) {
    EnvGuard env;
    auto dir = scratch("settings-programs");
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const auto probed = dir / "probed";
    // Writes its arguments to a file, so the test can tell whether and how it was started. It uses
    // nothing but the shell's own commands, because PATH will hold only this one folder.
    write_script(bin / "piper", "echo \"$@\" > '" + probed.string() + "'\nexit 3\n");
    write_script(dir / "tts", "exit 0\n");
    std::ofstream(dir / "en_GB-alan-low.onnx") << "voice";
    env.set("PATH", bin.string());

    // Piper on the PATH starts (its exit status does not matter); no voice.
    auto no_voice = read_narration_settings(std::nullopt, dir.string());
    ASSERT_TRUE(no_voice.ok());
    EXPECT_EQ(no_voice.value().problem,
              "no voice is given (\"voice\" in the script's narration, or KESTRO_PIPER_VOICE)");
    EXPECT_EQ(slurp(probed), "--help\n");
    // Removed so that the file's absence after the loop proves that no further probe took place.
    std::filesystem::remove(probed);

    struct Case {
        std::string json;
        std::optional<std::string> problem;
    };
    const std::string base = dir.string();
    const Case cases[] = {
        // A named program that is missing: reported before the voice, and the PATH is not probed.
        {"{\"piper\": \"missing\"}", "the Piper program " + base + "/missing is not there"},
        {"{\"piper\": \"tts\", \"voice\": \"nope.onnx\"}", "the voice " + base + "/nope.onnx is not there"},
        {"{\"piper\": \"" + base + "/tts\", \"voice\": \"en_GB-alan-low.onnx\"}", std::nullopt},
    };
    // A command is there exactly when no problem is, so callers may test either of the two.
    for (const Case& c : cases) {
        auto read = read_narration_settings(json(c.json), base);
        ASSERT_TRUE(read.ok()) << c.json;
        EXPECT_EQ(read.value().problem, c.problem) << c.json;
        EXPECT_EQ(read.value().command.has_value(), !c.problem) << c.json;
    }
    EXPECT_FALSE(std::filesystem::exists(probed));

    // Relative paths are joined to the base folder. Only options that are finite numbers reach the
    // command: the speaker is a text and 1e999 does not fit a double, so both are left out and the
    // rest keep a fixed order.
    auto full = read_narration_settings(json("{\"piper\": \"tts\", \"voice\": \"en_GB-alan-low.onnx\", "
                                             "\"length_scale\": 1, \"noise_scale\": 0.667, \"speaker\": \"2\", "
                                             "\"noise_w\": 1e999, \"sentence_silence\": 0.25}"),
                                        base);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full.value().command,
              (std::vector<std::string>{base + "/tts", "--model", base + "/en_GB-alan-low.onnx", "--output_file",
                                        "{wav}", "--quiet", "--length_scale", "1", "--noise_scale", "0.667",
                                        "--sentence_silence", "0.25"}));
    EXPECT_EQ(full.value().voice_name, "en_GB-alan-low");

    // The environment's program and voice, used as written.
    env.set("KESTRO_PIPER", "tts-nowhere");
    EXPECT_EQ(read_narration_settings(std::nullopt, base).value().problem,
              "the Piper program tts-nowhere is not there");
    env.set("KESTRO_PIPER", (dir / "tts").string());
    env.set("KESTRO_PIPER_VOICE", (dir / "en_GB-alan-low.onnx").string());
    // The base folder "elsewhere" does not exist. Paths from the environment do not go through it,
    // so the program and the voice are still found.
    auto from_env = read_narration_settings(json("{\"voice_name\": \"Alan\"}"), "elsewhere");
    ASSERT_TRUE(from_env.ok());
    EXPECT_EQ(from_env.value().command->front(), (dir / "tts").string());
    EXPECT_EQ(from_env.value().voice_name, "Alan");
}

// With no program in the settings, narration speaks with the first program
// the PATH has: piper when a voice is given, then espeak-ng, then espeak.
TEST(NarrationSettings, TheFirstSpeakerOnThePath) {
    EnvGuard env;
    auto dir = scratch("settings-path");
    std::ofstream(dir / "v.onnx") << "voice";
    // Makes the folder and puts the named programs into it. Called again with the name alone it
    // adds nothing and just returns the path, which lets later rows reuse a folder an earlier row
    // has filled.
    const auto folder = [&](const std::string& name, std::initializer_list<const char*> programs = {}) {
        const auto bin = dir / name;
        std::filesystem::create_directories(bin);
        for (const char* program : programs) write_script(bin / program, "exit 0\n");
        return bin.string();
    };
    using Words = std::vector<std::string>;
    struct Case {
        std::string path;
        const char* narration;
        std::optional<Words> command;
        std::string voice_name;
    };
    const std::string voice = "{\"voice\": \"v.onnx\"}";
    // The order of preference belongs to the programs, not to the way they were made: espeak-ng
    // wins over espeak in the same folder. A voice without any program still ends in the
    // no-program problem.
    const Case cases[] = {
        {folder("both", {"espeak", "espeak-ng"}), "{}", Words{"espeak-ng", "--stdin", "-w", "{wav}"}, "espeak-ng"},
        {folder("old", {"espeak"}), "{}", Words{"espeak", "--stdin", "-w", "{wav}"}, "espeak"},
        {folder("both") + ":" + folder("old"), "{\"voice_name\": \"Robot\"}",
         Words{"espeak-ng", "--stdin", "-w", "{wav}"}, "Robot"},
        // Piper speaks with a voice; without one, espeak-ng is taken.
        {folder("all", {"piper", "espeak-ng"}), voice.c_str(),
         Words{"piper", "--model", dir.string() + "/v.onnx", "--output_file", "{wav}", "--quiet"}, "v"},
        {folder("all"), "{}", Words{"espeak-ng", "--stdin", "-w", "{wav}"}, "espeak-ng"},
        {folder("none", {}), "{}", std::nullopt, ""},
        {folder("none"), voice.c_str(), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        env.set("PATH", c.path);
        auto read = read_narration_settings(json(c.narration), dir.string());
        ASSERT_TRUE(read.ok()) << c.path;
        EXPECT_EQ(read.value().command, c.command) << c.path << " " << c.narration;
        EXPECT_EQ(read.value().voice_name, c.voice_name) << c.path;
        EXPECT_EQ(read.value().problem.has_value(), !c.command) << c.path;
        if (!c.command) {
            EXPECT_EQ(read.value().problem, no_program_problem());
        }
    }
    // A folder or a file that is not executable is not a program.
    std::filesystem::create_directories(dir / "odd" / "espeak-ng");
    std::ofstream(dir / "odd" / "espeak") << "not a program";
    EXPECT_EQ(find_on_path("espeak-ng").value_or(""), "");
    // The search has to pass over a folder named espeak-ng and a file espeak without the right to
    // run, and go on to the next folder of the PATH. Stopping at the first matching name would
    // give a program that cannot start.
    env.set("PATH", (dir / "odd").string() + ":" + folder("old"));
    EXPECT_EQ(find_on_path("espeak").value_or(""), (dir / "old" / "espeak").string());
    EXPECT_FALSE(find_on_path("espeak-ng"));
}

TEST(Pronunciations, ReadSortAndApply) {
    struct ReadCase {
        const char* json;
        Pronunciations list;
        std::string error;
    };
    // The list comes back with longer written forms first, then by text, and equal ones keep the
    // order they were given in, as the two "a" entries show. An entry with nothing written is
    // dropped. The object form and the list of pairs give the same result.
    const ReadCase reads[] = {
        {"{\"_c\": 5, \"dB\": \"decibels\"}", {{"dB", "decibels"}}, ""},
        {"{\"\": \"x\"}", {}, ""},
        {"[[\"PI\", \"P I\"], [\"PID\", \"P I D\"], [\"b\", \"1\"], [\"a\", \"2\"], [\"a\", \"3\"]]",
         {{"PID", "P I D"}, {"PI", "P I"}, {"a", "2"}, {"a", "3"}, {"b", "1"}},
         ""},
        {"[[\"\\u00e9t\", \"x\"], [\"abc\", \"y\"]]", {{"abc", "y"}, {"\u00e9t", "x"}}, ""},  // characters, not bytes
        {"{\"x\": 1}", {}, "\"x\": the spoken form is text"},
        {"[[\"a\", \"b\", \"c\"]]", {}, "each entry is [\"written\", \"spoken\"]"},
        {"[\"a\"]", {}, "each entry is [\"written\", \"spoken\"]"},
        {"\"dB\"", {}, "a pronunciation list is an object {\"written\": \"spoken\"}"},
    };
    for (const ReadCase& c : reads) {
        auto read = read_pronunciations(json(c.json));
        // An empty error marks a row that has to be read without complaint.
        if (c.error.empty()) {
            ASSERT_TRUE(read.ok()) << c.json;
            EXPECT_EQ(read.value(), c.list) << c.json;
        } else {
            ASSERT_FALSE(read.ok()) << c.json;
            EXPECT_EQ(read.error(), c.error) << c.json;
        }
    }

    const Pronunciations units =
        read_pronunciations(json("{\"dB\": \"decibels\", \"km/h\": \"kilometres per hour\"}")).value();
    const Pronunciations pid = read_pronunciations(json("{\"PI\": \"P I\", \"PID\": \"P I D\"}")).value();
    struct ApplyCase {
        const Pronunciations* list;
        const char* text;
        const char* spoken;
    };
    const Pronunciations none;
    // A form is replaced only where no letter touches it, and é counts as a letter. A digit may
    // stand right before it and then gets a blank, so 20dB is not spoken as one word. Upper and
    // lower case matter, and PID is taken whole, not as PI with a D left over.
    const ApplyCase applies[] = {
        {&units, "Gain 20 dB.", "Gain 20 decibels."},
        {&units, "20dB", "20 decibels"},
        {&units, "40km/h", "40 kilometres per hour"},
        {&units, "dBm", "dBm"},
        {&units, "DB", "DB"},
        {&units, "adB", "adB"},
        {&units, "\u00e9dB dB\u00e9 (dB)", "\u00e9dB dB\u00e9 (decibels)"},
        {&pid, "PID tuning", "P I D tuning"},
        {&pid, "a PI loop", "a P I loop"},
        {&none, "dB", "dB"},
    };
    for (const ApplyCase& c : applies) EXPECT_EQ(apply_pronunciations(*c.list, c.text), c.spoken) << c.text;
}

TEST(NarrationSettings, PathsAndVoiceNames) {
    // An absolute path wins over the base, and an empty base leaves the name alone. A slash is put
    // in only where the base does not already end in one.
    EXPECT_EQ(join_base("/b", "/x"), "/x");
    EXPECT_EQ(join_base("b", "x"), "b/x");
    EXPECT_EQ(join_base("b/", "x"), "b/x");
    EXPECT_EQ(join_base("", "x"), "x");
    EXPECT_EQ(join_base("b", ""), "b/");
    // The folder and each .onnx ending go away, even two in a row, while a name that only begins
    // with a dot is kept. A path that ends in a slash or in two dots names no file and gives an
    // empty name.
    EXPECT_EQ(voice_name_from_path("/v/en_GB-alan-low.onnx"), "en_GB-alan-low");
    EXPECT_EQ(voice_name_from_path("/v/voice.onnx.onnx"), "voice");
    EXPECT_EQ(voice_name_from_path("/v/.voice"), ".voice");
    EXPECT_EQ(voice_name_from_path("/v/.."), "");
    EXPECT_EQ(voice_name_from_path("/v/"), "");
    // The byte 0xff cannot occur in UTF-8, so it becomes the three bytes of the replacement
    // character and the name can go into JSON.
    EXPECT_EQ(voice_name_from_path("a\xff.onnx"), "a\xef\xbf\xbd");
}

TEST(SpeakText, PiperWrapperCaptionsAndNarratedTitles) {
    EnvGuard env;
    auto dir = scratch("speak-piper");
    // A piper-style wrapper around espeak-ng: --model M --output_file F --quiet.
    write_script(dir / "piper",
                 "while [ $# -gt 0 ]; do [ \"$1\" = --output_file ] && out=\"$2\"; shift; done\n"
                 "exec espeak-ng --stdin -w \"$out\"\n");
    std::ofstream(dir / "voice.onnx") << "v";
    env.set("KESTRO_PIPER", (dir / "piper").string());
    env.set("KESTRO_PIPER_VOICE", (dir / "voice.onnx").string());
    // PATH is left as it was in this test, since the wrapper itself has to find espeak-ng.
    auto read = read_narration_settings(json("{\"cache\": \"cache\", \"pronunciation\": {\"dB\": \"decibels\"}}"),
                                        dir.string());
    ASSERT_TRUE(read.ok()) << read.error();
    const NarrationSettings settings = read.value();
    ASSERT_TRUE(settings.command);

    Picture window{64, 36, std::vector<std::uint8_t>(64 * 36 * 4, 60)};
    auto started = start_recording(RecordingOptions{"", 30, true, false, false}, window);
    Recording& r = started.value();
    r.narration = settings;
    bool warned = false;
    // The fourth argument asks for a caption as well, so one call fills a clip, a narration cue
    // and a caption cue.
    auto spoken = speak_text(r, settings, "Gain of 20 dB.", std::string("Gain of 20 dB."), false, warned);
    ASSERT_TRUE(spoken.ok()) << spoken.error();
    EXPECT_TRUE(spoken.value().find("spoken")->as_bool());
    EXPECT_FALSE(warned);
    ASSERT_EQ(r.clips.size(), 1u);
    // The caption shows for the narration's seconds (with the pad) from its start.
    const double seconds = *json_number(spoken.value(), "seconds");
    ASSERT_EQ(r.caption_cues.size(), 1u);
    EXPECT_EQ(r.caption_cues[0].start, 0u);
    // The caption stays to the end of the pad, whereas the narration's own cue leaves a few frames
    // earlier.
    EXPECT_EQ(r.caption_cues[0].end, r.narration_end);
    // The report gives seconds and the timeline whole frames, so the two may differ by the
    // rounding, up to one frame.
    EXPECT_NEAR(static_cast<double>(r.narration_end), seconds * 30, 1.0);
    // Exactly one entry: the finished clip, with no part file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "cache"), {}), 1);

    // A narrated title waits for the caption and narration before it, then
    // starts with its own speech and lasts as long as the speech.
    NarrationSettings silent;
    // The title asks for 1 s, but ten words with the pad need 4.45 s, and the longer time counts.
    // The chapter has to be set after the wait, at the frame where the title begins.
    auto title = title_step(r, silent, "Title", "", 1.0f, std::string("Chapter"),
                            std::string("one two three four five six seven eight nine ten"), warned);
    ASSERT_TRUE(title.ok()) << title.error();
    EXPECT_EQ(kz::json::write(title.value()).rfind("{\"seconds\":4.45,\"spoken\":false,", 0), 0u);
    EXPECT_TRUE(warned);
    const std::uint64_t start = r.narration_cues.back().start;
    EXPECT_EQ(start, r.caption_cues[0].end);
    EXPECT_EQ(r.chapters.back().frame, start);
    EXPECT_EQ(r.counter.frames, start + 134);  // round(4.45 x 30)
    EXPECT_EQ(r.narration_end, start + 134);
    // Without a narration text: no speech, null, and the seconds as given.
    auto plain = title_step(r, silent, "Next", "", 1.0f, std::nullopt, std::nullopt, warned);
    // This title has nothing to say, so it holds for its own second: 30 frames on top of 134.
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(plain.value().is_null());
    EXPECT_EQ(r.counter.frames, start + 164);
    auto report = stop_recording(r);
    ASSERT_TRUE(report.ok()) << report.error();
}

}  // namespace
}  // namespace kestro
