#!/usr/bin/env node
// Desktop reading test: in the real window a person reads mail, opens what it holds and prints
// it. A message of the simulated groupware server shows its attachment strip below the body,
// and the strip's "Download" hands the part to the program the desktop opens text files with
// (through download_and_open). A message of an IMAP account saved against a private Dovecot opens
// its attachment through save_to_temp_and_open: the program takes the part from Dovecot itself.
// The opening program is a stand-in that the profile's desktop settings name for text files; it
// keeps a copy of each file, which must hold the part's bytes. The page cannot be read from
// outside: the stand-in's copies, the peers' logs and the screenshots show what happened.
// Printing goes through the program's print dialog to "Print to File"; the PDF's text must hold
// the message on more than one page and nothing of the application around it.
// Needs an X server, a Secret Service and a started Dovecot (run.sh provides them).
// Usage: node run.mjs BUILD_DIR WORK_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  dovecotPeer, keys, programProfile, runSuite, signIn, SIM_USER, startProgram, startSimulator, until, waitFor,
} from '../lib/desktopWindow.mjs';

const ACCOUNT_NAME = 'Reading Account';
const SERVER_SUBJECT = 'Quarterly figures';
const SERVER_FILE = 'figures.txt';
const SERVER_BYTES = 'Quarter 3: 42 units, 17 returns\n';
const IMAP_SUBJECT = 'Desk report';
const IMAP_FILE = 'notes.txt';
// Bytes beyond ASCII and both line ends: the part travels Base64-encoded and must arrive unchanged.
const IMAP_BYTES = Buffer.from('Grüße aus dem Büro\r\nzweite Zeile\n', 'utf8');

// Places in the 1400 x 900 window: the first row of the message list, the "Download" button of
// the first attachment at the foot of the reading pane, the pane's print and full-screen buttons,
// and the sidebar's first account with its "Email" entry.
const FIRST_ROW = { x: 712, y: 154 };
const SECOND_ROW = { x: 712, y: 198 };
const PRINT = { x: 1211, y: 20 };
const ATTACHMENT_STRIP = { x: 924, y: 795, width: 350, height: 95 };
const DOWNLOAD = { x: 1108, y: 869 };
const FULL_SCREEN = { x: 1342, y: 20 };
const ACCOUNT_BUTTON = { x: 100, y: 437 };
const ACCOUNT_EMAIL = { x: 100, y: 473 };

// ---- the program the desktop opens text files with ------------------------------------------------

// A desktop entry named the default for text files in the profile's own desktop settings; its
// program keeps a copy of the file it was started with and the path it got.
function installTextViewer(profile, workDir) {
  const binDir = path.join(workDir, 'bin');
  const openedDir = path.join(workDir, 'opened');
  fs.mkdirSync(binDir, { recursive: true });
  fs.mkdirSync(openedDir, { recursive: true });
  const program = path.join(binDir, 'text-viewer');
  fs.writeFileSync(program, `#!/bin/sh
cp -- "$1" "${openedDir}/$(basename -- "$1")"
printf '%s\\n' "$1" >> "${openedDir}/arguments"
`, { mode: 0o755 });
  const applications = path.join(profile.env.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(path.join(applications, 'text-viewer.desktop'),
    `[Desktop Entry]\nType=Application\nName=Text Viewer\nExec=${program} %f\nMimeType=text/plain;\nNoDisplay=true\n`);
  const config = path.join(profile.home, '.config');
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, 'mimeapps.list'), '[Default Applications]\ntext/plain=text-viewer.desktop\n');
  return {
    file: (name) => {
      try {
        return fs.readFileSync(path.join(openedDir, name));
      } catch {
        return null;
      }
    },
    arguments: () => {
      try {
        return fs.readFileSync(path.join(openedDir, 'arguments'), 'utf8').split('\n').filter(Boolean);
      } catch {
        return [];
      }
    },
  };
}

// ---- the print dialog --------------------------------------------------------------------------------

// Without a window manager the dialog gets no focus of its own: the person's click into it is
// what the focus stands for here.
async function focusPrintDialog() {
  const found = await waitFor('the print dialog', () => {
    try {
      return execFileSync('xdotool', ['search', '--name', '^Print$'], { encoding: 'utf8' }).trim().split('\n')[0];
    } catch {
      return null;
    }
  });
  execFileSync('xdotool', ['windowraise', found]);
  execFileSync('xdotool', ['windowfocus', '--sync', found]);
}

const pdfText = (file) => execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
const pdfPages = (file) => Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))?.[1] ?? 0);

// ---- the messages -----------------------------------------------------------------------------

const part = (type, subtype, partId, text, attrs = '') => `<MIME type="${type}" subtype="${subtype}" partID="${partId}"${attrs}>${text}</MIME>`;

const SERVER_MESSAGE = {
  from: 'Nina Park <nina@example.test>',
  to: [SIM_USER],
  subject: SERVER_SUBJECT,
  date: '20260105T090000',
  mime: `<MIME type="multipart" subtype="mixed">${part('text', 'plain', '1', 'The figures are attached.')}`
    + `${part('text', 'plain', '2', '', ` disposition="attachment" Disposition-filename="${SERVER_FILE}" estimatedSize="${SERVER_BYTES.length}"`)}</MIME>`,
  partContents: { 2: SERVER_BYTES },
};

// Long enough for a second sheet: the application's own layout scrolls inside the window, and
// the printed document must not be cut at the window's height.
const PRINT_SUBJECT = 'Boiler service';
const PRINT_FIRST_LINE = 'The engineer comes on Tuesday.';
const PRINT_LAST_LINE = 'End of the service notes.';
const PRINT_BODY = [PRINT_FIRST_LINE, ...Array.from({ length: 90 }, (_, i) => `Service note ${i + 1}`), PRINT_LAST_LINE].join('\n');
// Texts of the application around the message, none of which may be printed.
const APPLICATION_TEXTS = ['Mail Folders', 'Create New', 'Sign Out', SERVER_SUBJECT];

const PRINT_MESSAGE = {
  from: 'Ola Berg <ola@example.test>',
  to: [SIM_USER],
  subject: PRINT_SUBJECT,
  date: '20260104T090000',
  mime: part('text', 'plain', '1', PRINT_BODY),
};

function imapMessage(user) {
  const boundary = 'reading-boundary';
  return [
    'From: Ann Lee <ann@example.org>',
    `To: ${user}@localhost`,
    `Subject: ${IMAP_SUBJECT}`,
    `Date: ${new Date(Date.UTC(2026, 0, 6, 9)).toUTCString()}`,
    'MIME-Version: 1.0',
    `Content-Type: multipart/mixed; boundary="${boundary}"`,
    '',
    `--${boundary}`,
    'Content-Type: text/plain; charset=utf-8',
    '',
    'The notes are attached.',
    `--${boundary}`,
    `Content-Type: text/plain; charset=utf-8; name="${IMAP_FILE}"`,
    `Content-Disposition: attachment; filename="${IMAP_FILE}"`,
    'Content-Transfer-Encoding: base64',
    '',
    IMAP_BYTES.toString('base64'),
    `--${boundary}--`,
    '',
  ].join('\r\n');
}

// ---- the suite --------------------------------------------------------------------------------

await runSuite('desktop-reading', async (suite) => {
  const { record } = suite;
  const dovecot = dovecotPeer(suite);
  const profile = programProfile(suite, { SSL_CERT_FILE: dovecot.trust });
  const viewer = installTextViewer(profile, suite.workDir);

  const account = {
    name: ACCOUNT_NAME, email: `${dovecot.user}@localhost`, imap_host: 'localhost', imap_port: Number(dovecot.port),
    username: dovecot.user, password: dovecot.password, account_type: 'standard',
  };
  execFileSync(`${suite.buildDir}/tervalo-invoke`, ['imap_add_account', JSON.stringify({ config: account })], { env: profile.env, encoding: 'utf8' });
  dovecot.doveadm(['save', '-u', dovecot.user, '-m', 'INBOX'], imapMessage(dovecot.user));

  const sim = await startSimulator();
  await sim.control('POST', '/__sim/messages', { user: SIM_USER, mailbox: 'INBOX', messages: [SERVER_MESSAGE, PRINT_MESSAGE] });
  // A program started from the desktop runs in the person's home, where printing to a file goes.
  const program = startProgram(suite, profile, { cwd: profile.home });
  const printed = path.join(profile.home, 'output.pdf');
  try {
    const window = await program.waitForWindow();
    if (!record('window-signs-in-to-the-groupware-server', Boolean(await signIn(window, program, sim)))) return;
    await program.untilReady('Signed-in layout', 1);
    await waitFor('the message list', () => window.showsContent({ x: FIRST_ROW.x - 100, y: FIRST_ROW.y - 10, width: 200, height: 20 }));

    // A server message: its attachments show below the body, and Download opens the part.
    window.clickAt(FIRST_ROW.x, FIRST_ROW.y);
    const stripShown = await until(() => window.showsContent(ATTACHMENT_STRIP));
    await window.untilStill();
    window.screenshot('server-message');
    if (!record('reading-pane-shows-the-attachments-of-a-server-message', stripShown)) return;
    window.clickAt(DOWNLOAD.x, DOWNLOAD.y);
    const serverCopy = await until(() => viewer.file(SERVER_FILE));
    record('download-opens-the-server-part-with-the-desktop-program', serverCopy?.toString('utf8') === SERVER_BYTES,
      serverCopy ? JSON.stringify(serverCopy.toString('utf8')) : `nothing opened; ${program.log().slice(-600)}`);

    // Printing: the dialog's Cancel leaves everything as it was; "Print to File" writes the PDF.
    window.clickAt(SECOND_ROW.x, SECOND_ROW.y);
    await window.untilStill();
    window.clickAt(PRINT.x, PRINT.y);
    await focusPrintDialog();
    keys('Escape');
    const cancelled = await program.untilLine(/Printing cancelled/);
    record('the-print-dialog-can-be-cancelled', Boolean(cancelled), cancelled?.[0] ?? program.log().slice(-600));
    window.clickAt(PRINT.x, PRINT.y);
    await program.untilLine(/Print dialog opened[^]*Print dialog opened/);
    await focusPrintDialog();
    // The list of printers fills in as the dialog asks for them, and "Print" waits for the chosen
    // printer's details: choosing the one printer there is, "Print to File", and pressing "Print"
    // is repeated until printing starts.
    keys('Down', 'space');
    suite.screenshot('print-dialog');
    await waitFor('printing to start', () => {
      if (/\[SYSTEM\] Printing$/m.test(program.log())) return true;
      keys('Down', 'space', 'alt+p');
      return false;
    });
    const finished = await program.untilLine(/Printing finished|Printing failed.*/);
    if (record('printing-to-a-file-finishes', finished?.[0] === 'Printing finished' && fs.existsSync(printed), finished?.[0] ?? program.log().slice(-600))) {
      const text = pdfText(printed);
      const missing = [PRINT_SUBJECT, PRINT_FIRST_LINE, PRINT_LAST_LINE, 'From:', 'Ola Berg <ola@example.test>'].filter((t) => !text.includes(t));
      const leaked = APPLICATION_TEXTS.filter((t) => text.includes(t));
      record('the-pdf-holds-the-message-and-nothing-of-the-application', missing.length === 0 && leaked.length === 0,
        `missing ${JSON.stringify(missing)}, leaked ${JSON.stringify(leaked)}`);
      const pages = pdfPages(printed);
      record('the-pdf-goes-on-to-a-second-page', pages >= 2, `${pages} pages`);
    }
    await window.untilStill();
    window.screenshot('after-printing');
    window.clickAt(FIRST_ROW.x, FIRST_ROW.y);
    await window.untilStill();

    // The reading pane and full screen at the two widths the layout must hold.
    for (const width of [1024, 1920]) await window.screenshotAt(`reading-pane-${width}`, width);
    await window.resize(1400, 900);
    await window.untilStill();
    window.clickAt(FULL_SCREEN.x, FULL_SCREEN.y);
    await window.untilStill();
    for (const width of [1024, 1920]) await window.screenshotAt(`full-screen-${width}`, width);
    keys('Escape');
    await window.resize(1400, 900);
    await window.untilStill();

    // A message of the IMAP account: its part comes from Dovecot through the program.
    window.clickAt(ACCOUNT_BUTTON.x, ACCOUNT_BUTTON.y);
    await window.untilStill();
    window.clickAt(ACCOUNT_EMAIL.x, ACCOUNT_EMAIL.y);
    await window.untilStill();
    window.clickAt(FIRST_ROW.x, FIRST_ROW.y);
    const imapStrip = await until(() => window.showsContent(ATTACHMENT_STRIP));
    await window.untilStill();
    window.screenshot('imap-message');
    if (!record('reading-pane-shows-the-attachments-of-an-imap-message', imapStrip)) return;
    window.clickAt(DOWNLOAD.x, DOWNLOAD.y);
    const imapCopy = await until(() => viewer.file(IMAP_FILE));
    record('download-opens-the-imap-part-with-the-desktop-program', Boolean(imapCopy?.equals(IMAP_BYTES)),
      imapCopy ? JSON.stringify(imapCopy.toString('utf8')) : `nothing opened; ${program.log().slice(-600)}`);
    const argument = viewer.arguments().find((file) => path.basename(file) === IMAP_FILE);
    // save_to_temp_and_open keeps the files it opens in the program's folder for viewed files.
    record('the-imap-part-was-saved-among-the-viewed-files', Boolean(argument?.includes(`${path.sep}ViewFiles${path.sep}`)), argument);
  } finally {
    await program.stop();
    await sim.stop();
  }
});
