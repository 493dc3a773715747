#pragma once

#include "core/Subscription.h"
#include "library/LibraryRows.h"
#include "shell/RowListModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SongActions;

// The menu of one song: who it is (cover, title, rating or artists, heart),
// the action entries and the three links, and what each of them does. QML
// builds one per sheet, so it lives as long as the sheet; the song follows
// SongUpdatedEvent, and every entry is worked out anew at each change.
class SongActionSheetModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(SongActions* actions READ actions WRITE setActions NOTIFY changed)
    // A LibrarySong.
    Q_PROPERTY(QVariant song READ songValue WRITE setSongValue NOTIFY changed)
    Q_PROPERTY(bool showRemove READ showRemove WRITE setShowRemove NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool showRating READ showRating NOTIFY changed)
    Q_PROPERTY(bool halfStars READ halfStars NOTIFY changed)
    Q_PROPERTY(double stars READ stars NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool favourite READ favourite NOTIFY changed)
    // Rows with the roles key, label, icon and entryEnabled.
    Q_PROPERTY(ListModelBase* entries READ entries CONSTANT)
    Q_PROPERTY(ListModelBase* links READ links CONSTANT)
public:
    struct Entry
    {
        QString key;
        QString label;
        QString icon;
        bool enabled = true;
    };

    explicit SongActionSheetModel(QObject* parent = nullptr);
    // For C++ callers: ready at once.
    SongActionSheetModel(SongActions* actions, LibrarySong song, bool showRemove, QObject* parent = nullptr);
    ~SongActionSheetModel() override;

    SongActions* actions() const { return m_actions; }
    void setActions(SongActions* actions);
    QVariant songValue() const { return QVariant::fromValue(m_song); }
    void setSongValue(const QVariant& song);
    const LibrarySong& song() const { return m_song; }
    bool showRemove() const { return m_showRemove; }
    void setShowRemove(bool show);

    QString title() const { return m_song.title; }
    QString subtitle() const;
    bool showRating() const;
    bool halfStars() const;
    double stars() const;
    bool saving() const { return m_saving; }
    bool favourite() const { return m_song.starred.has_value(); }
    ListModelBase* entries() const { return m_entryRows; }
    ListModelBase* links() const { return m_linkRows; }
    // The album cover request: album id, cover-art id, album name, artist text.
    QStringList coverSource() const;
    // The entries as they stand now, in order.
    QList<Entry> entryList() const;
    QStringList entryKeys() const;

    // An entry or a link by its key; a disabled or hidden one does nothing.
    Q_INVOKABLE void trigger(const QString& key);
    // A new value of the rating bar, in stars.
    Q_INVOKABLE void rate(double stars);
    Q_INVOKABLE void toggleFavourite();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    static QList<Entry> linkList();
    void makeRows();
    void refreshRows();
    void start();
    bool ratedOutOfTen() const;

    static QCoro::Task<void> playNext(
        QPointer<SongActionSheetModel> self, QPointer<SongActions> actions, LibrarySong song);
    static QCoro::Task<void> markPlayed(
        QPointer<SongActionSheetModel> self, QPointer<SongActions> actions, LibrarySong song);
    static QCoro::Task<void> sleepTimer(QPointer<SongActions> actions);
    static QCoro::Task<void> openPage(QPointer<SongActions> actions, QString location);
    static QCoro::Task<void> saveRating(
        QPointer<SongActionSheetModel> self, QPointer<SongActions> actions, QString songId, int rating, int oldRating);

    QPointer<SongActions> m_actions;
    LibrarySong m_song;
    bool m_showRemove = false;
    bool m_saving = false;
    bool m_started = false;
    bool m_complete = true;
    Subscription m_songUpdates;
    Subscription m_timerUpdates;
    RowListModel<Entry>* m_entryRows = nullptr;
    RowListModel<Entry>* m_linkRows = nullptr;
};
