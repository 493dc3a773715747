/*
 * Times how long it takes to read the lyrics of a set of tagged audio files, with the program's
 * own reader and, when TOLVANE_BENCH_TAGLIB is defined, with TagLib. Both loops walk the same
 * static list of copies, so their times and withLyrics counters can be set side by side. The list
 * is built on the first call of library(), which main makes ahead of the run.
 */
#include "tags/TagReading.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#ifdef TOLVANE_BENCH_TAGLIB
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#endif

#include <memory>
#include <vector>

// Lyrics read from 2,000 files of mixed formats (MP3 with ID3v2.3/2.4, FLAC, Ogg
// Opus and Vorbis, MP4): the generated test files, copied round-robin.
namespace {

constexpr int fileCount = 2000;

struct Library
{
    // Owns the folder of the copies: its destructor deletes them, so it has to live as long as the
    // list.
    std::unique_ptr<QTemporaryDir> dir;
    std::vector<QString> files;
};

const Library& library()
{
    static const Library lib = [] {
        Library out;
        out.dir = std::make_unique<QTemporaryDir>();
        const QString sources = out.dir->filePath(QStringLiteral("sources"));
        QProcess::execute(
            QStringLiteral(TOLVANE_SYSTEM_PYTHON3), { QStringLiteral(TOLVANE_TAG_FIXTURE_SCRIPT), sources });
        QList<QString> originals;
        QDirIterator it(sources, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(u".json"))
                originals.append(path);
        }
        // A directory iterator promises no order; sorting fixes which original copy i comes from.
        // With 7 originals, copy 1999 takes index 4 (1999 % 7). With none, the loop condition
        // stops before the modulo could divide by zero.
        originals.sort();
        for (int i = 0; i < fileCount && !originals.isEmpty(); ++i) {
            const QString& from = originals[i % originals.size()];
            const QString to = out.dir->filePath(QString::number(i) + u'.' + QFileInfo(from).suffix());
            QFile::copy(from, to);
            out.files.push_back(to);
        }
        return out;
    }();
    return lib;
}

void BM_TolvaneLyrics(benchmark::State& state)
{
    const auto& files = library().files;
    qint64 found = 0;
    for (auto _ : state) {
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                continue;
            const TagReadResult result = readAudioTagsFrom(file);
            found += result.lyrics.has_value();
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(files.size()));
    // The sum runs over all passes, so it is divided back to one: 4500 hits in 3 passes give 1500.
    state.counters["withLyrics"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_TolvaneLyrics)->Unit(benchmark::kMillisecond);

#ifdef TOLVANE_BENCH_TAGLIB
void BM_TagLibLyrics(benchmark::State& state)
{
    const auto& files = library().files;
    // Encoded ahead of the timed loop, so that the conversion is not measured.
    std::vector<QByteArray> paths;
    for (const QString& path : files)
        paths.push_back(QFile::encodeName(path));
    qint64 found = 0;
    for (auto _ : state) {
        for (const QByteArray& path : paths) {
            // False leaves out the audio properties, such as length and bitrate; only tags are
            // wanted.
            TagLib::FileRef ref(path.constData(), false);
            if (ref.isNull())
                continue;
            const TagLib::PropertyMap properties = ref.file()->properties();
            found += properties.contains("LYRICS");
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(files.size()));
    state.counters["withLyrics"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_TagLibLyrics)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    // The files are made before any timing starts.
    library();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
