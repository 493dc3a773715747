// A Cast receiver for tests: the castv2 framing over TLS on 127.0.0.1, the
// heartbeat, the receiver namespace and the media namespace with a clock-driven
// current time. Prints "LISTENING <port>" once ready and one "GOT <ns> <json>"
// line per message it receives. Given a message type as a third argument, it
// closes the connection instead of answering a request of that type, as a
// receiver does when it is switched off.
const castv2 = require('castv2');
const fs = require('fs');

const [keyPath, certPath, closeOn] = process.argv.slice(2);
const server = new castv2.Server({ key: fs.readFileSync(keyPath), cert: fs.readFileSync(certPath) });

const NS = {
  connection: 'urn:x-cast:com.google.cast.tp.connection',
  heartbeat: 'urn:x-cast:com.google.cast.tp.heartbeat',
  receiver: 'urn:x-cast:com.google.cast.receiver',
  media: 'urn:x-cast:com.google.cast.media',
};

let app = null;
let volume = { level: 1, muted: false };
let media = null; // { sessionId, contentId, state, base, startedAt, rate }

function now() { return Date.now() / 1000; }
function currentTime() {
  if (!media) return 0;
  return media.state === 'PLAYING' ? media.base + (now() - media.startedAt) : media.base;
}
function receiverStatus(requestId) {
  return { type: 'RECEIVER_STATUS', requestId, status: { applications: app ? [app] : [], volume } };
}
function mediaStatus(requestId) {
  const status = media ? [{ mediaSessionId: media.sessionId, playbackRate: 1, playerState: media.state,
    currentTime: currentTime(), media: { contentId: media.contentId, title: media.title } }] : [];
  return { type: 'MEDIA_STATUS', requestId, status };
}

// Clients this receiver has hung up on. Packets that arrived in the same read
// as the closing request still come out of the parser; answering them would
// write to a destroyed socket.
const closed = new Set();

// A sender that resets its end (as a test's client does when it ends) is not
// the receiver's failure.
server.server.on('secureConnection', (socket) => socket.on('error', () => {}));
server.server.on('tlsClientError', () => {});

server.on('message', (client, source, destination, ns, data) => {
  if (typeof data !== 'string' || closed.has(client) || !server.clients[client]) return;
  console.log('GOT ' + ns + ' ' + data);
  const msg = JSON.parse(data);
  if (closeOn && msg.type === closeOn) {
    console.log('CLOSED ' + closeOn);
    closed.add(client);
    return server.clients[client].socket.destroy();
  }
  const reply = (answer) => server.send(client, source, destination, ns, JSON.stringify(answer));
  if (ns === NS.heartbeat && msg.type === 'PING') return reply({ type: 'PONG' });
  if (ns === NS.receiver) {
    if (msg.type === 'LAUNCH') app = { appId: msg.appId, sessionId: 'session-1', transportId: 'transport-1', displayName: 'Default Media Receiver' };
    if (msg.type === 'STOP') app = null;
    if (msg.type === 'SET_VOLUME') volume = Object.assign(volume, msg.volume);
    return reply(receiverStatus(msg.requestId));
  }
  if (ns === NS.media) {
    if (destination !== 'transport-1' || !app) return reply({ type: 'INVALID_REQUEST', requestId: msg.requestId, reason: 'NO_APP' });
    switch (msg.type) {
      case 'LOAD':
        if (String(msg.media.contentId).includes('fail')) return reply({ type: 'LOAD_FAILED', requestId: msg.requestId });
        media = { sessionId: 7, contentId: msg.media.contentId, title: (msg.media.metadata || {}).title,
          state: msg.autoplay ? 'PLAYING' : 'PAUSED', base: msg.currentTime || 0, startedAt: now() };
        break;
      case 'PLAY': if (media) { media.base = currentTime(); media.state = 'PLAYING'; media.startedAt = now(); } break;
      case 'PAUSE': if (media) { media.base = currentTime(); media.state = 'PAUSED'; } break;
      case 'SEEK': if (media) { media.base = msg.currentTime; media.startedAt = now(); } break;
      case 'STOP': media = null; break;
    }
    return reply(mediaStatus(msg.requestId));
  }
});

// The library reads its message schema from disk asynchronously and throws on
// a packet that comes before it; listen only once it can parse.
const proto = require('castv2/lib/proto');
function schemaLoaded() {
  try { proto.CastMessage.serialize({}); return true; } catch (e) { return !/not loaded yet/.test(e.message); }
}
(function listenWhenReady() {
  if (!schemaLoaded()) return setTimeout(listenWhenReady, 5);
  server.listen(0, '127.0.0.1', () => console.log('LISTENING ' + server.server.address().port));
})();
