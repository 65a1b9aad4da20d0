#!/usr/bin/env node
// Desktop file-opening test: in the real window, signed in to the simulated groupware server, a
// person chooses "Mozilla Firefox" as the program for files under "Desktop App" and opens a file
// of the files view. The program fetches the file through the native download_and_open command
// and starts "firefox" with it: a stand-in of that name on PATH keeps a copy of the file it got,
// which must hold the stored bytes. The page cannot be read from outside: the stand-in's
// copy, the simulator's log, the program's log and screenshots show what happened.
// Needs an X server and the session bus of a Secret Service (run.sh provides them).
// Usage: node run.mjs BUILD_DIR WORK_DIR
import fs from 'node:fs';
import path from 'node:path';
import {
  keys, programProfile, runSuite, signedInWindow, SIM_USER, until, waitFor,
} from '../lib/desktopWindow.mjs';

const STORED_FILE = 'budget.txt';
const STORED_BYTES = 'budget figures 2026: 42, 17, 99\n';

// ---- the stand-in program ---------------------------------------------------------------------

// "firefox" on PATH: keeps a copy of the file it was started with and the path it got.
function installStandIn(workDir) {
  const standInDir = path.join(workDir, 'bin');
  const openedDir = path.join(workDir, 'opened');
  fs.mkdirSync(standInDir, { recursive: true });
  fs.mkdirSync(openedDir, { recursive: true });
  fs.writeFileSync(path.join(standInDir, 'firefox'), `#!/bin/sh
cp -- "$1" "${openedDir}/$(basename -- "$1")"
printf '%s\\n' "$1" >> "${openedDir}/arguments"
`, { mode: 0o755 });
  return {
    standInDir,
    openedDir,
    files: () => fs.readdirSync(openedDir).filter((name) => name !== 'arguments'),
    arguments: () => {
      try {
        return fs.readFileSync(path.join(openedDir, 'arguments'), 'utf8').split('\n').filter(Boolean);
      } catch {
        return [];
      }
    },
  };
}

// Places in the 1400 x 900 window: "Settings" at the foot of the sidebar, "Desktop App" in the
// settings list, the section's program list and save button, "Files" in the sidebar, and the
// first item of the files view's grid.
const SETTINGS_LINK = { x: 80, y: 830 };
const DESKTOP_APP = { x: 320, y: 830 };
const PROGRAM_LIST = { x: 727, y: 174 };
const SAVE_SETTINGS = { x: 568, y: 230 };
const FILES_LINK = { x: 67, y: 286 };
const FIRST_FILE = { x: 524, y: 104 };
// The list's box shows its choice; its menu opens over the box and the rows below it.
const PROGRAM_BOX = { x: PROGRAM_LIST.x - 210, y: PROGRAM_LIST.y - 6, width: 400, height: 12 };
const PROGRAM_MENU = { x: PROGRAM_LIST.x - 210, y: PROGRAM_LIST.y + 30, width: 400, height: 120 };
// The first item of the grid: its icon and name.
const FIRST_FILE_ITEM = { x: FIRST_FILE.x - 40, y: FIRST_FILE.y - 30, width: 80, height: 60 };

async function openWithChosenProgram(suite) {
  const { record } = suite;
  const opened = installStandIn(suite.workDir);
  const profile = programProfile(suite, { PATH: `${opened.standInDir}:${process.env.PATH}` });
  async function prepare(sim) {
    await sim.control('POST', '/__sim/files', { user: SIM_USER, path: STORED_FILE, base64: Buffer.from(STORED_BYTES).toString('base64') });
  }
  await signedInWindow(suite, { profile, prepare }, async ({ window, program, sim }) => {
    // Each view mounts the signed-in layout anew: the second is the settings view's.
    window.clickAt(SETTINGS_LINK.x, SETTINGS_LINK.y);
    await program.untilReady('Signed-in layout', 2);
    window.clickAt(DESKTOP_APP.x, DESKTOP_APP.y);
    await program.untilReady('Desktop app settings', 1);
    // The program list opens as a menu at its current entry, "System Default"; three down is
    // "Mozilla Firefox". The menu takes keys once it is drawn; the choice is taken once the menu
    // is gone and the box shows another entry.
    await window.untilStill();
    const boxBefore = window.pixelsOf(PROGRAM_BOX);
    const belowBefore = window.pixelsOf(PROGRAM_MENU);
    window.clickAt(PROGRAM_LIST.x, PROGRAM_LIST.y);
    await waitFor('the program menu', () => window.pixelsOf(PROGRAM_MENU) !== belowBefore);
    await window.untilStill(PROGRAM_MENU);
    keys('Down', 'Down', 'Down', 'Return');
    await waitFor('the menu to close on another program',
      () => window.pixelsOf(PROGRAM_MENU) === belowBefore && window.pixelsOf(PROGRAM_BOX) !== boxBefore);
    window.screenshot('desktop-app-chosen');
    window.clickAt(SAVE_SETTINGS.x, SAVE_SETTINGS.y);

    window.clickAt(FILES_LINK.x, FILES_LINK.y);
    await program.untilReady('Signed-in layout', 3);
    await waitFor('the first file in the grid', () => window.showsContent(FIRST_FILE_ITEM));
    await window.untilStill();
    window.screenshot('files-shown');
    window.clickAt(FIRST_FILE.x, FIRST_FILE.y, 2);
    const got = await until(() => opened.files().includes(STORED_FILE), 60_000);
    window.screenshot('file-opened');
    if (!record('chosen-program-gets-the-file', Boolean(got), `opened: ${opened.files().join(', ')}; ${program.log().slice(-600)}`)) return;
    const bytes = fs.readFileSync(path.join(opened.openedDir, STORED_FILE), 'utf8');
    record('the-opened-file-holds-the-stored-bytes', bytes === STORED_BYTES, JSON.stringify(bytes));
    const [argument] = opened.arguments();
    const fileFetched = () => sim.control('GET', '/__sim/log').then((log) => log.some((entry) => entry.path.endsWith(`/DOWNLOAD/${STORED_FILE}`)));
    // The program keeps files it opens in its own folder for viewed files.
    record('the-file-was-saved-among-the-viewed-files', Boolean(argument?.startsWith(profile.home + path.sep) && argument.includes(`${path.sep}ViewFiles${path.sep}`)), argument);
    record('the-program-fetched-the-file-from-the-server', await fileFetched());
  });
}

await runSuite('desktop-files', openWithChosenProgram);
