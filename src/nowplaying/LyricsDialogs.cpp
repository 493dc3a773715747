/*
 * Backs two lyric screens: one searches the lyric sources for a song and stores a chosen
 * candidate, the other shows a song's whole lyric text, optionally translated, and stores it as
 * shown. Both need a LyricsViews object and a song first; a coroutine then fetches the song's
 * details through the repository, and user actions start further coroutines with startTask. Either
 * object can be destroyed while a coroutine waits, so results go into members only after a
 * QPointer check. m_loading and m_translating drop a repeated request while one is running. Both
 * screens store their text in the savedLyrics field of a LocalSongInfo record.
 */
#include "nowplaying/LyricsDialogs.h"

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/repository/LibraryRepository.h"
#include "lyrics/LyricSources.h"
#include "lyrics/Translators.h"
#include "model/Lrc.h"
#include "nowplaying/LyricsViews.h"
#include "playback/PlayerGlobals.h"
#include "servers/MusicServerClient.h"
#include "shell/ViewerLayout.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// Besides being a label, this is the text applyChosenLyrics stores as the lyric when it is given
// none, so the stored words follow the language in use at that moment.
QString noLyricsText()
{
    return QCoreApplication::translate("LyricsDialogs", "No lyrics");
}

QString noLyricsFoundText()
{
    return QCoreApplication::translate("LyricsDialogs", "No lyrics found");
}

// The preview's list of a lyric's lines. A view may still hold it while its
// row goes, so it is deleted once the events in hand are done.
std::shared_ptr<LyricTextLinesModel> previewLines(const LyricLineModel& model)
{
    QList<LyricTextLine> lines;
    for (const TimedLyricLine& line : model.lines())
        lines.append({ line.startMs, line.text, line.translation });
    auto* list = new LyricTextLinesModel(std::move(lines));
    // The list has no parent and reaches QML through the "lines" role. Ownership is pinned to C++
    // so that the QML engine can't collect it while the shared pointers still count on it.
    QQmlEngine::setObjectOwnership(list, QQmlEngine::CppOwnership);
    return std::shared_ptr<LyricTextLinesModel>(list, [](LyricTextLinesModel* gone) { gone->deleteLater(); });
}

// The line-by-line translation in the shell's loading toast; a failure in a
// failure toast.
class PromptedTranslation final : public TranslationFeedback
{
public:
    // Keeps only a reference, so the prompts must outlive this object; runTranslation holds it in
    // its own frame while the translation is awaited.
    explicit PromptedTranslation(UserPrompts& prompts)
        : m_prompts(prompts)
    {
    }
    void showProgress(const QString& message, double progress) override { m_prompts.showProgress(message, progress); }
    void hideProgress() override { m_prompts.dismissLoading(); }
    void showFailure(const QString& text) override { m_prompts.showFailureToast(text); }

private:
    UserPrompts& m_prompts;
};

} // namespace

SwitchLyricsModel::SwitchLyricsModel(QObject* parent)
    : QObject(parent)
    , m_rows(new RowListModel<LyricCandidate>(
          {
              { "title", [](const LyricCandidate& c) { return c.info.title; } },
              { "artist", [](const LyricCandidate& c) { return c.info.artist; } },
              { "plugin", [](const LyricCandidate& c) { return c.info.plugin; } },
              { "lines", [](const LyricCandidate& c) { return QVariant::fromValue<QObject*>(c.lines.get()); } },
              // Told only when it changes.
              { "previewIndex", [](const LyricCandidate& c) { return c.previewIndex; } },
          },
          this))
{
}

// Takes a snapshot of the song playing now; a later song change doesn't alter what the dialog
// searches or saves. Without a current song the title and artist fields keep their values and no
// search starts.
void SwitchLyricsModel::setLyrics(LyricsViews* lyrics)
{
    if (m_lyrics == lyrics)
        return;
    // Without this the previous views would go on driving updatePreviews. On the first call the
    // connection is still empty and disconnecting it does nothing.
    disconnect(m_position);
    m_lyrics = lyrics;
    m_song = lyrics ? lyrics->currentSong() : std::nullopt;
    if (m_song) {
        m_title = m_song->title;
        m_artist = m_song->artist;
    }
    if (lyrics)
        m_position = connect(lyrics, &LyricsViews::positionChanged, this, &SwitchLyricsModel::updatePreviews);
    Q_EMIT songChanged();
    Q_EMIT fieldsChanged();
    Q_EMIT sourceChanged();
    if (m_song)
        search();
}

void SwitchLyricsModel::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT fieldsChanged();
}

void SwitchLyricsModel::setArtist(const QString& artist)
{
    if (m_artist == artist)
        return;
    m_artist = artist;
    Q_EMIT fieldsChanged();
}

// The index isn't checked here; save() refuses one outside the candidate list.
void SwitchLyricsModel::setSelectedIndex(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    Q_EMIT selectedIndexChanged();
}

bool SwitchLyricsModel::hasCustomSource() const
{
    if (!m_lyrics)
        return false;
    const std::optional<QString>& url = m_lyrics->sources().lyricServices.customApiSettings().lyricUrl;
    return url && !url->trimmed().isEmpty();
}

// Names the source the link leads to, not the one in use. While no source is chosen yet, it offers
// the custom one, which is also where switchSource goes first.
QString SwitchLyricsModel::sourceLinkText() const
{
    return m_source == DataSourceType::custom
        ? QCoreApplication::translate("LyricsDialogs", "Use music service's lyrics interface")
        : QCoreApplication::translate("LyricsDialogs", "Use custom lyrics source");
}

qint64 SwitchLyricsModel::previewPositionMs() const
{
    const std::optional<AudioInfo> playing = m_lyrics ? m_lyrics->currentSong() : std::nullopt;
    // The player's position only fits the previews while the dialog's own song is the one playing.
    // Otherwise they stand still at 3000 ms.
    if (m_song && playing && playing->id == m_song->id)
        return m_lyrics->positionMs();
    return 3000;
}

void SwitchLyricsModel::updatePreviews()
{
    const qint64 position = previewPositionMs();
    for (int i = 0; i < m_rows->count(); ++i) {
        const LyricCandidate& shown = m_rows->at(i);
        // An empty lyric has no current line, so it stays at -1.
        const int index = shown.model.isEmpty() ? -1 : shown.model.currentIndex(position);
        if (index == shown.previewIndex)
            continue;
        // Works on a copy because the row itself is read-only here; setRow then tells the view.
        // Only the row list gets the new index: the entries in m_candidates keep the -1 they were
        // built with.
        LyricCandidate changed = shown;
        changed.previewIndex = index;
        m_rows->setRow(i, std::move(changed));
    }
}

void SwitchLyricsModel::search()
{
    if (m_loading)
        return;
    // Set before the task starts, so that a second call is already turned away by the check above.
    m_loading = true;
    Q_EMIT loadingChanged();
    QPointer<SwitchLyricsModel> self(this);
    // A failed source is said once; the candidates found before stay.
    startTask(this, searchLyricsCandidates(), std::function<void()>(), [self](const TaskFailure& failure) {
        logError(u"搜索歌词失败："_s + failure.text);
        if (!self)
            return;
        // A failure skips the reset at the end of searchLyricsCandidates. If the flag stayed set,
        // search() would refuse to run again.
        self->m_loading = false;
        Q_EMIT self->loadingChanged();
        if (self->m_lyrics)
            self->m_lyrics->sources().prompts.showFailureToast(
                QCoreApplication::translate("LyricsDialogs", "Lyrics search failed"));
    });
}

QCoro::Task<void> SwitchLyricsModel::searchLyricsCandidates()
{
    QPointer<SwitchLyricsModel> self(this);
    // search() has already set the loading flag, so this early exit has to clear it too.
    if (!m_lyrics || !m_song) {
        m_loading = false;
        Q_EMIT loadingChanged();
        co_return;
    }
    const LyricServices services = m_lyrics->sources().lyricServices;
    const std::shared_ptr<MusicServerClient> client = services.client();
    LibraryRepository* repository = services.repository();
    std::optional<LibrarySong> details;
    // Without a client or repository the details stay empty, and the search ends in the branch
    // that clears the list.
    if (client && repository)
        details = co_await repository->fetchSongDetail(*client, m_song->itemId);
    if (!self)
        co_return;
    if (details) {
        // A blank title, such as one of spaces only, is filled from the fetched details and shown
        // in the field. The artist is searched as it stands, even when empty.
        if (m_title.trimmed().isEmpty()) {
            m_title = details->title;
            Q_EMIT fieldsChanged();
        }
        FindLyricsOptions options;
        options.title = m_title;
        options.artist = m_artist;
        options.limit = 10;
        // With no source chosen the option is left unset. The source that findLyrics reports is
        // stored in m_source below, so the next search asks for that one by name.
        if (m_source != DataSourceType::none)
            options.source = m_source;
        const FoundLyrics found = co_await findLyrics(services, *details, options);
        if (!self)
            co_return;
        const bool ignoreEmpty = services.ignoresEmptyLines();
        m_candidates.clear();
        for (const LyricsInfo& info : found.lyrics) {
            // The translation is split from the main lyric first, because the line model takes the
            // two as separate texts. Both steps get the same empty-line setting.
            const SplitLyric split = splitLrcTranslation(info.lyric, ignoreEmpty);
            LyricLineModel lines = LyricLineModel::build(split.main, split.translation, ignoreEmpty);
            std::shared_ptr<LyricTextLinesModel> preview = previewLines(lines);
            m_candidates.append(LyricCandidate { info, std::move(lines), -1, std::move(preview) });
        }
        // The view's rows are replaced as a whole, as copies of m_candidates in the same order, so
        // one index serves both lists.
        m_rows->clear();
        m_rows->appendRows(m_candidates);
        m_source = found.source;
        // The first candidate is preselected, even when nothing was found; save() handles that
        // case.
        m_selected = 0;
        Q_EMIT selectedIndexChanged();
        Q_EMIT candidatesChanged();
        Q_EMIT sourceChanged();
        // Has to follow the filling of the rows: they start at -1 and get their current line here,
        // without waiting for the next position change.
        updatePreviews();
    } else {
        m_candidates.clear();
        m_rows->clear();
        Q_EMIT candidatesChanged();
    }
    m_loading = false;
    Q_EMIT loadingChanged();
}

// True means only that saving has started, so the dialog can close; storing goes on in the task.
// With no candidates, index 0 is not below size 0, so the toast is shown and the result is false.
bool SwitchLyricsModel::save()
{
    if (m_selected < 0 || m_selected >= m_candidates.size()
        || m_candidates.at(m_selected).info.lyric.trimmed().isEmpty()) {
        if (m_lyrics)
            m_lyrics->sources().prompts.showTextToast(noLyricsFoundText());
        return false;
    }
    const LyricsInfo& chosen = m_candidates.at(m_selected).info;
    startTask(this, applyChosenLyrics(chosen.lyric, chosen.id), u"保存歌词失败："_s);
    return true;
}

void SwitchLyricsModel::disable()
{
    startTask(this, applyChosenLyrics(std::nullopt, std::nullopt), u"禁用歌词失败："_s);
}

void SwitchLyricsModel::switchSource()
{
    // Anything but the custom source, including none, switches to custom; custom switches to the
    // server.
    m_source = m_source == DataSourceType::custom ? DataSourceType::server : DataSourceType::custom;
    Q_EMIT sourceChanged();
    search();
}

QCoro::Task<void> SwitchLyricsModel::applyChosenLyrics(std::optional<QString> lyric, std::optional<QString> lyricsId)
{
    if (!m_lyrics || !m_song)
        co_return;
    // The song, the views pointer and the services are copied before the first wait. The rest of
    // the body reads no member of the dialog.
    QPointer<LyricsViews> lyrics = m_lyrics;
    const AudioInfo song = *m_song;
    const QString text = lyric.value_or(noLyricsText());
    const LyricsViews::Sources& sources = lyrics->sources();
    const LyricServices services = sources.lyricServices;
    // The shell's prompts outlive the views.
    UserPrompts& prompts = sources.prompts;
    prompts.showLoading();
    const std::shared_ptr<MusicServerClient> client = services.client();
    LibraryRepository* repository = services.repository();
    std::optional<LibrarySong> details;
    if (client && repository)
        details = co_await repository->fetchSongDetail(*client, song.itemId);
    // Storing needs the fetched details. Without them this step is skipped, but the lyric is still
    // applied to the queue entry and confirmed below.
    if (details && repository) {
        // The existing local record is attached first, so that its other fields, such as the lyric
        // offset, survive the save.
        co_await repository->attachLocalSongInfo(*details);
        LocalSongInfo local = details->localSongInfo.value_or(LocalSongInfo {});
        // A new record has no id yet; it is stored under the song's row id.
        if (local.id.isEmpty())
            local.id = details->rowId;
        local.savedLyrics = text;
        co_await repository->saveLocalSongInfo(std::move(local));
    }
    prompts.dismissLoading();
    if (!lyrics)
        co_return;
    // Addressed by the id of the dialog's song, since another song may be playing by now.
    lyrics->applyLyricToEntry(song.id, text);

    const CustomApiSettings api = services.customApiSettings();
    // Runs only with a confirmation address that isn't blank and an HTTP service. Disabling lyrics
    // is confirmed too, with the "No lyrics" text and no lyrics id.
    if (api.lyricConfirmUrl && !api.lyricConfirmUrl->trimmed().isEmpty() && services.http) {
        LyricsConfirmation confirmation;
        confirmation.url = *api.lyricConfirmUrl;
        confirmation.title = song.title;
        confirmation.artist = song.artist;
        confirmation.album = song.album;
        confirmation.lyrics = text;
        confirmation.lyricsId = lyricsId;
        confirmation.path = song.path;
        confirmation.authentication = api.authentication;
        const bool confirmed = co_await confirmLyrics(*services.http, std::move(confirmation));
        // A refused confirmation is only reported; the stored and applied lyric stays.
        if (!confirmed && lyrics)
            lyrics->sources().prompts.showFailureToast(
                QCoreApplication::translate("LyricsDialogs", "Confirmation Failed"));
    }
}

LyricsInfoPageModel::LyricsInfoPageModel(QObject* parent)
    : QObject(parent)
{
}

void LyricsInfoPageModel::setLyrics(LyricsViews* lyrics)
{
    if (m_lyrics == lyrics)
        return;
    m_lyrics = lyrics;
    Q_EMIT lyricsChanged();
    loadWhenReady();
}

void LyricsInfoPageModel::setSongId(const QString& id)
{
    if (m_songId == id)
        return;
    m_songId = id;
    Q_EMIT lyricsChanged();
    loadWhenReady();
}

// Called by both setters, so QML may set the views and the song id in either order. The load
// starts once per object: m_loadStarted is not cleared again.
void LyricsInfoPageModel::loadWhenReady()
{
    if (m_loadStarted || !m_lyrics || m_songId.isEmpty())
        return;
    m_loadStarted = true;
    startTask(this, load(), u"加载歌词信息失败："_s);
}

QCoro::Task<void> LyricsInfoPageModel::load()
{
    QPointer<LyricsInfoPageModel> self(this);
    const LyricServices services = m_lyrics->sources().lyricServices;
    const std::shared_ptr<MusicServerClient> client = services.client();
    LibraryRepository* repository = services.repository();
    // Nothing is loaded then: loaded() stays false and text() stays empty.
    if (!client || !repository)
        co_return;
    std::optional<LibrarySong> song = co_await repository->fetchSongDetail(*client, m_songId);
    if (!self)
        co_return;
    m_song = std::move(song);
    Q_EMIT textChanged();
}

// Builds the text anew on each call from the loaded song and the switches, so a setter only has to
// change its flag and emit textChanged.
QString LyricsInfoPageModel::text() const
{
    if (!m_song)
        return {};
    LyricsInfoSwitches switches;
    switches.translation = m_translated;
    switches.translatedText = m_translatedText;
    switches.lyricOffset = m_offsetApplied;
    switches.separate = m_separated;
    // Empty lines are ignored once the views are gone, as there is no setting left to ask.
    switches.ignoreEmptyLine = !m_lyrics || m_lyrics->sources().lyricServices.ignoresEmptyLines();
    return lyricsInfoText(*m_song, switches);
}

void LyricsInfoPageModel::setOffsetApplied(bool on)
{
    if (m_offsetApplied == on)
        return;
    m_offsetApplied = on;
    Q_EMIT textChanged();
}

void LyricsInfoPageModel::setSeparated(bool on)
{
    if (m_separated == on)
        return;
    m_separated = on;
    Q_EMIT textChanged();
}

void LyricsInfoPageModel::copy()
{
    if (m_lyrics)
        copyTextToClipboard(text(), m_lyrics->sources().prompts);
}

// Only the flag is cleared. The translated text is kept, so translate() can show it again without
// another request.
void LyricsInfoPageModel::cancelTranslation()
{
    if (!m_translated)
        return;
    m_translated = false;
    Q_EMIT textChanged();
}

void LyricsInfoPageModel::translate()
{
    if (m_translating || !m_lyrics)
        return;
    m_translating = true;
    QPointer<LyricsInfoPageModel> self(this);
    startTask(
        this, runTranslation(), [self] { self->m_translating = false; },
        [self](const TaskFailure& failure) {
            logError(u"歌词API异常："_s + failure.text);
            if (self)
                self->m_translating = false;
        });
}

QCoro::Task<void> LyricsInfoPageModel::runTranslation()
{
    QPointer<LyricsInfoPageModel> self(this);
    const LyricsViews::Sources& sources = m_lyrics->sources();
    const CustomApiSettings api = sources.lyricServices.customApiSettings();
    const TextServiceSettings textServices = m_lyrics->textServices();
    std::unique_ptr<Translator> translator
        = sources.lyricServices.http ? translatorFor(api, textServices, *sources.lyricServices.http) : nullptr;
    // The shell's prompts outlive the page.
    UserPrompts& prompts = sources.prompts;
    if (!translator) {
        prompts.showTextToast(
            QCoreApplication::translate("LyricsDialogs", "Please configure the translation service to use"));
        co_return;
    }
    // A translation already made is reused; the service is asked only while that text is blank.
    if (m_translatedText.trimmed().isEmpty() && m_song) {
        // Saved lyrics win over the song's own lyric whenever they are present, even if they are
        // an empty string.
        QString base = m_song->localSongInfo && m_song->localSongInfo->savedLyrics ? *m_song->localSongInfo->savedLyrics
                                                                                   : m_song->lyric.value_or(QString());
        PromptedTranslation feedback(prompts);
        const bool ignoreEmptyLine = sources.lyricServices.ignoresEmptyLines();
        const std::optional<QString> translated = co_await translateLyrics(
            std::move(base), api.targetLanguage, *translator, m_cache, feedback, ignoreEmptyLine);
        if (!self)
            co_return;
        // A failed translation keeps the text shown as it was.
        if (!translated)
            co_return;
        m_translatedText = *translated;
    }
    // Set only once the translated text is in place, since text() reads both.
    m_translated = true;
    Q_EMIT textChanged();
}

// The success toast needs a true result and a page that still exists; a page closed meanwhile has
// its text stored without a toast.
void LyricsInfoPageModel::save()
{
    QPointer<LyricsInfoPageModel> self(this);
    startTask(this, saveChanges(), std::function<void(bool)>([self](bool saved) {
        if (saved && self && self->m_lyrics)
            self->m_lyrics->sources().prompts.showSuccessToast(
                QCoreApplication::translate("LyricsDialogs", "Save Success"));
    }),
        taskFailureLogger(u"保存歌词失败："_s));
}

QCoro::Task<bool> LyricsInfoPageModel::saveChanges()
{
    if (m_songId.isEmpty() || !m_song || !m_lyrics)
        co_return false;
    QPointer<LyricsInfoPageModel> self(this);
    LibraryRepository* repository = m_lyrics->sources().lyricServices.repository();
    if (!repository)
        co_return false;
    const QString rowId = m_song->rowId;
    // Taken before the first wait, together with the offset switch, so that what is stored is what
    // was shown when saving began, even if a switch is flipped meanwhile.
    const QString shown = text();
    const bool offsetApplied = m_offsetApplied;
    // The stored record is read back by row id, so that fields not changed here are kept; without
    // one a new record is made.
    std::optional<LocalSongInfo> found = co_await repository->findLocalSongInfo(rowId);
    LocalSongInfo local = found.value_or(LocalSongInfo {});
    local.id = rowId;
    // The shown text already has the offset worked into its time tags. Keeping the field as well
    // would shift an offset of 500 ms twice, by 1000 ms in all. With the switch off the tags are
    // unshifted and the field stays.
    if (offsetApplied)
        local.lyricOffset.reset();
    local.savedLyrics = shown;
    co_await repository->saveLocalSongInfo(local);
    // The record is stored by now, so the result is true even though the page is gone.
    if (!self)
        co_return true;
    // What is shown now is what is stored: the offset is in its time tags.
    m_song->localSongInfo = local;
    Q_EMIT textChanged();
    Q_EMIT saved();
    co_return true;
}
