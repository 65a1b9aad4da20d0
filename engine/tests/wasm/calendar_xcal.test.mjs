// The calendar's xCal texts against the reader on the other side: an event or a task written
// and read back the way the page reads the server's answer must come back as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { importGlue, moduleBytes } from './engine_module.mjs';
import { parseXml } from '../../../tests/groupware-sim/lib/xml.mjs';

const glue = await importGlue('calendar-xcal');
glue.initSync(moduleBytes());

// The element form the page makes of the server's XML: attributes (namespace declarations
// included), then the child elements, or the trimmed text of an element without children.
function elementForm(element) {
  const form = { _tagName: element.name, ...Object.fromEntries(element.attrs) };
  if (element.children.length > 0) {
    form._children = element.children.map(elementForm);
  } else if (element.text.trim() !== '') {
    form._text = element.text.trim();
  }
  return form;
}

function findElement(element, name) {
  if (element.name === name) return element;
  for (const child of element.children) {
    const found = findElement(child, name);
    if (found) return found;
  }
  return null;
}

// As the server hands the written component back; its reader refuses text that is not
// well-formed.
function readBack(xml, component) {
  const found = findElement(parseXml(xml), component);
  assert.ok(found, `no ${component} in ${xml}`);
  return JSON.stringify(elementForm(found));
}

const child = (tag, text, attributes = {}) => ({ _tagName: tag, _text: text, ...attributes });

test('an event read in full, published and read again loses nothing but moves to the next sequence', () => {
  const vevent = {
    _tagName: 'vevent',
    _children: [
      child('uid', 'round-trip-1'),
      child('summary', 'Budget & <plans> for "Q3"'),
      child('description', "Bring the figures\nand Ann's notes"),
      child('location', 'Room 4 · Floor 2'),
      child('dtstart', '20260302T090000'),
      child('dtend', '20260302T103000'),
      child('busystatus', 'TENTATIVE'),
      child('class', 'CONFIDENTIAL'),
      child('status', 'CONFIRMED'),
      child('priority', '2'),
      child('sequence', '5'),
      child('recurrence-id', '20260302T090000'),
      child('rrule', 'FREQ=MONTHLY;UNTIL=20261231T235959;INTERVAL=2;BYDAY=1MO;WKST=SU'),
      child('organizer', 'MAILTO:ann@example.com', { CN: 'Ann <Boss>' }),
      child('attendee', 'MAILTO:bob@example.com', { CN: 'Bob', ROLE: 'CHAIR', RSVP: 'FALSE', PARTSTAT: 'ACCEPTED' }),
      child('attendee', 'MAILTO:carol@example.com', { CN: "Carol O'Neil", ROLE: 'OPT-PARTICIPANT', RSVP: 'TRUE', PARTSTAT: 'NEEDS-ACTION' }),
      { _tagName: 'valarm', _children: [child('action', 'DISPLAY'), child('trigger', '-PT15M'), child('description', 'Budget')] },
      { _tagName: 'valarm', _children: [child('action', 'EMAIL'), child('trigger', '-P1D')] },
    ],
  };
  const first = JSON.parse(glue.parseFullEvent(JSON.stringify(vevent), 'Calendar-CM-1'));
  const again = JSON.parse(glue.parseFullEvent(readBack(glue.buildICalXml(JSON.stringify(first)), 'vevent'), 'Calendar-CM-1'));
  assert.deepEqual(again, { ...first, sequence: first.sequence + 1 });
  for (const field of ['organizer', 'attendees', 'alarms', 'recurrence', 'recurrenceId', 'accessClass', 'priority', 'status']) {
    assert.ok(field in first, `the event under test lacks ${field}`);
  }
});

test('an all-day event keeps its dates through publishing', () => {
  const event = { uid: 'day-1', itemUID: '', summary: 'Holiday', dtStart: '20260406', dtEnd: '20260407', allDay: true, busyStatus: 'FREE',
    sequence: 0, calendar: 'Calendar-CM-1' };
  const again = JSON.parse(glue.parseFullEvent(readBack(glue.buildICalXml(JSON.stringify(event)), 'vevent'), 'Calendar-CM-1'));
  assert.deepEqual(again, { ...event, sequence: 1 });
});

test('a title with control characters is published as well-formed xCal without them', () => {
  const event = { uid: 'ctl-1', summary: 'Plan\u0001 A\u0008', description: 'line one\nline\ttwo\u001b', dtStart: '20260406T090000', dtEnd: '20260406T100000' };
  const xml = glue.buildICalXml(JSON.stringify(event));
  assert.doesNotMatch(xml, /[\u0000-\u0008\u000b\u000c\u000e-\u001f]/);
  const again = JSON.parse(glue.parseFullEvent(readBack(xml, 'vevent'), 'Calendar-CM-1'));
  assert.equal(again.summary, 'Plan A');
  assert.equal(again.description, 'line one\nline\ttwo');
});

test('a new task written and read back is the same task', () => {
  const task = {
    uid: 'task-1', itemUID: '42', summary: 'Send the <draft> & notes', description: 'Two\nlines', priority: 1, percentComplete: 60,
    status: 'IN-PROCESS', dtStart: '20260302T090000', due: '20260306', categories: ['Work', 'Q3 & Q4'], sequence: 3, mailbox: 'Tasks',
    attendees: [
      { email: 'bob@example.com', name: 'Bob "B"', role: 'REQ-PARTICIPANT', partstat: 'ACCEPTED', rsvp: true },
      { email: 'carol@example.com', name: 'Carol', role: 'OPT-PARTICIPANT', partstat: 'DECLINED', rsvp: false },
    ],
    organizer: { name: 'Ann', contact: 'ann@example.com' }, userIsOrganizer: false, hasAttendees: true,
  };
  const again = JSON.parse(glue.parseVtodo(readBack(glue.buildVTodoXml(JSON.stringify(task)), 'vtodo'), 'Tasks', '42'));
  assert.deepEqual(again, task);
});
