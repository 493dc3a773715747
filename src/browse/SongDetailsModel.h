#pragma once

#include "browse/SongDetails.h"
#include "browse/SongLists.h"
#include "shell/SectionListModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The song details page: the song by the route's id, its rows, and what a tap
// on a row, "Refresh" and "Info" do.
class SongDetailsModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY changed)
    Q_PROPERTY(QVariant songId READ songIdValue WRITE setSongIdValue NOTIFY changed)
    // The sections (title, sectionRows: key, label, value, icon, tappable).
    Q_PROPERTY(ListModelBase* sections READ sectionList CONSTANT)
    Q_PROPERTY(bool detailSiteOffered READ detailSiteOffered NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
public:
    explicit SongDetailsModel(QObject* parent = nullptr);
    // For C++ callers: loads at once.
    SongDetailsModel(SongDetailsServices services, std::optional<QString> songId, QObject* parent = nullptr);

    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    QVariant songIdValue() const { return m_songId ? QVariant(*m_songId) : QVariant(); }
    void setSongIdValue(const QVariant& id);
    const std::optional<LibrarySong>& song() const { return m_song; }
    bool loaded() const { return m_song.has_value(); }
    SectionListModel<QString, SongDetailsRow>* sectionList() const { return m_sectionList; }
    QList<SongDetailsSection> sections() const;
    bool detailSiteOffered() const;

    Q_INVOKABLE void tapRow(const QString& key);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openDetailSite();

    QCoro::Task<void> loadSongDetails();
    QCoro::Task<void> refreshSongDetails();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void start();
    MusicServerType serverType() const;
    CustomApiSettings customApi() const;
    void followChanges();

    QPointer<SongLists> m_lists;
    SongDetailsServices m_services;
    // Handed in by a C++ caller; QML's pages take theirs from the lists.
    bool m_given = false;
    std::optional<QString> m_songId;
    std::optional<LibrarySong> m_song;
    bool m_complete = true;
    bool m_started = false;
    SectionListModel<QString, SongDetailsRow>* m_sectionList;
};
