#!/usr/bin/env node
// Contacts and chat in the real window, signed in to the simulated groupware server: the person
// opens the address book, adds a contact through the editor and sees its card; then opens the
// chat, writes to a buddy and reads the answer. The buddy is a second session of the simulated
// server that this driver signs in and polls itself. The page cannot be read from outside: the
// simulator's state and log, the buddy's session, the program's log (the views say "Contacts
// ready", "Contact editor ready", "Chat ready") and screenshots show what happened.
// Needs an X server and the session bus of a Secret Service (run.sh provides them).
// Usage: node run.mjs BUILD_DIR WORK_DIR
import {
  keys, runSuite, signedInWindow, SIM_REAL_NAME, SIM_USER, sleep, typeText, until, waitFor,
} from '../lib/desktopWindow.mjs';

const BUDDY = 'bob@example.test';
const BUDDY_PASSWORD = 'Heron-7-pass';
const NEW_CONTACT = { first: 'Dana', last: 'Olsen', email: 'dana@example.test' };
const SENT = 'Hello from the window';
const ANSWER = 'Hi back from Bob';

// Places in the 1400 x 900 window: the sidebar's "Chat" and "Contacts", the toolbar's "Add
// Contact", the card grid, the buddy's row in the chat list and the chat's messages.
const CHAT_LINK = { x: 128, y: 166 };
const CONTACTS_LINK = { x: 128, y: 246 };
const ADD_CONTACT = { x: 1031, y: 29 };
const CARD_GRID = { x: 508, y: 120, width: 880, height: 200 };
const BUDDY_ROW = { x: 400, y: 114 };
const MESSAGES = { x: 544, y: 57, width: 856, height: 700 };

const ALMA = '<vCard><FN><VALUE>Alma Ames</VALUE></FN><EMAIL><WORK/><USERID>alma@example.test</USERID><VALUE>alma@example.test</VALUE></EMAIL></vCard>';

/** The buddy: signed in over plain HTTP, bound to hear messages, its events gathered by polling. */
async function signInBuddy(sim) {
  const query = new URLSearchParams({ errorAsXML: '1', userName: BUDDY, password: BUDDY_PASSWORD, version: '6.1' });
  const answer = await (await fetch(`${sim.url}/TARNELLogin/?${query}`)).text();
  const urlID = /urlID="([^"]+)"/.exec(answer)?.[1];
  if (!urlID) throw new Error(`the buddy could not sign in: ${answer}`);
  const send = async (xml) => (await fetch(`${sim.url}/Session/${urlID}/sync`, { method: 'POST', body: `<TARNEL>${xml}</TARNEL>` })).text();
  await send('<signalBind id="b1" clientID="buddy" readIM="yes" presence="yes"/>');
  let heard = '';
  let ackSeq = 0;
  let polling = true;
  const poll = (async () => {
    while (polling) {
      const text = await (await fetch(`${sim.url}/Session/${urlID}/?ackSeq=${ackSeq}&maxWait=2`)).text();
      heard += text;
      for (const match of text.matchAll(/seq="(\d+)"/g)) ackSeq = Math.max(ackSeq, Number(match[1]));
    }
  })();
  return {
    send,
    heard: () => heard,
    async stop() {
      polling = false;
      await poll.catch(() => undefined);
    },
  };
}

async function contactsAndChat(suite) {
  const { record } = suite;
  const user = {
    mailboxes: { Contacts: { mailboxClass: 'IPF.Contact', messages: [{ vcard: ALMA }] } },
    im: { roster: [{ jid: BUDDY, name: 'Bob Stone' }] },
  };
  let buddy;
  async function prepare(sim) {
    await sim.control('POST', '/__sim/users', {
      userName: BUDDY, password: BUDDY_PASSWORD, realName: 'Bob Stone', im: { roster: [{ jid: SIM_USER, name: SIM_REAL_NAME }], presence: 'online' },
    });
    buddy = await signInBuddy(sim);
    return buddy.stop;
  }
  await signedInWindow(suite, { user, prepare }, async ({ window, program, sim }) => {
    const requests = async (name) => (await sim.control('GET', '/__sim/log')).filter((entry) => entry.body.includes(`<${name} `));

    // ---- contacts: open the book, add a contact, see its card --------------------------------
    window.clickAt(CONTACTS_LINK.x, CONTACTS_LINK.y);
    await program.untilReady('Contacts', 1);
    const browsed = await requests('folderBrowse');
    record('the-own-book-opens', browsed.some((entry) => entry.body.includes('folder="Contacts-MM-1"')), `${browsed.length} listings`);
    await window.untilStill();
    const gridBefore = window.pixelsOf(CARD_GRID);

    window.clickAt(ADD_CONTACT.x, ADD_CONTACT.y);
    await program.untilReady('Contact editor', 1);
    // The editor opens with the first name in focus. Only the keyboard moves on from there: the
    // page may take typed keys after a later click, so a click could land before the text does.
    typeText(NEW_CONTACT.first);
    keys('Tab');
    typeText(NEW_CONTACT.last);
    // Past the display name (filled from the names) and the e-mail's type to its address.
    keys('Tab', 'Tab', 'Tab');
    typeText(NEW_CONTACT.email);
    // A pause for the picture only: the keys reach the page in order, Return after the text.
    await sleep(1000);
    window.screenshot('editor-filled');
    keys('Return');
    const stored = await until(async () => {
      const mailbox = await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(SIM_USER)}&path=Contacts`);
      return mailbox.messages?.find((message) => message.subject === `${NEW_CONTACT.first} ${NEW_CONTACT.last}`);
    });
    if (!record('the-new-contact-is-stored-on-the-server', Boolean(stored), stored ? '' : program.log().slice(-600))) return;
    await window.untilStill();
    record('its-card-shows-in-the-book', window.pixelsOf(CARD_GRID) !== gridBefore);
    await window.screenshotAt('contacts-1920', 1920);
    await window.screenshotAt('contacts-1024', 1024);
    await window.resize(1400, 900);
    await window.untilStill();

    // ---- chat: write to the buddy, read the answer -----------------------------------------------
    window.clickAt(CHAT_LINK.x, CHAT_LINK.y);
    await program.untilReady('Chat', 1);
    await window.untilStill();
    const chatBefore = window.pixelsOf(MESSAGES);
    window.clickAt(BUDDY_ROW.x, BUDDY_ROW.y);
    await waitFor("the buddy's chat", () => window.pixelsOf(MESSAGES) !== chatBefore);
    await window.untilStill(MESSAGES);
    // Opening a buddy's chat puts the keyboard in its message field.
    typeText(SENT);
    keys('Return');
    const heard = await until(() => buddy.heard().includes(SENT));
    if (!record('the-buddy-receives-the-message', Boolean(heard), heard ? '' : `heard: ${buddy.heard().slice(-400)}`)) return;
    const im = await sim.control('GET', `/__sim/im?user=${encodeURIComponent(SIM_USER)}`);
    const relayed = im.sent?.some((message) => message.to === BUDDY && message.type === 'chat' && message.xml.includes(SENT));
    record('the-server-relayed-it-as-a-chat-message', Boolean(relayed), relayed ? '' : JSON.stringify(im.sent));

    await window.untilStill(MESSAGES);
    const messagesBefore = window.pixelsOf(MESSAGES);
    await buddy.send(`<sendIM id="b2" peer="${SIM_USER}" type="chat"><body>${ANSWER}</body></sendIM>`);
    const shown = await until(async () => {
      await window.untilStill(MESSAGES);
      return window.pixelsOf(MESSAGES) !== messagesBefore;
    });
    record('the-answer-shows-in-the-chat', Boolean(shown));
    await window.screenshotAt('chat-1920', 1920);
    await window.screenshotAt('chat-1024', 1024);
  });
}

await runSuite('desktop-contacts', contactsAndChat);
