// One way to drive the program's real window in the desktop suites (tests/e2e/desktop-*/run.mjs).
// The page cannot be read from outside (GTK exposes no page content over AT-SPI): a suite drives
// the window with xdotool, reads the program's log, its peers and screenshots. Each run.mjs is
// started by tests/e2e/lib/desktop-suite.sh (a virtual X server, a private Secret Service and,
// when asked, a private Dovecot), which passes BUILD_DIR and WORK_DIR.
//
//   runSuite(name, async (suite) => { ... })
//       Runs the body, records an uncaught error as the failed case "NAME-driver" (with a
//       screenshot "failure"), writes BUILD_DIR/test-results/NAME.xml and ends the process.
//       suite: { name, buildDir, workDir, resultsDir, record(caseName, ok, detail) -> ok,
//                screenshot(shotName) -> file of the whole screen, NAME-SHOT.png }
//   until(check, timeoutMs = WAIT_MS)      polls check() until truthy; answers its value, or the
//                                          last falsy one once the time is up
//   waitFor(what, check, timeoutMs)        the same, but throws "timed out waiting for WHAT"
//   startSimulator(userSpec = {})          the simulated groupware server with the user SIM_USER
//                                          (userSpec adds to its POST /__sim/users body, e.g.
//                                          mailboxes): { url, control(method, route, body), stop() }
//   programProfile(suite, extraEnv, folder = 'program')
//                                          a private HOME (WORK_DIR/FOLDER) with data, runtime and
//                                          temp folders, kept across starts as on a person's
//                                          machine: { home, logFile, env }
//   startProgram(suite, profile, { binary = 'tervalo', cwd })
//       { child, log(), describe(), running(), readyCount(what), untilReady(what, count),
//         untilLine(regex) -> match | null, waitForWindow() -> window, stop() }
//       Each start begins the log anew. The page logs "WHAT ready" when a view takes input
//       ("Login form", "Signed-in layout", "External accounts", "Account form",
//       "Desktop app settings", ...); untilReady waits for the COUNT-th such line and throws
//       (with the log's tail) should the program end or the time run out.
//   window: { id, x, y, width, height, clickAt(x, y, clicks = 1), moveTo(x, y),
//             showsContent(part?), pixelsOf(part?), resize(width, height), screenshot(name, file?),
//             screenshotAt(name, width), close() }
//       Places are relative to the window's top-left corner; a part is {x, y, width, height}.
//       The window opens 1400 x 900. screenshotAt resizes to 1024 x 768 or 1920 x 1080 (the two
//       widths the layout must hold), waits until the page stopped redrawing, and shoots.
//   signIn(window, program, sim)           types the simulator's address, SIM_USER and its
//                                          password into the login form, sends it and answers
//                                          once the server has the session
//   typeLogin(window, program, url, user, password)
//                                          only fills the form (after "Login form ready")
//   typeText(text), keys(...names)         keyboard input through xdotool
//   signedInWindow(suite, { user, profile, prepare }, body)
//       The seeded start the view suites share: the simulator with SIM_USER (user adds to its
//       spec, as for startSimulator), prepare(sim) for further seeding (it may answer a function
//       that stops what it started), the program (TERVALO_PROGRAM, else BUILD_DIR/tervalo) on
//       profile (default programProfile(suite)), signed in and at "Signed-in layout ready".
//       Records "window-signs-in-to-the-groupware-server" (shooting "sign-in-failed" and
//       skipping body when it fails), runs body({ window, program, sim }), and stops the
//       prepared peers, the program and the simulator whatever happened.
//   dovecotPeer(suite)                     the Dovecot started by desktop-suite.sh: its peer.env
//                                          values, doveadm(args, input) and logins() so far
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeJUnit } from './junit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const simBin = path.join(here, '../../groupware-sim/bin.mjs');

// Roomy: the suites share the machine with builds and other suites.
export const WAIT_MS = 120_000;
export const SIM_USER = 'anna@example.test';
export const SIM_PASSWORD = 'Kestrel-42-pass';
export const SIM_REAL_NAME = 'Anna Berg';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function until(check, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value || Date.now() > deadline) return value;
    await sleep(200);
  }
}

export async function waitFor(what, check, timeoutMs = WAIT_MS) {
  const value = await until(check, timeoutMs);
  if (!value) throw new Error(`timed out waiting for ${what}`);
  return value;
}

// ---- the suite --------------------------------------------------------------------------------

function screenShot(file) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync('import', ['-window', 'root', file]);
  return file;
}

export async function runSuite(name, body) {
  const buildDir = path.resolve(process.argv[2] ?? path.join(here, '../../../build'));
  const workDir = path.resolve(process.argv[3] ?? fs.mkdtempSync(`/tmp/tervalo-${name}-`));
  const resultsDir = path.join(buildDir, 'test-results');
  const results = [];
  const suite = {
    name,
    buildDir,
    workDir,
    resultsDir,
    record(caseName, ok, detail = '') {
      results.push({ name: caseName, ok, detail });
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${caseName}${detail ? `: ${detail}` : ''}`);
      return ok;
    },
    screenshot: (shotName) => screenShot(path.join(resultsDir, `${name}-${shotName}.png`)),
  };
  const started = Date.now();
  try {
    await body(suite);
  } catch (error) {
    try {
      suite.screenshot('failure');
    } catch {
      // no display left to show
    }
    suite.record(`${name}-driver`, false, error.stack ?? String(error));
  }
  const failures = writeJUnit(resultsDir, name, results, (Date.now() - started) / 1000);
  console.log(`${results.length - failures} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

// ---- the simulated server -----------------------------------------------------------------------

async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  await new Promise((resolve) => child.once('exit', resolve));
}

export async function startSimulator(userSpec = {}) {
  const child = spawn(process.execPath, [simBin, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /listening on (\S+)/.exec(output);
      if (match) resolve(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`simulator ended with ${code}`)));
  });
  const control = async (method, route, body) => {
    const response = await fetch(url + route, { method, body: body === undefined ? undefined : JSON.stringify(body) });
    return response.json();
  };
  await control('POST', '/__sim/users', { userName: SIM_USER, password: SIM_PASSWORD, realName: SIM_REAL_NAME, ...userSpec });
  return { child, url, control, stop: () => stopChild(child) };
}

// ---- the program ------------------------------------------------------------------------------

// The program keeps its web view profile under XDG_DATA_HOME and its log under XDG_RUNTIME_DIR.
export function programProfile(suite, extraEnv = {}, folder = 'program') {
  const home = path.join(suite.workDir, folder);
  const dataHome = path.join(home, 'data');
  const tempDir = path.join(home, 'tmp');
  const runtimeDir = path.join(home, 'runtime');
  fs.mkdirSync(dataHome, { recursive: true });
  fs.mkdirSync(tempDir, { recursive: true });
  fs.mkdirSync(runtimeDir, { recursive: true, mode: 0o700 });
  return {
    home,
    logFile: path.join(runtimeDir, 'tervalo', 'tervalo-all.log'),
    env: { ...process.env, TMPDIR: tempDir, XDG_RUNTIME_DIR: runtimeDir, XDG_DATA_HOME: dataHome, HOME: home, ...extraEnv },
  };
}

export function startProgram(suite, profile, { binary = 'tervalo', cwd } = {}) {
  // The last start's lines must not pass for this start's.
  fs.rmSync(profile.logFile, { force: true });
  const child = spawn(path.isAbsolute(binary) ? binary : path.join(suite.buildDir, binary), [], {
    env: profile.env,
    cwd,
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const log = () => {
    try {
      return fs.readFileSync(profile.logFile, 'utf8');
    } catch {
      return '';
    }
  };
  const running = () => child.exitCode === null && child.signalCode === null;
  const describe = () => `${running() ? 'still running' : `ended with ${child.exitCode ?? child.signalCode}`}; `
    + `output: ${output.slice(-1500)}; log: ${log().slice(-1500)}`;
  const readyCount = (what) => log().split('\n').filter((line) => line.includes(`${what} ready`)).length;
  const program = {
    child,
    log,
    describe,
    running,
    readyCount,
    async untilReady(what, count = 1) {
      const ok = await until(() => {
        if (!running()) throw new Error(`the program ended before "${what} ready" (${count}); ${describe()}`);
        return readyCount(what) >= count;
      });
      if (!ok) throw new Error(`no "${what} ready" (${count}); ${describe()}`);
    },
    // The match of the pattern in the log; null once the program ended or the time ran out.
    async untilLine(pattern) {
      return until(() => {
        const match = pattern.exec(log());
        if (match) return match;
        return running() ? false : null;
      });
    },
    async waitForWindow() {
      const window = await waitFor('the window', () => {
        if (!running()) throw new Error(`the program ended before its window showed; ${describe()}`);
        return findWindow(suite);
      });
      await waitFor('the page to be drawn', () => window.showsContent());
      return window;
    },
    stop: () => stopChild(child),
  };
  return program;
}

// ---- the window ---------------------------------------------------------------------------------

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });
export const typeText = (text) => xdotool('type', '--delay', 30, text);
export const keys = (...names) => xdotool('key', '--delay', 120, ...names);

function geometryOf(id) {
  const text = xdotool('getwindowgeometry', '--shell', id);
  const value = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(text)?.[1] ?? NaN);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

// Answers null while no window titled "tervalo" is mapped.
function findWindow(suite) {
  let ids;
  try {
    ids = xdotool('search', '--onlyvisible', '--name', '^tervalo$').trim().split('\n').filter(Boolean);
  } catch {
    return null;
  }
  if (!ids.length) return null;
  const id = ids[0];
  const window = { id, ...geometryOf(id) };
  const whole = () => ({ x: 0, y: 0, width: window.width, height: window.height });
  const crop = (part) => `${part.width}x${part.height}+${window.x + part.x}+${window.y + part.y}`;
  const pixelsOf = (part = whole()) => execFileSync('sh', ['-c', `import -window root -crop ${crop(part)} +repage rgb:- | md5sum`],
    { encoding: 'utf8' });
  Object.assign(window, {
    moveTo(x, y) {
      xdotool('mousemove', window.x + x, window.y + y);
    },
    clickAt(x, y, clicks = 1) {
      window.moveTo(x, y);
      xdotool('click', '--repeat', clicks, '--delay', 80, 1);
    },
    // Something is drawn in a part once its pixels are no longer one plain colour.
    showsContent(part = whole()) {
      const deviation = execFileSync('sh', ['-c',
        `import -window root -crop ${crop(part)} +repage png:- | convert png:- -colorspace Gray -format '%[fx:standard_deviation]' info:`],
      { encoding: 'utf8' });
      return Number(deviation) > 0.02;
    },
    pixelsOf,
    // The page has settled once two looks a second apart see the same pixels.
    async untilStill(part = whole()) {
      let last = pixelsOf(part);
      await waitFor('the window to stop redrawing', async () => {
        await sleep(1000);
        const now = pixelsOf(part);
        const still = now === last;
        last = now;
        return still;
      });
    },
    async resize(width, height) {
      xdotool('windowsize', id, width, height);
      await waitFor(`the window at ${width} x ${height}`, () => {
        Object.assign(window, geometryOf(id));
        return window.width === width && window.height === height;
      });
    },
    // Only the window, not the whole screen; FILE defaults to SUITE-NAME.png in the results.
    screenshot(name, file = path.join(suite.resultsDir, `${suite.name}-${name}.png`)) {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      execFileSync('import', ['-window', 'root', '-crop', crop(whole()), '+repage', file]);
      return file;
    },
    async screenshotAt(name, width, file) {
      await window.resize(width, width <= 1024 ? 768 : 1080);
      await window.untilStill();
      return window.screenshot(name, file);
    },
    // As a person closes it: the window manager's close request, not a signal to the process.
    close() {
      execFileSync('python3', [path.join(here, 'close-window.py'), id]);
    },
  });
  return window;
}

// ---- signing in -------------------------------------------------------------------------------

export async function typeLogin(window, program, url, user, password) {
  await program.untilReady('Login form', 1);
  // A click on the page's empty top-left corner gives the window the keyboard without focusing a
  // field, so the first Tab reaches the form's first field, the server address. Each field is
  // selected before typing: a start after an earlier login fills the form.
  window.clickAt(12, 12);
  for (const text of [url, user, password]) {
    keys('Tab', 'ctrl+a');
    typeText(text);
  }
}

export async function signIn(window, program, sim) {
  await typeLogin(window, program, sim.url, SIM_USER, SIM_PASSWORD);
  keys('Return');
  return until(async () => (await sim.control('GET', '/__sim/sessions')).some((s) => s.userName === SIM_USER));
}

export async function signedInWindow(suite, { user = {}, profile = programProfile(suite), prepare } = {}, body) {
  const sim = await startSimulator(user);
  let stopPrepared;
  let program;
  try {
    stopPrepared = await prepare?.(sim);
    program = startProgram(suite, profile, { binary: process.env.TERVALO_PROGRAM ?? 'tervalo' });
    const window = await program.waitForWindow();
    if (!suite.record('window-signs-in-to-the-groupware-server', Boolean(await signIn(window, program, sim)))) {
      window.screenshot('sign-in-failed');
      return;
    }
    await program.untilReady('Signed-in layout', 1);
    await body({ window, program, sim });
  } finally {
    await stopPrepared?.();
    await program?.stop();
    await sim.stop();
  }
}

// ---- the Dovecot peer ---------------------------------------------------------------------------

export function dovecotPeer(suite) {
  const folder = path.join(suite.workDir, 'dovecot');
  const env = Object.fromEntries(fs.readFileSync(path.join(folder, 'peer.env'), 'utf8')
    .split('\n').filter(Boolean).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));
  const log = () => {
    try {
      return fs.readFileSync(path.join(folder, 'dovecot.log'), 'utf8');
    } catch {
      return '';
    }
  };
  return {
    ...env,
    doveadm: (args, input) => execFileSync('doveadm', ['-c', env.config, ...args], { input, encoding: 'utf8' }),
    // The program opens a connection for each listing the page asks for; Dovecot logs each login.
    logins: () => log().split('\n').filter((line) => line.includes('imap-login: Info: Login: user=')).length,
  };
}
