#!/usr/bin/env node
// Desktop settings test: in the real window, signed in to the simulated groupware server, a person
// opens "External Accounts", adds an IMAP account of a private Dovecot by typing into the form,
// runs its connection test, sees it in the sidebar, renames it, gives it a wrong password and
// removes it. Then a person begins setting up the second factor and closes the window half-way:
// the server must get the unconfirmed secret taken back before the program ends.
// The page cannot be read from outside: the account store, Dovecot's logins, the program's log,
// the Secret Service and screenshots show what the page did. The account's password must be
// found in the Secret Service and nowhere in the program's folders.
// Needs an X server, the session bus of a Secret Service and a started Dovecot peer (run.sh
// provides them). Usage: node run.mjs BUILD_DIR WORK_DIR
import { execFileSync } from 'node:child_process';
import {
  dovecotPeer, programProfile, runSuite, signIn, keys, startProgram, startSimulator, typeText, until,
} from '../lib/desktopWindow.mjs';

const ACCOUNT_NAME = 'Desk Account';
const RENAMED = `${ACCOUNT_NAME} Renamed`;
const WRONG_PASSWORD = 'Not-the-password-7';

/** Every secret of the program's service in the Secret Service, as secret-tool prints them. */
function keyringEntries() {
  try {
    return execFileSync('secret-tool', ['search', '--all', '--unlock', 'service', 'tervalo-desktop'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    return String(error.stdout ?? '');
  }
}

/** The rows of the account store, as the program wrote them. */
function storedAccounts(programHome) {
  const store = execFileSync('find', [programHome, '-name', 'accounts.db'], { encoding: 'utf8' }).trim().split('\n')[0];
  if (!store) return [];
  // The program may be writing the store this moment: wait for its lock as the program would.
  const text = execFileSync('sqlite3', ['-readonly', '-cmd', '.timeout 30000', store, 'SELECT config_json FROM accounts'],
    { encoding: 'utf8' });
  return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

/** The files under the program's folders that hold the text. */
function filesHolding(programHome, text) {
  try {
    return execFileSync('grep', ['-rlaF', '--', text, programHome], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// Places in the 1400 x 900 window: "Settings" at the foot of the sidebar, the settings list's
// last entry "External Accounts", the section's "+ Add Account", and the sidebar's first
// external account below the seven views.
const SETTINGS_LINK = { x: 80, y: 830 };
const EXTERNAL_ACCOUNTS = { x: 340, y: 866 };
const ADD_ACCOUNT = { x: 1300, y: 200 };
const SIDEBAR_ACCOUNT = { x: 100, y: 437 };
// "Secure Mail" in the settings list and its "Set up TOTP" button.
const SECURE_MAIL = { x: 312, y: 398 };
const SET_UP_TOTP = { x: 569, y: 285 };
// The heading of the connection test's result, below the form's buttons; blank before the test.
const TEST_RESULT = { x: 505, y: 812, width: 300, height: 30 };

// The page says in the log when a view takes input ("Signed-in layout ready", "External accounts
// ready", "Account form ready"); a person would see it, the test counts it.
async function externalAccountsPath(suite, dovecot, profile) {
  const { record } = suite;
  const sim = await startSimulator();
  const program = startProgram(suite, profile);
  try {
    const window = await program.waitForWindow();
    if (!record('window-signs-in-to-the-groupware-server', Boolean(await signIn(window, program, sim)))) {
      window.screenshot('sign-in-failed');
      return;
    }
    // Each view mounts the signed-in layout anew: the second is the settings view's.
    await program.untilReady('Signed-in layout', 1);
    window.clickAt(SETTINGS_LINK.x, SETTINGS_LINK.y);
    await program.untilReady('Signed-in layout', 2);
    window.clickAt(EXTERNAL_ACCOUNTS.x, EXTERNAL_ACCOUNTS.y);
    await program.untilReady('External accounts', 1);
    window.screenshot('external-accounts');
    window.clickAt(ADD_ACCOUNT.x, ADD_ACCOUNT.y);
    await program.untilReady('Account form', 1);

    // The add form starts at "Display Name".
    typeText(ACCOUNT_NAME);
    keys('Tab');
    typeText(`${dovecot.user}@localhost`);
    keys('Tab');
    typeText(dovecot.user);
    keys('Tab');
    typeText(dovecot.password);
    keys('Tab');
    typeText('localhost');
    keys('Tab', 'ctrl+a');
    typeText(dovecot.port);
    window.screenshot('add-form');
    keys('Return');
    const added = await until(() => storedAccounts(profile.home).find((account) => account.name === ACCOUNT_NAME), 30_000);
    if (!record('form-adds-the-account', Boolean(added), JSON.stringify(storedAccounts(profile.home)))) return;
    record('account-store-row-holds-no-password', added.password === '' && !JSON.stringify(added).includes(dovecot.password),
      JSON.stringify(added));
    record('account-store-row-has-the-typed-server', added.imap_host === 'localhost' && added.imap_port === Number(dovecot.port)
      && added.smtp_port === 587, JSON.stringify(added));
    window.screenshot('account-added');
    record('sidebar-lists-the-account', await until(() => window.showsContent(
      { x: 10, y: SIDEBAR_ACCOUNT.y - 10, width: 200, height: 20 }), 30_000));

    // The new account's entry has the keyboard: Enter opens its form at "Display Name";
    // eleven fields and buttons on is "Test Connection".
    const before = dovecot.logins();
    keys('Return');
    await program.untilReady('Account form', 2);
    keys(...Array(11).fill('Tab'), 'Return');
    record('connection-test-lists-the-mailboxes', await until(() => dovecot.logins() > before, 30_000),
      `${dovecot.logins() - before} IMAP logins after the test`);
    // The list of mailboxes appears below the buttons once the test is over; until then the
    // button keeps the keyboard disabled.
    record('connection-test-shows-its-result', await until(() => window.showsContent(TEST_RESULT), 30_000));
    window.screenshot('connection-test');

    record('password-is-in-the-secret-service', keyringEntries().includes(dovecot.password), 'secret-tool search');
    const holding = filesHolding(profile.home, dovecot.password);
    record('password-is-in-no-file-of-the-program', holding.length === 0, holding.join(', '));

    // An edit: back eleven to "Display Name", the name changed and saved with Enter while the
    // password field stays empty. The store keeps the new name, the Secret Service the password,
    // and the connection test after it still logs in with that password.
    keys(...Array(11).fill('shift+Tab'));
    keys('End');
    typeText(' Renamed');
    keys('Return');
    const renamed = await until(() => storedAccounts(profile.home).find((account) => account.name === RENAMED), 30_000);
    record('edit-saves-the-changed-field', Boolean(renamed) && renamed.id === added.id && renamed.imap_port === Number(dovecot.port)
      && renamed.password === '', JSON.stringify(storedAccounts(profile.home)));
    record('edit-without-a-password-keeps-the-stored-one', keyringEntries().includes(dovecot.password), 'secret-tool search');
    const beforeRetest = dovecot.logins();
    keys(...Array(11).fill('Tab'), 'Return');
    record('edited-account-still-logs-in', await until(() => dovecot.logins() > beforeRetest, 30_000)
      && !/Login refused/.test(program.log()), program.log().slice(-600));
    await until(() => window.showsContent(TEST_RESULT), 30_000);
    window.screenshot('account-edited');

    // Back eight to "Password": a wrong one, saved with Enter, makes the server refuse the login.
    keys(...Array(8).fill('shift+Tab'));
    typeText(WRONG_PASSWORD);
    keys('Return');
    const refused = await until(() => /Login refused for Desk Account/.test(program.log()), 60_000);
    record('wrong-password-is-refused-by-the-server', Boolean(refused), program.log().slice(-600));
    window.screenshot('login-refused');
    const wrongHolding = filesHolding(profile.home, WRONG_PASSWORD);
    record('changed-password-is-in-no-file-of-the-program', wrongHolding.length === 0, wrongHolding.join(', '));

    // From "Password" seven on is "Remove Account".
    keys(...Array(7).fill('Tab'), 'Return');
    const removed = await until(() => !storedAccounts(profile.home).some((account) => account.id === added.id), 30_000);
    record('remove-takes-the-account-away', removed, JSON.stringify(storedAccounts(profile.home)));
    window.screenshot('account-removed');
  } finally {
    await program.stop();
    await sim.stop();
  }
}

// Closing the window ends the program: no view unmounts, and only what the page sends while it
// is being left can still reach the server.
async function secondFactorSetupLeftByClosingTheWindow(suite, profile) {
  const { record } = suite;
  const sim = await startSimulator();
  await sim.control('POST', '/__sim/config', { programs: ['accessrights'] });
  const program = startProgram(suite, profile);
  const requests = async () => (await sim.control('GET', '/__sim/log')).map((entry) => entry.body ?? '');
  try {
    const window = await program.waitForWindow();
    if (!(await signIn(window, program, sim))) throw new Error(`no session; ${program.describe()}`);
    await program.untilReady('Signed-in layout', 1);
    window.clickAt(SETTINGS_LINK.x, SETTINGS_LINK.y);
    await program.untilReady('Signed-in layout', 2);
    window.clickAt(SECURE_MAIL.x, SECURE_MAIL.y);
    await until(async () => (await requests()).some((body) => body.includes('accessrights')));
    await window.untilStill();
    window.clickAt(SET_UP_TOTP.x, SET_UP_TOTP.y);
    // The setup shows its secret once the server generated it and the page read it back.
    const setupRead = await until(async () => {
      const bodies = await requests();
      const generated = bodies.findIndex((body) => body.includes('genQRCode'));
      return generated >= 0 && bodies.slice(generated).some((body) => body.includes('<prefsRead') && body.includes('<name>TOTP</name>'));
    });
    if (!record('second-factor-setup-begins', Boolean(setupRead), (await requests()).join('\n').slice(-800))) return;
    await window.untilStill();
    window.screenshot('second-factor-setup');

    await sim.control('DELETE', '/__sim/log');
    window.close();
    const ended = await until(() => !program.running());
    record('closing-the-window-ends-the-program', ended && program.child.exitCode === 0, program.describe());
    const bodies = await requests();
    record('closing-the-window-mid-setup-takes-the-secret-back', bodies.some((body) => /<prefsStore[^>]*><TOTP\/><\/prefsStore>/.test(body)),
      bodies.join('\n') || 'no request after the close');
  } finally {
    await program.stop();
    await sim.stop();
  }
}

await runSuite('desktop-settings', async (suite) => {
  const dovecot = dovecotPeer(suite);
  dovecot.doveadm(['mailbox', 'create', '-u', dovecot.user, 'Projects']);
  const profile = programProfile(suite, { SSL_CERT_FILE: dovecot.trust });
  await externalAccountsPath(suite, dovecot, profile);
  await secondFactorSetupLeftByClosingTheWindow(suite, programProfile(suite, {}, 'second-program'));
});
