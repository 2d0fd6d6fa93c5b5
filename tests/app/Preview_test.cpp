// Listening to a sound in the window, through a PulseAudio server of the
// test's own with a null sink whose monitor is recorded: Space (or the menu
// entry "试听") plays the selected sound, WAV, MP3 and FLAC, and its samples
// reach the output as the decoder gives them; the strip under the MP3 list
// shows the sound's waveform while it plays and gives the room back after;
// a click on the waveform plays on from there; Space and Esc stop it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "app/Resource.h"
#include "audio/SoundDecoder.h"
#include "audio/Waveform.h"
#include "support/Reasons.h"
#include "support/FlacWriter.h"
#include "support/Mp3Encoder.h"
#include "support/SoundServer.h"

namespace {

using testsupport::SoundServer;

// Noise over a rising tone: no stretch of it looks like another, and hardly
// a frame is silent.
std::vector<int16_t> Signal(uint32_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    std::vector<int16_t> samples(size_t{frames} * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SoundServer::kRate;
        samples[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * (300 + 200 * t) * t) + noise(random));
        samples[2 * i + 1] = static_cast<int16_t>(7000 * std::sin(2 * M_PI * (500 - 100 * t) * t) + noise(random));
    }
    return samples;
}

std::vector<int16_t> DecodedSamples(const std::string& path) {
    const auto decoder = OpenSoundFile(path);
    std::vector<int16_t> all, piece(8192);
    for (long got; decoder && (got = decoder->Read(piece.data(), 4096)) > 0;)
        all.insert(all.end(), piece.begin(), piece.begin() + got * decoder->Channels());
    return all;
}

bool SameFrame(const std::vector<int16_t>& a, size_t i, const std::vector<int16_t>& b, size_t j) {
    return a[2 * i] == b[2 * j] && a[2 * i + 1] == b[2 * j + 1];
}

// How many frames of played, from frame `from` on, the recording holds in
// order, sample for sample: it may hold silence before them and between
// them (an output that ran short), and the sink's own silence after.
size_t FramesHeard(const std::vector<int16_t>& recorded, const std::vector<int16_t>& played, size_t from = 0) {
    const size_t frames = played.size() / 2, heard = recorded.size() / 2;
    size_t first = from;  // the first frame that is not silent
    while (first < frames && played[2 * first] == 0 && played[2 * first + 1] == 0) ++first;
    constexpr size_t kProbe = 32;
    if (first + kProbe > frames) return 0;
    for (size_t start = 0; start + kProbe <= heard; ++start) {
        size_t k = 0;
        while (k < kProbe && SameFrame(recorded, start + k, played, first + k)) ++k;
        if (k < kProbe) continue;
        size_t i = first, r = start;
        while (i < frames && r < heard) {
            if (SameFrame(recorded, r, played, i)) {
                ++i, ++r;
            } else if (recorded[2 * r] == 0 && recorded[2 * r + 1] == 0) {
                ++r;
            } else {
                break;
            }
        }
        return i - from;
    }
    return 0;
}

class PreviewThroughASoundServer : public apptest::WindowTest {
protected:
    static void SetUpTestSuite() {
        server = new SoundServer();
        if (server->Running()) server->PointClientsHere();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->Running()) GTEST_SKIP() << "no sound server of the test's own: " << server->Problem();
        apptest::WindowTest::SetUp();
        item = std::make_unique<SwfItem>();
    }

    // A sound file of the given kind holding samples, listed in the MP3 list.
    std::string ListSound(const std::string& name, const std::vector<int16_t>& samples) {
        const std::string path = File(name);
        const std::string extension = name.substr(name.rfind('.') + 1);
        if (extension == "wav") {
            testsupport::WavSpec wav;
            wav.samples = testsupport::Pcm16(samples);
            testsupport::WriteFile(path, testsupport::BuildWav(wav));
        } else if (extension == "mp3") {
            EXPECT_TRUE(testsupport::WriteTaggedMp3(path, samples, 2, SoundServer::kRate));
        } else {
            EXPECT_TRUE(testsupport::WriteFlac(path, samples, 2, SoundServer::kRate));
        }
        SoundFileInfo record;
        record.channels = 2;
        record.bitsPerSample = 16;
        record.sampleRate = SoundServer::kRate;
        record.sampleCount = static_cast<uint32_t>(samples.size() / 2);
        record.isMp3 = extension == "mp3" ? 1 : 0;
        record.path = path;
        item->sounds.push_back(record);
        dlg->AddSoundRow(record, item.get());
        return path;
    }

    void PressSpaceOn(int row) {
        apptest::SelectRows(dlg->m_mp3List, {row});
        dlg->m_mp3List.setFocus();
        QTest::keyClick(&dlg->m_mp3List, Qt::Key_Space);
    }

    bool WaitUntilStopped(int milliseconds = 30000) {
        return QTest::qWaitFor([this] { return !dlg->m_preview.IsActive(); }, milliseconds);
    }

    static SoundServer* server;
    std::unique_ptr<SwfItem> item;
};

SoundServer* PreviewThroughASoundServer::server = nullptr;

TEST_F(PreviewThroughASoundServer, EachKindReachesTheOutputAsItDecodes) {
    const QRect listAtRest = dlg->m_mp3List.geometry();
    const std::string names[] = {"sound.wav", "sound.mp3", "sound.flac"};
    std::vector<std::vector<int16_t>> written;
    for (unsigned i = 0; i < 3; ++i) {
        written.push_back(Signal(SoundServer::kRate * 6 / 5, i + 1));
        ListSound(names[i], written.back());
    }
    // One after the other into one recording.
    ASSERT_TRUE(server->StartRecording());
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(names[row]);
        PressSpaceOn(row);
        ASSERT_TRUE(dlg->m_preview.IsActive()) << dialogs.History().size();
        EXPECT_TRUE(dlg->m_preview.isVisible());
        // The strip takes the bottom of the list's room while it plays.
        EXPECT_EQ(dlg->m_mp3List.geometry().top(), listAtRest.top());
        EXPECT_LT(dlg->m_mp3List.geometry().height(), listAtRest.height());
        EXPECT_EQ(dlg->m_preview.geometry().bottom(), listAtRest.bottom());
        EXPECT_TRUE(dlg->m_preview.Title().text().contains(QString::fromStdString(names[row])));
        ASSERT_TRUE(WaitUntilStopped());
        // Played to its end, the strip is gone and the list has its room back.
        EXPECT_FALSE(dlg->m_preview.isVisible());
        EXPECT_EQ(dlg->m_mp3List.geometry(), listAtRest);
    }
    const std::vector<int16_t> recorded = server->StopRecording();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(names[row]);
        const std::vector<int16_t> decoded = DecodedSamples(File(names[row]));
        if (row != 1) {
            EXPECT_TRUE(decoded == written[row]);  // WAV and FLAC are lossless
        }
        EXPECT_EQ(FramesHeard(recorded, decoded), decoded.size() / 2);
    }
    EXPECT_TRUE(dialogs.History().empty());
}

TEST_F(PreviewThroughASoundServer, AClickOnTheWaveformPlaysOnFromThere) {
    const std::vector<int16_t> samples = Signal(SoundServer::kRate * 4, 2);
    ListSound("long.flac", samples);
    ASSERT_TRUE(server->StartRecording());
    PressSpaceOn(0);
    ASSERT_TRUE(dlg->m_preview.IsActive());
    CWaveformView& waveform = dlg->m_preview.Waveform();
    // The waveform is read on a worker; the position moves while it plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waveform.PlayedImage().isNull(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waveform.Position() > SoundServer::kRate / 4; }, 20000));
    const int x = waveform.width() * 3 / 4;
    const int64_t target = waveform.FrameAt(x);
    EXPECT_NEAR(static_cast<double>(target), samples.size() / 2 * 0.75, SoundServer::kRate * 0.05);
    QTest::mouseClick(&waveform, Qt::LeftButton, Qt::NoModifier, QPoint(x, waveform.height() / 2));
    EXPECT_GE(waveform.Position(), target);
    EXPECT_LT(waveform.Position(), target + SoundServer::kRate / 2);
    ASSERT_TRUE(WaitUntilStopped());
    const std::vector<int16_t> recorded = server->StopRecording();
    // The rest of the sound from the frame clicked on is heard whole; the
    // stretch just before it never is.
    EXPECT_EQ(FramesHeard(recorded, samples, static_cast<size_t>(target)), samples.size() / 2 - target);
    EXPECT_LT(FramesHeard(recorded, samples, static_cast<size_t>(target - SoundServer::kRate / 2)),
              static_cast<size_t>(SoundServer::kRate / 4));
}

TEST_F(PreviewThroughASoundServer, SpaceAndEscStopIt) {
    const std::vector<int16_t> samples = Signal(SoundServer::kRate * 20, 3);
    ListSound("long.wav", samples);
    const QRect listAtRest = dlg->m_mp3List.geometry();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Esc");
        ASSERT_TRUE(server->StartRecording());
        PressSpaceOn(0);
        ASSERT_TRUE(dlg->m_preview.IsActive());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->m_preview.Waveform().Position() > SoundServer::kRate / 5; },
                                    20000));
        QTest::keyClick(&dlg->m_mp3List, key);
        EXPECT_FALSE(dlg->m_preview.IsActive());
        EXPECT_FALSE(dlg->m_preview.isVisible());
        EXPECT_EQ(dlg->m_mp3List.geometry(), listAtRest);
        QTest::qWait(300);  // what the output still held has been played by now
        const std::vector<int16_t> recorded = server->StopRecording();
        // Far less than the twenty seconds was heard, and it ended in silence.
        const size_t heard = FramesHeard(recorded, samples);
        EXPECT_GT(heard, 0u);
        EXPECT_LT(heard, samples.size() / 4);
        const std::vector<int16_t> last(recorded.end() - std::min<size_t>(recorded.size(), 2000), recorded.end());
        EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](int16_t s) { return s == 0; }));
    }
}

// The waveform of a sound silent for its first half and loud in its second:
// flat where it is silent, tall where it is loud, the played part in the
// darker colour left of the position.
TEST_F(PreviewThroughASoundServer, TheWaveformShowsTheWholeSound) {
    std::vector<int16_t> samples = Signal(SoundServer::kRate * 3, 4);
    std::fill(samples.begin(), samples.begin() + samples.size() / 2, 0);
    ListSound("half.wav", samples);
    PressSpaceOn(0);
    CWaveformView& waveform = dlg->m_preview.Waveform();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waveform.RestImage().isNull(); }, 20000));
    const QImage& rest = waveform.RestImage();
    const auto tallness = [&rest](int x) {
        int coloured = 0;
        for (int y = 0; y < rest.height(); ++y) coloured += rest.pixelColor(x, y) == CWaveformView::WaveColor();
        return coloured;
    };
    // Flat: the two channels' middle lines only. Loud: a quarter of full
    // scale and more, in each channel's half.
    EXPECT_LE(tallness(rest.width() / 4), 2);
    EXPECT_GE(tallness(rest.width() * 3 / 4), rest.height() / 5);
    // The same peaks, whichever way they are asked for, as the core scans them.
    Reason reason;
    const auto decoder = OpenSoundFile(File("half.wav"), &reason);
    ASSERT_NE(decoder, nullptr) << reason;
    WaveformPeaks peaks;
    ASSERT_TRUE(ScanWaveform(*decoder, peaks));
    const auto kept = dlg->m_preview.Cache().Request(File("half.wav"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->low == peaks.low && kept->high == peaks.high);
    dlg->StopPreview();
}

TEST_F(PreviewThroughASoundServer, TheMenuEntryListensAndTheEnableRuleWantsOneRow) {
    const std::vector<int16_t> samples = Signal(SoundServer::kRate, 5);
    ListSound("a.wav", samples);
    ListSound("b.wav", samples);
    QMenu* popup = dlg->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    QAction* entry = nullptr;
    for (QAction* action : popup->actions())
        if (action->data().toInt() == ID_PREVIEW_SOUND) entry = action;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("试听(&L)\tSpace"));
    apptest::SelectRows(dlg->m_mp3List, {0, 1});
    dlg->UpdatePopup(popup);
    EXPECT_FALSE(entry->isEnabled());
    apptest::SelectRows(dlg->m_mp3List, {1});
    dlg->UpdatePopup(popup);
    EXPECT_TRUE(entry->isEnabled());
    dlg->OnCommand(ID_PREVIEW_SOUND);
    EXPECT_TRUE(dlg->m_preview.IsActive());
    EXPECT_EQ(dlg->m_preview.Path(), File("b.wav"));
    // A movie selected: its sounds replace the list's rows, and the one
    // playing stops.
    dlg->AddSwfRow(File("movie.swf"), SwfHeaderInfo{}, item.get());
    apptest::SelectRows(dlg->m_swfList, {0});
    EXPECT_FALSE(dlg->m_preview.IsActive());
    EXPECT_FALSE(dlg->m_preview.isVisible());
}

}  // namespace
