#pragma once

#include "core/OrderedJson.h"
#include "model/PlexResource.h"
#include "model/XmlElement.h"
#include "servers/ServerResults.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The records the Plex account service and a Plex Media Server answer with, read
// from the attributes of one XML element each. A flag is true only for the text
// "1"; a number that is not decimal fails the read with EntityReadError.

struct PlexProfile
{
    bool autoSelectAudio = false;
    bool autoSelectSubtitle = false;
    QString defaultAudioLanguage;
    QString defaultSubtitleLanguage;
    bool defaultSubtitleAccessibility = false;
    bool defaultSubtitleForced = false;
    bool watchedIndicator = false;

    OrderedJson toJson() const;
};

// The account of a sign-in. It carries the account token, so it stays in memory
// and never reaches a log line.
struct PlexUser
{
    qint64 id = 1;
    QString authToken;
    QDateTime rememberExpiresAt;
    bool anonymous = false;
    bool guest = false;
    QDateTime joinedAt;
    QString locale = QStringLiteral("zh");
    QString country = QStringLiteral("CN");
    bool isProtected = false; // "protected"
    bool restricted = false;
    std::optional<QString> email;
    bool emailOnlyAuth = false;
    bool mailingListActive = false;
    QString mailingListStatus;
    bool experimentalFeatures = false;
    std::optional<QString> friendlyName;
    QString thumb;
    QString title;
    QString username;
    QString uuid;
    bool hasPassword = false;
    bool twoFactorEnabled = false;
    bool home = false;
    bool homeAdmin = false;
    int homeSize = 1;
    int maxHomeSize = 15;
    std::optional<PlexProfile> profile;

    OrderedJson toJson() const;
};

// What a media server says about itself in its root answer; kept in memory only.
struct PlexServerInfo
{
    bool allowCameraUpload = false;
    bool allowChannelAccess = false;
    bool allowMediaDeletion = false;
    bool allowSharing = false;
    bool allowSync = false;
    bool backgroundProcessing = false;
    bool certificate = false;
    bool companionProxy = false;
    bool diagnostics = false;
    bool eventStream = false;
    QString friendlyName;
    bool hubSearch = false;
    QString machineIdentifier;
    bool multiuser = false;
    bool myPlex = false;
    QString myPlexMappingState;
    QString myPlexSigninState;
    bool myPlexSubscription = false;
    QString myPlexUsername;
    QStringList ownerFeatures;
    bool photoAutoTag = false;
    QString platform;
    QString platformVersion;
    bool pluginHost = false;
    bool readOnlyLibraries = false;
    bool requestParametersInCookie = false;
    QString streamingBrainVersion;
    bool syncEnabled = false;
    int transcoderActiveVideoSessions = 0;
    bool transcoderAudio = false;
    bool transcoderLyrics = false;
    bool transcoderPhoto = false;
    bool transcoderSubtitles = false;
    bool transcoderVideo = false;
    QStringList transcoderVideoBitrates;
    QStringList transcoderVideoQualities;
    QStringList transcoderVideoResolutions;
    QDateTime updatedAt;
    bool updater = false;
    QString version;
    bool voiceSearch = false;

    // "PlexServerInfo{allowCameraUpload: false, ...}", every field in declared order.
    QString debugText() const;
};

PlexUser plexUserFromXml(const XmlElement& root);
PlexConnection initPlexConnection(const XmlElement& element);
PlexResource plexResourceFromXml(const XmlElement& element);
// Every "resource" element at any depth, in document order.
QList<PlexResource> plexResourcesIn(const XmlElement& root);
PlexServerInfo plexServerInfoFromXml(const XmlElement& root);
PlexAgent plexAgentFromXml(const XmlElement& element);
PlexMatch plexMatchFromXml(const XmlElement& element);

// The candidate base URLs of a resource, best first: local, remote, then relay
// connections, each https before http. A resource the account does not own
// never offers its local connections.
QStringList buildPlexHostUrls(const PlexResource& resource);

// Elements of the given name below `root` at any depth, in document order.
QList<const XmlElement*> descendantsNamed(const XmlElement& root, QStringView name);
