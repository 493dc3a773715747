#pragma once

#include "core/Enums.h"
#include "home/LocalSongStores.h"
#include "library/CurrentLibrary.h"
#include "library/LibraryRows.h"
#include "playback/PlayingSong.h"
#include "servers/CurrentServer.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;
class AudioCacheStore;
class DownloadQueue;
class EventBus;
class LibraryRepository;
class MusicServerClient;
class OverlayPanelViewModel;
class Toasts;

// What the download and delete dialogs work with; the pointers may be null.
struct LocalFileContext
{
    LocalFileContext() = default;
    LocalFileContext(CurrentLibrary& library, CurrentServer& server, LocalSongStores& stores, PlayingSong& playing)
        : library(library)
        , server(server)
        , stores(stores)
        , playing(playing)
    {
    }

    CurrentLibrary& library = CurrentLibrary::none();
    CurrentServer& server = CurrentServer::none();
    LocalSongStores& stores = LocalSongStores::none();
    // Reads its details again when its file was deleted.
    PlayingSong& playing = PlayingSong::none();
    EventBus* bus = nullptr;
    AppSettings* settings = nullptr;
    Toasts* toasts = nullptr;
    // The dialog's panel, closed once the dialog's choice is made.
    OverlayPanelViewModel* panel = nullptr;
};

// What one deletion did.
struct DeleteReport
{
    int deleted = 0;
    int notFound = 0;
    // Paths that were not deleted because they lead outside the song folders.
    int refused = 0;
    // Set when the songs were to be deleted on the server as well.
    std::optional<bool> serverAccepted;
};

// The toast that tells a deletion's outcome: success only when a file went and
// nothing failed; otherwise what happened, local deletions included.
struct DeleteOutcome
{
    bool success = false;
    QString text;
};
DeleteOutcome deleteOutcome(const DeleteReport& report);

// "Lossless (No transcoding)", ... in the current language.
QString audioQualityLabel(AudioQuality quality);
// The qualities a download may take, highest first.
QList<AudioQuality> selectableAudioQualities();

// The dialogs' side of the song actions "Download" and "Delete local file":
// their texts, the download folder and quality, queueing the downloads, and
// deleting the songs' local files (and, where the server can, the songs).
class LocalFileActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    Q_PROPERTY(QString downloadLocation READ downloadLocation NOTIFY downloadSettingsChanged)
    // The same as a URL, where the folder picker starts.
    Q_PROPERTY(QUrl downloadLocationUrl READ downloadLocationUrl NOTIFY downloadSettingsChanged)
    Q_PROPERTY(int qualityIndex READ qualityIndex NOTIFY downloadSettingsChanged)
    // The quality chips: {label}.
    Q_PROPERTY(ListModelBase* qualities READ qualities CONSTANT)
    Q_PROPERTY(bool canDeleteOnServer READ canDeleteOnServer NOTIFY serverChanged)
public:
    explicit LocalFileActions(LocalFileContext context, QObject* parent = nullptr);

    QString downloadLocation() const;
    QUrl downloadLocationUrl() const;
    int qualityIndex() const;
    ListModelBase* qualities() const { return m_qualities; }
    bool canDeleteOnServer() const;

    Q_INVOKABLE static QString deleteMessage(const QVariantList& songs);
    // The folder picker's answer or the typed folder: "~" expanded, then
    // checked (see checkDownloadFolder) and made. An unfit one, an empty one
    // included, changes nothing and says why in a failure toast. True when taken.
    Q_INVOKABLE bool chooseDownloadLocation(const QString& folder);
    Q_INVOKABLE void selectQuality(int index);
    Q_INVOKABLE void startSongDownloads(const QVariantList& songs);
    Q_INVOKABLE void deleteLocalFiles(const QVariantList& songs, bool alsoDeleteFromServer);

    // The same, awaitable (tests).
    QCoro::Task<int> enqueue(QList<LibrarySong> songs);
    QCoro::Task<DeleteReport> deleteFiles(QList<LibrarySong> songs, bool alsoDeleteFromServer);

    static QList<LibrarySong> songsOf(const QVariantList& songs);

Q_SIGNALS:
    void downloadSettingsChanged();
    void serverChanged();

private:
    void deleteOne(const QString& path, DeleteReport& report) const;

    LocalFileContext m_context;
    RowListModel<AudioQuality>* m_qualities;
};
