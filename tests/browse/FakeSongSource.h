#pragma once

#include "browse/SongSource.h"
#include "core/SignalOnce.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Opens once; a held request waits for it.
class SourceGate : public QObject
{
    Q_OBJECT
public:
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    bool isOpen() const { return m_open; }
Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

inline LibrarySong numberedSong(int i, const QString& prefix = u"s"_s)
{
    LibrarySong song(u"subsonic"_s, u"srv"_s, u"default"_s);
    song.id = prefix + u"%1"_s.arg(i, 4, 10, QChar(u'0'));
    song.rowId = u"subsonic_srv_default_"_s + song.id;
    song.title = u"Song %1"_s.arg(i);
    song.duration = 180;
    return song;
}

// A list of `count` songs paged as the repository pages: page p of size n holds
// the rows from n x (p - 1) on, size 0 all of them. Every request is recorded;
// with `hold` set each one waits until the test opens its gate.
class FakeSongSource : public SongListSource
{
public:
    struct Asked
    {
        SongSourceRequest request;
        std::shared_ptr<SourceGate> gate;
    };

    int count = 250;
    bool withTotal = true;
    bool hold = false;
    int failuresLeft = 0;
    // The ids' prefix at the time of the request (a keyword's own list).
    QString prefix = u"s"_s;
    SongSourceSettings fixedSettings;
    QList<Asked> asked;
    int localInfoReads = 0;
    int songReads = 0;
    // Every song answered, as the library stores it, less the ones taken out of it.
    QHash<QString, LibrarySong> answered;
    // Off where the songs are only shown (a bench's many thousands).
    bool keepAnswered = true;
    QSet<QString> forgotten;
    // The positions of the songs that are favourites.
    QSet<int> starred;

    SongSourceSettings settings() const override { return fixedSettings; }

    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest request) override
    {
        auto gate = std::make_shared<SourceGate>();
        asked.append({ request, gate });
        const bool fail = failuresLeft > 0;
        if (fail)
            --failuresLeft;
        const int count = this->count;
        const bool withTotal = this->withTotal;
        const QString prefix = this->prefix;
        if (hold)
            co_await signalOnce(gate.get(), &SourceGate::opened);
        if (fail)
            throw std::runtime_error("songs error");
        if (request.operation == SongSourceOperation::none)
            co_return std::nullopt;
        PagedList<SongListItem> list;
        list.page = request.page;
        list.pageSize = request.pageSize;
        if (withTotal)
            list.total = count;
        const int first = request.pageSize > 0 ? (request.page - 1) * request.pageSize : 0;
        const int end = request.pageSize > 0 ? std::min(count, request.page * request.pageSize) : count;
        for (int i = first; i < end; ++i) {
            LibrarySong song = numberedSong(i, prefix);
            if (starred.contains(i))
                song.starred = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
            list.items.append(song);
            if (keepAnswered)
                answered.insert(song.rowId, song);
        }
        co_return list;
    }

    QCoro::Task<QList<LibrarySong>> findSongs(QStringList rowIds) override
    {
        ++songReads;
        QList<LibrarySong> found;
        for (const QString& rowId : rowIds) {
            if (answered.contains(rowId) && !forgotten.contains(rowId))
                found.append(answered.value(rowId));
        }
        co_await attachLocalSongInfos(found);
        co_return found;
    }

    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>& songs) override
    {
        ++localInfoReads;
        for (LibrarySong& song : songs) {
            if (!song.localSongInfo) {
                song.localSongInfo = LocalSongInfo {};
                song.localSongInfo->id = song.rowId;
            }
        }
        co_return;
    }

    // Answers the request at `i` (in asking order).
    void release(int i) { asked.at(i).gate->open(); }
};
