// Drives the desktop smoke test from inside the page. Every result goes to the application log
// through js_log with the level "SMOKE", where the test driver reads it:
//   "check <name> ok|FAIL <detail>", the milestones "ready", "listening", "done", and
//   "imap_event <type of the payload> <payload>" for every mail event.
const bridge = window.__TERVALO__;
const log = (msg) => bridge.invoke('js_log', { level: 'SMOKE', msg });

async function check(name, test) {
  let ok = false;
  let detail = '';
  try {
    [ok, detail] = await test();
  } catch (error) {
    detail = `threw ${String(error)}`;
  }
  const item = document.createElement('li');
  item.className = ok ? 'ok' : 'fail';
  item.textContent = `${name}: ${detail}`;
  document.getElementById('checks').append(item);
  await log(`check ${name} ${ok ? 'ok' : 'FAIL'} ${detail}`);
}

// The rejection of a promise, or "resolved:<value>" when it did not reject.
async function rejection(promise) {
  try {
    return `resolved:${JSON.stringify(await promise)}`;
  } catch (error) {
    return error;
  }
}

async function localChecks() {
  await check('identity', async () => {
    const answers = await Promise.all(
      ['name', 'version', 'identifier'].map((query) => bridge.invoke(`plugin:app|${query}`)));
    return [answers.join(' ') === 'tervalo-all 1.9.0 com.quenmor-software.tervalo-all', answers.join(' ')];
  });
  await check('acl-refusal', async () => {
    const error = await rejection(bridge.invoke('plugin:window|set_title', { title: 'x' }));
    return [error === 'Command plugin:window|set_title not allowed by ACL' && document.title !== 'x', String(error)];
  });
  await check('unknown-command', async () => {
    const error = await rejection(bridge.invoke('JS_LOG', {}));
    return [error === 'Command JS_LOG not found', String(error)];
  });
  await check('argument-error-is-plain-text', async () => {
    const error = await rejection(bridge.invoke('js_log', { level: 'SMOKE' }));
    return [typeof error === 'string' &&
            error === 'invalid args `msg` for command `js_log`: command js_log missing required key msg', String(error)];
  });
  await check('opener-scope', async () => {
    const error = await rejection(bridge.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }));
    return [error === 'Not allowed to open url file:///etc/passwd', String(error)];
  });
  await check('call-without-key-refused', async () => {
    const message = JSON.stringify({ cmd: 'js_log', args: { level: 'SMOKE', msg: 'BREACH without key' } });
    const error = await rejection(window.webkit.messageHandlers.tervalo.postMessage(message));
    return [String(error).includes('call refused'), String(error)];
  });
  await check('call-with-wrong-key-refused', async () => {
    const message = JSON.stringify({ key: '0'.repeat(64), cmd: 'js_log', args: { level: 'SMOKE', msg: 'BREACH wrong key' } });
    const error = await rejection(window.webkit.messageHandlers.tervalo.postMessage(message));
    return [String(error).includes('call refused'), String(error)];
  });
  await check('missing-asset', async () => {
    const response = await fetch('/missing.js');
    const body = await response.text();
    const type = response.headers.get('Content-Type');
    return [response.status === 500 && type === 'text/plain' && body === 'asset not found: missing.js',
            `${response.status} ${type} ${body}`];
  });
  await check('percent-encoded-path', async () => {
    const response = await fetch('/%73moke.css');
    const type = response.headers.get('Content-Type');
    return [response.status === 200 && type === 'text/css', `${response.status} ${type}`];
  });
  await check('wasm-streaming', async () => {
    const response = await fetch('/empty.wasm');
    const type = response.headers.get('Content-Type');
    await WebAssembly.compileStreaming(fetch('/empty.wasm'));
    return [type === 'application/wasm', String(type)];
  });
  await check('engine-module', async () => {
    const type = (await fetch('/tervalo_engine_bg.wasm')).headers.get('Content-Type');
    const glue = await import('/tervalo_engine.js');
    // Given a URL the glue fetches the module and compiles it while it streams in.
    await glue.default(new URL('/tervalo_engine_bg.wasm', location.href));
    const version = glue.engineVersion();
    return [type === 'application/wasm' && version === '0.9.1', `${type}, engineVersion() ${version}`];
  });
  await check('engine-text', async () => {
    // Through this web view's own encoder and decoder: a byte-order mark first, a character
    // outside the BMP, and a result of megabytes.
    const glue = await import('/tervalo_engine.js');
    const filler = 'Übersicht '.repeat(300000);
    const answer = glue.escapeXml(`\uFEFF😀 <${filler}>`);
    return [answer === `\uFEFF😀 &lt;${filler}&gt;`, `${answer.length} characters, starting ${JSON.stringify(answer.slice(0, 8))}`];
  });
}

function onImapEvent(event) {
  // Every event is reported, so that a test can see a mail watcher's event arrive.
  log(`imap_event ${typeof event.payload} ${event.payload}`);
  if (typeof event.payload === 'string' && !event.payload.includes('"smoke_frame"')) return;
  check('imap-event-payload-is-text', async () => [
    event.event === 'imap_event' && typeof event.payload === 'string' && JSON.parse(event.payload).type === 'smoke_frame',
    `${typeof event.payload} ${event.payload}`,
  ]).then(() => frameChecks(JSON.parse(event.payload).frame));
}

// A page of another origin in a frame gets no bridge object and no answer to its calls.
function frameChecks(frameUrl) {
  window.addEventListener('message', async (message) => {
    const results = message.data;
    await check('framed-page-has-no-bridge', async () => [results.ownBridge === 'undefined', results.ownBridge]);
    await check('framed-page-cannot-reach-top-bridge', async () => [results.topBridge.startsWith('blocked'), results.topBridge]);
    await check('framed-page-call-refused', async () => [results.call.includes('call refused'), results.call]);
    navigationCheck(frameUrl.replace('frame.html', 'top.html'));
  }, { once: true });
  const frame = document.createElement('iframe');
  frame.src = frameUrl;
  document.getElementById('frames').append(frame);
}

// The window stays on the application: a script's navigation to a remote page is refused.
function navigationCheck(remoteUrl) {
  const before = location.href;
  location.href = remoteUrl;
  setTimeout(async () => {
    await check('top-frame-stays-on-the-application', async () => [location.href === before, location.href]);
    await log('done');
  }, 2000);
}

async function main() {
  await log('ready');
  await localChecks();
  const handler = bridge.transformCallback(onImapEvent);
  const eventId = await bridge.invoke('plugin:event|listen', { event: 'imap_event', target: { kind: 'Any' }, handler });
  await log(`listening ${typeof eventId}`);
}

main();
