/*
 * Turns the attributes of Plex XML elements into plain records, and some records on into JSON,
 * debug text or host addresses. Small helpers fix what an absent attribute means, so most gaps
 * become defaults instead of failures; a malformed account time throws EntityReadError, which
 * PlexClient::readOrFail reports as an unreadable answer. For resources, plexResourcesIn finds the
 * elements, plexResourceFromXml reads each with its connections, and buildPlexHostUrls later puts
 * those connections in the order in which they are to be tried. The functions share no state.
 */
#include "servers/plex/PlexRecords.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/EntityReaders.h"
#include "model/ReaderFields.h"
#include "model/ValueRecords.h"

using namespace Qt::StringLiterals;
using reader_fields::strictInteger;

namespace {

// Only the exact text "1" is true; an absent attribute, "0" and even "true" all read as false.
bool flag(const XmlElement& element, QStringView key)
{
    return element.attribute(key) == u"1";
}

// An absent attribute and an empty one give the same text here. Fields that must keep the two
// apart, such as the user's email, read the attribute directly.
QString textOf(const XmlElement& element, QStringView key)
{
    return element.attributeOr(key);
}

// Two defaults are at work: the caller's fallback goes to strictInteger, while the narrowing to
// int has its own default of 0, whatever the caller passed.
int integerOf(const XmlElement& element, QStringView key, int fallback)
{
    return numberAs<int>(strictInteger(element, key, fallback), 0);
}

// An absent attribute gives an empty list, but a present and empty one gives a list with one empty
// entry, because split keeps empty parts. Likewise "a,,b" gives three entries, and spaces around
// the commas are not trimmed.
QStringList listOf(const XmlElement& element, QStringView key)
{
    const std::optional<QString> value = element.attribute(key);
    return value ? value->split(u',') : QStringList();
}

// Unix seconds; absent or empty is now, and anything else that is not a whole
// number fails the read.
QDateTime epochTimeOf(const XmlElement& element, QStringView key)
{
    // Trimmed first, so a value made only of spaces counts as empty and gives the current time.
    const QString value = element.attributeOr(key).trimmed();
    if (value.isEmpty())
        return QDateTime::currentDateTime();
    try {
        return *dateFromEpochSeconds(value);
    } catch (const std::invalid_argument&) {
        // Rethrown with the attribute's name, so the failure tells which field could not be read.
        throw EntityReadError(key.toString() + u" is not a whole number"_s);
    }
}

// An ISO 8601 text, converted to local time; anything unreadable is now. Media
// servers write some of these as Unix seconds, which are taken as such.
QDateTime dateTextOf(const XmlElement& element, QStringView key)
{
    const QString value = element.attributeOr(key).trimmed();
    // Starts as false for empty text, which the loop alone would accept as all digits.
    // "1700000000" is then taken as seconds and means 2023-11-14 22:13:20 UTC, while
    // "2023-11-14T22:13:20Z" contains other characters and goes to the ISO parser.
    bool digits = !value.isEmpty();
    for (const QChar c : value)
        digits = digits && c.isDigit();
    if (digits) {
        try {
            if (const auto date = dateFromEpochSeconds(value))
                return *date;
        } catch (const std::invalid_argument&) {
        }
    }
    // Digits that could not be converted arrive here too, so a bad date never fails the record,
    // unlike in epochTimeOf.
    return parseLocalDateTime(value).value_or(QDateTime::currentDateTime());
}

// The pointer leads into the element's own list of children, so it is valid only while that
// element exists unchanged.
const XmlElement* firstElementChild(const XmlElement& element)
{
    return element.children.isEmpty() ? nullptr : &element.children.first();
}

// Walks depth first and adds a match before descending, so results come in document order. It also
// searches inside matches, which finds nested elements of the same name. The starting element
// itself is not tested.
void collectNamed(const XmlElement& element, QStringView name, QList<const XmlElement*>& found)
{
    for (const XmlElement& child : element.children) {
        if (child.name == name)
            found.append(&child);
        collectNamed(child, name, found);
    }
}

// Keeps an absent value apart from an empty one: the first becomes null, the second "".
OrderedJson optionalText(const std::optional<QString>& value)
{
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

} // namespace

OrderedJson PlexProfile::toJson() const
{
    return OrderedJson::object({
        { u"autoSelectAudio"_s, autoSelectAudio },
        { u"autoSelectSubtitle"_s, autoSelectSubtitle },
        { u"defaultAudioLanguage"_s, defaultAudioLanguage },
        { u"defaultSubtitleLanguage"_s, defaultSubtitleLanguage },
        { u"defaultSubtitleAccessibility"_s, defaultSubtitleAccessibility },
        { u"defaultSubtitleForced"_s, defaultSubtitleForced },
        { u"watchedIndicator"_s, watchedIndicator },
    });
}

// Times are written in milliseconds although the XML gives them in seconds: 1700000000 read from
// the answer becomes 1700000000000 here. The object includes the account token as it stands.
OrderedJson PlexUser::toJson() const
{
    return OrderedJson::object({
        { u"id"_s, id },
        { u"authToken"_s, authToken },
        { u"rememberExpiresAt"_s, rememberExpiresAt.toMSecsSinceEpoch() },
        { u"joinedAt"_s, joinedAt.toMSecsSinceEpoch() },
        { u"anonymous"_s, anonymous },
        { u"guest"_s, guest },
        { u"country"_s, country },
        { u"locale"_s, locale },
        { u"protected"_s, isProtected },
        { u"restricted"_s, restricted },
        { u"email"_s, optionalText(email) },
        { u"emailOnlyAuth"_s, emailOnlyAuth },
        { u"mailingListActive"_s, mailingListActive },
        { u"mailingListStatus"_s, mailingListStatus },
        { u"experimentalFeatures"_s, experimentalFeatures },
        { u"friendlyName"_s, optionalText(friendlyName) },
        { u"thumb"_s, thumb },
        { u"title"_s, title },
        { u"username"_s, username },
        { u"uuid"_s, uuid },
        { u"twoFactorEnabled"_s, twoFactorEnabled },
        { u"hasPassword"_s, hasPassword },
        { u"home"_s, home },
        { u"homeAdmin"_s, homeAdmin },
        { u"homeSize"_s, homeSize },
        { u"maxHomeSize"_s, maxHomeSize },
        { u"profile"_s, profile ? profile->toJson() : OrderedJson(nullptr) },
    });
}

// Reads the attributes of the root element itself, without checking its name. Apart from the two
// epoch times, which throw on text that is not a whole number, absent fields take the defaults
// given here.
PlexUser plexUserFromXml(const XmlElement& root)
{
    PlexUser user;
    user.id = strictInteger(root, u"id", 1);
    user.authToken = textOf(root, u"authToken");
    // An absent expiry reads as the current time, not as "never expires".
    user.rememberExpiresAt = epochTimeOf(root, u"rememberExpiresAt");
    user.anonymous = flag(root, u"anonymous");
    user.guest = flag(root, u"guest");
    user.joinedAt = epochTimeOf(root, u"joinedAt");
    user.locale = root.attributeOr(u"locale", u"zh"_s);
    user.country = root.attributeOr(u"country", u"CN"_s);
    user.isProtected = flag(root, u"protected");
    user.restricted = flag(root, u"restricted");
    // Kept as an optional, like friendlyName below, so toJson can write null when the server sent
    // none.
    user.email = root.attribute(u"email");
    user.emailOnlyAuth = flag(root, u"emailOnlyAuth");
    user.mailingListActive = flag(root, u"mailingListActive");
    user.mailingListStatus = textOf(root, u"mailingListStatus");
    user.experimentalFeatures = flag(root, u"experimentalFeatures");
    user.friendlyName = root.attribute(u"friendlyName");
    user.thumb = textOf(root, u"thumb");
    user.title = textOf(root, u"title");
    user.username = textOf(root, u"username");
    user.uuid = textOf(root, u"uuid");
    user.hasPassword = flag(root, u"hasPassword");
    user.twoFactorEnabled = flag(root, u"twoFactorEnabled");
    user.home = flag(root, u"home");
    user.homeAdmin = flag(root, u"homeAdmin");
    user.homeSize = integerOf(root, u"homeSize", 1);
    user.maxHomeSize = integerOf(root, u"maxHomeSize", 15);
    // Without a profile element the user's profile stays unset, and toJson writes null for it.
    if (const XmlElement* profile = root.firstChild(u"profile")) {
        PlexProfile read;
        read.autoSelectAudio = flag(*profile, u"autoSelectAudio");
        read.autoSelectSubtitle = flag(*profile, u"autoSelectSubtitle");
        read.defaultAudioLanguage = textOf(*profile, u"defaultAudioLanguage");
        read.defaultSubtitleLanguage = textOf(*profile, u"defaultSubtitleLanguage");
        read.defaultSubtitleAccessibility = flag(*profile, u"defaultSubtitleAccessibility");
        read.defaultSubtitleForced = flag(*profile, u"defaultSubtitleForced");
        read.watchedIndicator = flag(*profile, u"watchedIndicator");
        user.profile = read;
    }
    return user;
}

// Any of the fields may be missing from the answer; buildPlexHostUrls therefore checks the URI and
// the address separately before using them.
PlexConnection initPlexConnection(const XmlElement& element)
{
    PlexConnection connection;
    connection.protocol = textOf(element, u"protocol");
    connection.address = textOf(element, u"address");
    connection.port = integerOf(element, u"port", 0);
    connection.uri = textOf(element, u"uri");
    connection.local = flag(element, u"local");
    connection.relay = flag(element, u"relay");
    // Attribute names are passed as the server spells them, here with capital letters, unlike the
    // field.
    connection.ipv6 = flag(element, u"IPv6");
    return connection;
}

// Both dates go through dateTextOf, so ISO text and Unix seconds are accepted and an unreadable
// date becomes the current time instead of losing the whole resource.
PlexResource plexResourceFromXml(const XmlElement& element)
{
    PlexResource resource;
    resource.accessToken = textOf(element, u"accessToken");
    resource.relay = flag(element, u"relay");
    resource.owned = flag(element, u"owned");
    resource.clientIdentifier = textOf(element, u"clientIdentifier");
    resource.name = textOf(element, u"name");
    resource.sourceTitle = textOf(element, u"sourceTitle");
    resource.provides = textOf(element, u"provides");
    resource.createdAt = dateTextOf(element, u"createdAt");
    resource.device = textOf(element, u"device");
    resource.product = textOf(element, u"product");
    resource.productVersion = textOf(element, u"productVersion");
    resource.platform = textOf(element, u"platform");
    resource.platformVersion = textOf(element, u"platformVersion");
    resource.httpsRequired = flag(element, u"httpsRequired");
    resource.lastSeenAt = dateTextOf(element, u"lastSeenAt");
    resource.ownerId = textOf(element, u"ownerId");
    resource.home = flag(element, u"home");
    resource.presence = flag(element, u"presence");
    resource.dnsRebindingProtection = flag(element, u"dnsRebindingProtection");
    resource.natLoopbackSupported = flag(element, u"natLoopbackSupported");
    resource.publicAddressMatches = flag(element, u"publicAddressMatches");
    // The connections are the children of the first child element, whatever either is called. A
    // resource without children keeps an empty list and later yields no host addresses.
    if (const XmlElement* list = firstElementChild(element)) {
        for (const XmlElement& connection : list->children)
            resource.connections.append(initPlexConnection(connection));
    }
    return resource;
}

QList<PlexResource> plexResourcesIn(const XmlElement& root)
{
    QList<const XmlElement*> elements;
    // collectNamed looks only below its starting point, so a root that is itself a resource has to
    // be added here. It cannot be added twice for the same reason.
    if (root.name == u"resource")
        elements.append(&root);
    collectNamed(root, u"resource", elements);
    QList<PlexResource> resources;
    for (const XmlElement* element : elements)
        resources.append(plexResourceFromXml(*element));
    return resources;
}

// Reads one flat element. Missing flags become false, missing text becomes empty and a missing
// update time becomes the current time, so a default in the result does not prove that the server
// sent it.
PlexServerInfo plexServerInfoFromXml(const XmlElement& root)
{
    PlexServerInfo info;
    info.allowCameraUpload = flag(root, u"allowCameraUpload");
    info.allowChannelAccess = flag(root, u"allowChannelAccess");
    info.allowMediaDeletion = flag(root, u"allowMediaDeletion");
    info.allowSharing = flag(root, u"allowSharing");
    info.allowSync = flag(root, u"allowSync");
    info.backgroundProcessing = flag(root, u"backgroundProcessing");
    info.certificate = flag(root, u"certificate");
    info.companionProxy = flag(root, u"companionProxy");
    info.diagnostics = flag(root, u"diagnostics");
    info.eventStream = flag(root, u"eventStream");
    info.friendlyName = textOf(root, u"friendlyName");
    info.hubSearch = flag(root, u"hubSearch");
    info.machineIdentifier = textOf(root, u"machineIdentifier");
    info.multiuser = flag(root, u"multiuser");
    info.myPlex = flag(root, u"myPlex");
    info.myPlexMappingState = textOf(root, u"myPlexMappingState");
    info.myPlexSigninState = textOf(root, u"myPlexSigninState");
    info.myPlexSubscription = flag(root, u"myPlexSubscription");
    info.myPlexUsername = textOf(root, u"myPlexUsername");
    // An absent attribute gives no entries here, and the same holds for the three video lists
    // below.
    info.ownerFeatures = listOf(root, u"ownerFeatures");
    info.photoAutoTag = flag(root, u"photoAutoTag");
    info.platform = textOf(root, u"platform");
    info.platformVersion = textOf(root, u"platformVersion");
    info.pluginHost = flag(root, u"pluginHost");
    info.readOnlyLibraries = flag(root, u"readOnlyLibraries");
    info.requestParametersInCookie = flag(root, u"requestParametersInCookie");
    info.streamingBrainVersion = textOf(root, u"streamingBrainVersion");
    info.syncEnabled = flag(root, u"syncEnabled");
    info.transcoderActiveVideoSessions = integerOf(root, u"transcoderActiveVideoSessions", 0);
    info.transcoderAudio = flag(root, u"transcoderAudio");
    info.transcoderLyrics = flag(root, u"transcoderLyrics");
    info.transcoderPhoto = flag(root, u"transcoderPhoto");
    info.transcoderSubtitles = flag(root, u"transcoderSubtitles");
    info.transcoderVideo = flag(root, u"transcoderVideo");
    info.transcoderVideoBitrates = listOf(root, u"transcoderVideoBitrates");
    info.transcoderVideoQualities = listOf(root, u"transcoderVideoQualities");
    info.transcoderVideoResolutions = listOf(root, u"transcoderVideoResolutions");
    info.updatedAt = dateTextOf(root, u"updatedAt");
    info.updater = flag(root, u"updater");
    info.version = textOf(root, u"version");
    info.voiceSearch = flag(root, u"voiceSearch");
    return info;
}

PlexAgent plexAgentFromXml(const XmlElement& element)
{
    // The values are matched to the members by position. Both are text, so swapping them would
    // still compile, and listAgents would then compare names with its list of hidden identifiers.
    return PlexAgent { textOf(element, u"identifier"), textOf(element, u"name") };
}

// A match without a score gets 0. As with the agent, the order of the values must follow the order
// of the members.
PlexMatch plexMatchFromXml(const XmlElement& element)
{
    return PlexMatch { textOf(element, u"guid"), textOf(element, u"name"), integerOf(element, u"score", 0) };
}

// Gives the addresses in the order of preference: local, then remote, then relayed, with https
// before http inside each group. An owned resource with one complete connection of each sort
// yields six addresses; the same resource owned by someone else yields four, because its local
// connection is skipped.
QStringList buildPlexHostUrls(const PlexResource& resource)
{
    QStringList local[2], remote[2], relay[2]; // [0] https, [1] http
    for (const PlexConnection& connection : resource.connections) {
        // A local address belongs to the owner's network; from another network it leads nowhere or
        // to a different device.
        if (connection.local && !resource.owned)
            continue;
        // Relay is tested first, so a connection marked both relay and local is still tried last.
        // The chosen array decays to a pointer to its https list, and index 1 is its http list.
        QStringList* group = connection.relay ? relay : connection.local ? local : remote;
        // A connection the answer left without an address gives no line to try.
        if (!connection.uri.isEmpty())
            group[0].append(connection.uri + u'/');
        if (!connection.address.isEmpty())
            group[1].append(connection.plainAddress() + u'/');
    }
    // The order of this sum is the order of the result; within each list the connections keep the
    // order of the server's answer.
    return local[0] + local[1] + remote[0] + remote[1] + relay[0] + relay[1];
}

// Finds matches at any depth, in document order, without testing the root itself. The pointers
// lead into the given tree, so the caller must keep it alive and unchanged while using them.
QList<const XmlElement*> descendantsNamed(const XmlElement& root, QStringView name)
{
    QList<const XmlElement*> found;
    collectNamed(root, name, found);
    return found;
}

QString PlexServerInfo::debugText() const
{
    // Writes a list as "[a, b]". An empty list and a list with one empty entry both come out as
    // "[]".
    auto list = [](const QStringList& values) { return u'[' + values.join(u", "_s) + u']'; };
    // Fields are added in the order of these calls. The update time is written as ISO text with
    // milliseconds, or as null when it is not valid, as in a record that was never filled from an
    // answer.
    return RecordDebugText(u"PlexServerInfo"_s)
        .field(u"allowCameraUpload"_s, allowCameraUpload)
        .field(u"allowChannelAccess"_s, allowChannelAccess)
        .field(u"allowMediaDeletion"_s, allowMediaDeletion)
        .field(u"allowSharing"_s, allowSharing)
        .field(u"allowSync"_s, allowSync)
        .field(u"backgroundProcessing"_s, backgroundProcessing)
        .field(u"certificate"_s, certificate)
        .field(u"companionProxy"_s, companionProxy)
        .field(u"diagnostics"_s, diagnostics)
        .field(u"eventStream"_s, eventStream)
        .field(u"friendlyName"_s, friendlyName)
        .field(u"hubSearch"_s, hubSearch)
        .field(u"machineIdentifier"_s, machineIdentifier)
        .field(u"multiuser"_s, multiuser)
        .field(u"myPlex"_s, myPlex)
        .field(u"myPlexMappingState"_s, myPlexMappingState)
        .field(u"myPlexSigninState"_s, myPlexSigninState)
        .field(u"myPlexSubscription"_s, myPlexSubscription)
        .field(u"myPlexUsername"_s, myPlexUsername)
        .field(u"ownerFeatures"_s, list(ownerFeatures))
        .field(u"photoAutoTag"_s, photoAutoTag)
        .field(u"platform"_s, platform)
        .field(u"platformVersion"_s, platformVersion)
        .field(u"pluginHost"_s, pluginHost)
        .field(u"readOnlyLibraries"_s, readOnlyLibraries)
        .field(u"requestParametersInCookie"_s, requestParametersInCookie)
        .field(u"streamingBrainVersion"_s, streamingBrainVersion)
        .field(u"syncEnabled"_s, syncEnabled)
        .field(u"transcoderActiveVideoSessions"_s, transcoderActiveVideoSessions)
        .field(u"transcoderAudio"_s, transcoderAudio)
        .field(u"transcoderLyrics"_s, transcoderLyrics)
        .field(u"transcoderPhoto"_s, transcoderPhoto)
        .field(u"transcoderSubtitles"_s, transcoderSubtitles)
        .field(u"transcoderVideo"_s, transcoderVideo)
        .field(u"transcoderVideoBitrates"_s, list(transcoderVideoBitrates))
        .field(u"transcoderVideoQualities"_s, list(transcoderVideoQualities))
        .field(u"transcoderVideoResolutions"_s, list(transcoderVideoResolutions))
        .field(u"updatedAt"_s, updatedAt.isValid() ? updatedAt.toString(Qt::ISODateWithMs) : u"null"_s)
        .field(u"updater"_s, updater)
        .field(u"version"_s, version)
        .field(u"voiceSearch"_s, voiceSearch)
        .text();
}
