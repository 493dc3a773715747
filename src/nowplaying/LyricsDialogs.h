#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "lyrics/LyricLine.h"
#include "lyrics/TranslationLines.h"
#include "nowplaying/LyricsViews.h"
#include "playback/AudioInfo.h"
#include "servers/ServerResults.h"
#include "shell/LyricTextLinesModel.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// One lyric found by the switch-lyrics search, with its timed lines for the preview.
struct LyricCandidate
{
    LyricsInfo info;
    LyricLineModel model;
    // The current line of its preview, -1 for none.
    int previewIndex = -1;
    // The lines as the preview lists them; shared by the copies of the row.
    std::shared_ptr<LyricTextLinesModel> lines {};
};

// The switch-lyrics dialog: searches the lyric sources for the song that
// played when it opened, previews each lyric running with the position, and
// saves the chosen one (or "No lyrics") as the song's saved lyrics.
class SwitchLyricsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Setting it takes the current song and starts the first search.
    Q_PROPERTY(LyricsViews* lyrics READ lyrics WRITE setLyrics NOTIFY songChanged)
    Q_PROPERTY(QString songTitle READ songTitle NOTIFY songChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY fieldsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(ListModelBase* candidates READ candidates CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY candidatesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    // The other source can be chosen only with a lyric interface configured.
    Q_PROPERTY(bool hasCustomSource READ hasCustomSource NOTIFY songChanged)
    Q_PROPERTY(QString sourceLinkText READ sourceLinkText NOTIFY sourceChanged)
public:
    explicit SwitchLyricsModel(QObject* parent = nullptr);

    LyricsViews* lyrics() const { return m_lyrics; }
    void setLyrics(LyricsViews* lyrics);
    QString songTitle() const { return m_song ? m_song->title : QString(); }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString artist() const { return m_artist; }
    void setArtist(const QString& artist);
    bool loading() const { return m_loading; }
    ListModelBase* candidates() const { return m_rows; }
    int count() const { return int(m_candidates.size()); }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    bool hasCustomSource() const;
    QString sourceLinkText() const;
    DataSourceType source() const { return m_source; }
    const QList<LyricCandidate>& candidateList() const { return m_candidates; }
    // The position the previews run at: the player's while the dialog's song plays, else 3 s.
    qint64 previewPositionMs() const;

    // One search at a time; a second press while one runs does nothing.
    Q_INVOKABLE void search();
    // False (and "No lyrics found") when the chosen candidate has no lyric.
    Q_INVOKABLE bool save();
    // Saves "No lyrics" in place of the lyrics.
    Q_INVOKABLE void disable();
    Q_INVOKABLE void switchSource();

    QCoro::Task<void> searchLyricsCandidates();
    QCoro::Task<void> applyChosenLyrics(std::optional<QString> lyric, std::optional<QString> lyricsId);

Q_SIGNALS:
    void songChanged();
    void fieldsChanged();
    void loadingChanged();
    void candidatesChanged();
    void selectedIndexChanged();
    void sourceChanged();
    void applied();

private:
    void updatePreviews();

    QPointer<LyricsViews> m_lyrics;
    std::optional<AudioInfo> m_song;
    QString m_title;
    QString m_artist;
    bool m_loading = false;
    DataSourceType m_source = DataSourceType::none;
    QList<LyricCandidate> m_candidates;
    RowListModel<LyricCandidate>* m_rows;
    int m_selected = 0;
    QMetaObject::Connection m_position;
};

// The lyrics information page of one song: its whole lyric text with the
// offset applied or not, translations separated or not, machine-translated or
// not; copied or saved as the song's saved lyrics.
class LyricsInfoPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LyricsViews* lyrics READ lyrics WRITE setLyrics NOTIFY lyricsChanged)
    // The song's server item id; the song is loaded once both are set.
    Q_PROPERTY(QString songId READ songId WRITE setSongId NOTIFY lyricsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool offsetApplied READ offsetApplied WRITE setOffsetApplied NOTIFY textChanged)
    Q_PROPERTY(bool separated READ separated WRITE setSeparated NOTIFY textChanged)
    Q_PROPERTY(bool translated READ translated NOTIFY textChanged)
public:
    explicit LyricsInfoPageModel(QObject* parent = nullptr);

    LyricsViews* lyrics() const { return m_lyrics; }
    void setLyrics(LyricsViews* lyrics);
    QString songId() const { return m_songId; }
    void setSongId(const QString& id);
    bool loaded() const { return m_song.has_value(); }
    QString text() const;
    bool offsetApplied() const { return m_offsetApplied; }
    void setOffsetApplied(bool on);
    bool separated() const { return m_separated; }
    void setSeparated(bool on);
    bool translated() const { return m_translated; }

    Q_INVOKABLE void copy();
    // Without a translation service a toast says so; a second time reuses the text.
    Q_INVOKABLE void translate();
    Q_INVOKABLE void cancelTranslation();
    Q_INVOKABLE void save();

    QCoro::Task<void> load();
    QCoro::Task<void> runTranslation();
    QCoro::Task<bool> saveChanges();

Q_SIGNALS:
    void lyricsChanged();
    void textChanged();
    void saved();

private:
    void loadWhenReady();

    QPointer<LyricsViews> m_lyrics;
    QString m_songId;
    bool m_loadStarted = false;
    std::optional<LibrarySong> m_song;
    bool m_offsetApplied = true;
    bool m_separated = false;
    bool m_translated = false;
    QString m_translatedText;
    TranslationCache m_cache;
    bool m_translating = false;
};
