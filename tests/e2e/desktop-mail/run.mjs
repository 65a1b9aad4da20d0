#!/usr/bin/env node
// Desktop mail test: an account saved against a private Dovecot (its password in the Secret
// Service) is indexed by the program at start-up, which logs "Indexed N messages for NAME" and
// then watches the account's INBOX. A message delivered to INBOX becomes the event "imap_event",
// which must reach the page as the watcher's text (checked with the smoke-test host, whose page
// reports every event it receives). Then the real window, signed in to the simulated groupware
// server, shows the account in the mail view: a person clicks the account in the sidebar, the
// page lists its mailboxes and INBOX through the program, and a message delivered meanwhile makes
// the page list INBOX again on its own. The page cannot be read from outside, so the program's
// IMAP logins at Dovecot show what the page asked for, and screenshots show what it drew.
// Needs an X server, the session bus of a Secret Service and a started Dovecot peer (run.sh
// provides them). Usage: node run.mjs BUILD_DIR WORK_DIR
import { execFileSync } from 'node:child_process';
import {
  dovecotPeer, programProfile, runSuite, signIn, startProgram, startSimulator, until,
} from '../lib/desktopWindow.mjs';

const ACCOUNT_NAME = 'Desk Account';

// Places in the 1400 x 900 window: the sidebar's first account below the seven views, and the
// "Email" entry it opens below itself.
const ACCOUNT_BUTTON = { x: 100, y: 437 };
const ACCOUNT_EMAIL = { x: 100, y: 473 };

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

await runSuite('desktop-mail', async (suite) => {
  const { record } = suite;
  const dovecot = dovecotPeer(suite);
  // One home for every start: the account store and its cache stay, as on a person's machine.
  const profile = programProfile(suite, { SSL_CERT_FILE: dovecot.trust });

  let delivered = 0;
  function deliver(mailbox) {
    delivered += 1;
    dovecot.doveadm(['save', '-u', dovecot.user, '-m', mailbox],
      `From: Ann <ann@example.org>\r\nTo: ${dovecot.user}@localhost\r\nSubject: Desk ${delivered}\r\n`
      + `Date: ${new Date(Date.UTC(2026, 0, delivered, 9)).toUTCString()}\r\n\r\nHello\r\n`);
  }

  // Whether the account's user has an IMAP connection (the watcher's, once start-up is done).
  const userConnected = () => dovecot.doveadm(['who']).split('\n').some((line) => line.startsWith(`${dovecot.user} `));

  // Whether a connection of the account's user waits in IDLE (Dovecot names the command it runs in
  // the title of the connection's process): only then is a delivered message news to the watcher.
  function watcherIdles() {
    const titles = execFileSync('ps', ['-o', 'args=', '--ppid', dovecot.pid], { encoding: 'utf8' });
    return titles.split('\n').some((title) => title.includes(`[${dovecot.user} `) && title.endsWith(' IDLE]'));
  }

  function saveAccount() {
    const config = {
      name: ACCOUNT_NAME, email: `${dovecot.user}@localhost`, imap_host: 'localhost', imap_port: Number(dovecot.port),
      username: dovecot.user, password: dovecot.password, account_type: 'standard',
    };
    const answer = execFileSync(`${suite.buildDir}/tervalo-invoke`, ['imap_add_account', JSON.stringify({ config })],
      { env: profile.env, encoding: 'utf8' });
    return JSON.parse(answer).id;
  }

  async function programIndexesAndWatches() {
    const program = startProgram(suite, profile);
    try {
      const indexed = await program.untilLine(new RegExp(`\\[BRIDGE\\] (Indexed \\d+ messages|Index failed) for ${escapeRegExp(ACCOUNT_NAME)}.*`));
      record('program-indexes-the-saved-account', indexed?.[0]?.includes(`Indexed 3 messages for ${ACCOUNT_NAME}`),
        indexed ? indexed[0] : program.describe());
      record('program-watches-the-inbox', await until(userConnected), 'an IMAP connection stays open');
    } finally {
      await program.stop();
    }
    record('program-end-closes-the-watcher', await until(() => !userConnected()));
  }

  async function newMailReachesThePage(accountId) {
    const host = startProgram(suite, profile, { binary: 'tervalo-smoke-host' });
    try {
      const listening = await host.untilLine(/\[SMOKE\] listening/);
      const indexed = await host.untilLine(new RegExp(`\\[BRIDGE\\] .* for ${escapeRegExp(ACCOUNT_NAME)}.*`));
      record('restart-finds-nothing-new', indexed?.[0]?.includes(`Indexed 0 messages for ${ACCOUNT_NAME}`),
        indexed ? indexed[0] : host.describe());
      const idling = listening && (await until(watcherIdles));
      if (!idling) {
        const missing = listening ? 'no watcher in IDLE' : 'no page listener';
        record('new-mail-event-reaches-the-page', false, `${missing}; ${host.describe()}`);
        return;
      }
      deliver('INBOX');
      const expected = `{"type":"new_mail","account_id":"${accountId}","mailbox":"INBOX","count":1}`;
      const event = await host.untilLine(/\[SMOKE\] imap_event (.*)/);
      record('new-mail-event-reaches-the-page', event?.[1] === `string ${expected}`,
        event ? event[1] : `no event; ${host.describe()}`);
    } finally {
      await host.stop();
    }
  }

  // The page cannot be read from outside: the program opens a connection for each listing the
  // page asks for, and Dovecot logs each login.
  async function windowShowsTheAccount() {
    const sim = await startSimulator();
    const program = startProgram(suite, profile);
    try {
      const window = await program.waitForWindow();
      if (!record('window-signs-in-to-the-groupware-server', Boolean(await signIn(window, program, sim)))) {
        window.screenshot('sign-in-failed');
        return;
      }
      // The layout lists the program's accounts once the sidebar has been drawn.
      const accountShown = await until(() => window.showsContent({ x: 10, y: ACCOUNT_BUTTON.y - 10, width: 200, height: 20 }));
      window.screenshot('signed-in');
      if (!record('sidebar-lists-the-account', accountShown)) return;

      const before = dovecot.logins();
      const emailEntry = { x: 10, y: ACCOUNT_EMAIL.y - 10, width: 200, height: 20 };
      const beforeOpen = window.pixelsOf(emailEntry);
      window.clickAt(ACCOUNT_BUTTON.x, ACCOUNT_BUTTON.y);
      // The account's entries unfold below it.
      if (!(await until(() => window.pixelsOf(emailEntry) !== beforeOpen))) throw new Error('the account did not unfold');
      window.clickAt(ACCOUNT_EMAIL.x, ACCOUNT_EMAIL.y);
      // One connection lists the mailboxes, the next lists INBOX.
      const listed = await until(() => dovecot.logins() >= before + 2);
      record('window-lists-the-account-mailboxes-and-inbox', listed, `${dovecot.logins() - before} IMAP logins after the click`);
      await window.untilStill();
      window.screenshot('account-inbox');

      if (!record('watcher-idles-while-the-window-shows-the-account', await until(watcherIdles))) return;
      const beforeDelivery = dovecot.logins();
      deliver('INBOX');
      // The watcher's "imap_event" makes the page list INBOX again without being asked.
      const refreshed = await until(() => dovecot.logins() > beforeDelivery);
      record('window-lists-new-mail-without-a-reload', refreshed, `${dovecot.logins() - beforeDelivery} IMAP logins after the delivery`);
      await window.untilStill();
      window.screenshot('account-inbox-new-mail');
    } finally {
      await program.stop();
      await sim.stop();
    }
  }

  // The account is saved while its mailboxes are empty, so the first start has exactly the
  // messages delivered afterwards to index.
  const accountId = saveAccount();
  dovecot.doveadm(['mailbox', 'create', '-u', dovecot.user, 'Projects']);
  deliver('INBOX');
  deliver('INBOX');
  deliver('Projects');
  await programIndexesAndWatches();
  await newMailReachesThePage(accountId);
  await windowShowsTheAccount();
});
