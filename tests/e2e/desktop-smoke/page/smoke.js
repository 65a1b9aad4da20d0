// Drives the desktop smoke test from inside the page. Every result goes to the application log
// through js_log with the level "SMOKE", where the test driver reads it:
//   "check <name> ok|FAIL <detail>", the milestones "ready", "listening", "done", and
//   "imap_event <type of the payload> <payload>" for every mail event; after "done",
//   "menu-targets <JSON>" (where to right-click, in page coordinates) and "pointer <x> <y>" for
//   every move of the pointer over the page.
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

// Resolves once test() holds, looking again at every frame.
async function until(test) {
  while (!test()) await new Promise((resolve) => requestAnimationFrame(resolve));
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

// The embedded origin's content policy lets no script run but the application's own files, and
// still lets through what the application needs.
async function policyChecks() {
  await check('injected-inline-script-does-not-run', async () => {
    const refused = [];
    const bothRefused = new Promise((resolve) => {
      document.addEventListener('securitypolicyviolation', (event) => {
        refused.push(event.violatedDirective);
        if (refused.length === 2) resolve();
      });
    });
    const script = document.createElement('script');
    script.textContent = 'window.injectedScriptRan = true;';
    document.head.append(script);
    const button = document.createElement('button');
    button.setAttribute('onclick', 'window.injectedHandlerRan = true;');
    document.body.append(button);
    button.click();
    button.remove();
    const ran = `script ran: ${Boolean(window.injectedScriptRan)}, handler ran: ${Boolean(window.injectedHandlerRan)}`;
    // Both would have run at once; the refusals are reported a moment later.
    if (window.injectedScriptRan || window.injectedHandlerRan) return [false, ran];
    await bothRefused;
    return [true, `${ran}; refused by ${refused.join(', ')}`];
  });
  await check('eval-refused', async () => {
    try {
      eval('1');
      return [false, 'eval ran'];
    } catch (error) {
      return [error instanceof EvalError, String(error)];
    }
  });
  await check('sql-js-under-the-policy', async () => {
    // A classic script that compiles its own WebAssembly module, as the application loads it.
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = '/sql-wasm-browser.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('sql-wasm-browser.js did not load'));
      document.head.append(script);
    });
    const SQL = await window.initSqlJs({ locateFile: () => '/sql-wasm.wasm' });
    const db = new SQL.Database();
    const answer = db.exec('SELECT 6 * 7')[0].values[0][0];
    db.close();
    return [answer === 42, `SELECT 6 * 7 gave ${answer}`];
  });
}

// A message frame as the application shows one: a frame that may not run scripts, whose
// document the page writes, with the message's own styles and a picture of another origin.
async function messageFrameCheck(remoteOrigin) {
  await check('message-frame-under-the-policy', async () => {
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-same-origin allow-popups allow-popups-to-escape-sandbox');
    document.getElementById('frames').append(frame);
    const doc = frame.contentDocument;
    doc.open();
    doc.write('<!DOCTYPE html><html><head><style>p { color: rgb(1, 2, 3); }</style></head><body>'
      + '<p style="background-color: rgb(4, 5, 6)">A message</p>'
      + `<img src="${remoteOrigin}/pixel.png" alt="">`
      + '<script>document.body.dataset.ran = "yes";</script></body></html>');
    doc.close();
    const picture = doc.querySelector('img');
    await until(() => picture.complete);
    const style = frame.contentWindow.getComputedStyle(doc.querySelector('p'));
    const ran = doc.body.dataset.ran === 'yes';
    return [style.color === 'rgb(1, 2, 3)' && style.backgroundColor === 'rgb(4, 5, 6)' && picture.naturalWidth === 2 && !ran,
      `color ${style.color}, background ${style.backgroundColor}, picture ${picture.naturalWidth} wide, script ran: ${ran}`];
  });
}

// Where the test driver right-clicks: a spot with nothing on it, a link and an editable field.
// The page has a history entry to go back to, which the web view's own menu would offer.
async function offerMenuTargets() {
  history.pushState(null, '', '#menu');
  const centre = (id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
  };
  document.addEventListener('mousemove', (event) => log(`pointer ${event.clientX} ${event.clientY}`));
  await log(`menu-targets ${JSON.stringify({ plain: centre('menu-blank'), link: centre('menu-link'), editable: centre('menu-field') })}`);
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
    await messageFrameCheck(new URL(frameUrl).origin);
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
    await offerMenuTargets();
    await log('done');
  }, 2000);
}

async function main() {
  await log('ready');
  await localChecks();
  await policyChecks();
  const handler = bridge.transformCallback(onImapEvent);
  const eventId = await bridge.invoke('plugin:event|listen', { event: 'imap_event', target: { kind: 'Any' }, handler });
  await log(`listening ${typeof eventId}`);
}

main();
