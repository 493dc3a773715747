// Metadata matching of the Plex client: the agents of the media server, the
// matches one offers for an item, and applying one.

#include "servers/plex/PlexClient.h"

#include "servers/http/HttpRequest.h"

using namespace Qt::StringLiterals;

namespace {

// Agents that describe files or pictures rather than whole artists.
const QStringList hiddenAgents {
    u"com.plexapp.agents.localmedia"_s,
    u"com.plexapp.agents.fanarttv"_s,
    u"com.plexapp.agents.htbackdrops"_s,
    u"org.musicbrainz.agents.music"_s,
    u"tv.plex.agents.music"_s,
};

} // namespace

QCoro::Task<QList<PlexAgent>> PlexClient::listAgents()
{
    if (m_agents) {
        const QList<PlexAgent> cached = *m_agents;
        co_return cached;
    }
    const std::optional<QString> token = mediaServerToken();
    const HttpQuery params { { u"X-Plex-Token"_s, token.value_or(QString()) } };
    HttpRequest request = newRequest("GET", u"system/agents/com.plexapp.agents.none/config/8"_s, params);
    // This one request carries its identity in the query only.
    request.headers.clear();
    const XmlAnswer answer = co_await fetch(std::move(request));
    QList<PlexAgent> agents;
    for (const XmlElement& item : answer.root.children) {
        PlexAgent agent = plexAgentFromXml(item);
        if (!hiddenAgents.contains(agent.identifier))
            agents.append(std::move(agent));
    }
    m_agents = agents;
    co_return agents;
}

QCoro::Task<QList<PlexMatch>> PlexClient::listMatches(QString agent, QString itemId)
{
    const HttpQuery params { { u"manual"_s, u"0"_s }, { u"agent"_s, agent } };
    const XmlAnswer answer = co_await get(u"library/metadata/"_s + encodeUrlPart(itemId) + u"/matches"_s, params);
    QList<PlexMatch> matches;
    for (const XmlElement& item : answer.root.children)
        matches.append(readOrFail(answer.response, [&] { return plexMatchFromXml(item); }));
    co_return matches;
}

QCoro::Task<bool> PlexClient::matchMetadata(QString guid, QString itemId, QString name)
{
    const HttpQuery params { { u"name"_s, name }, { u"guid"_s, guid } };
    const HttpResponse response = co_await httpClient()->send(
        newRequest("PUT", u"library/metadata/"_s + encodeUrlPart(itemId) + u"/match"_s, params));
    co_return response.statusCode == 200;
}
