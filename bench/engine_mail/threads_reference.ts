// The conversation rules of the engine's buildThreads written as plain TypeScript, the way the
// web application would have them without the engine. Only the benchmark uses it, as the
// baseline the module must beat; its answer must equal the module's byte for byte.

interface Email {
  uid: string;
  folder: string;
  from: string;
  subject: string;
  date: string;
  hasAttachment: boolean;
  read: boolean;
  [key: string]: unknown;
}

interface ConversationThread {
  id: string;
  normalizedSubject: string;
  emails: Email[];
  latestEmail: Email;
  unreadCount: number;
  totalCount: number;
  hasAttachment: boolean;
  participants: string[];
  folders: string[];
}

const WINDOW_MS = 2592000000;
const PREFIXES = ['re:', 'fwd:', 'fw:', 'aw:', 'wg:', 'antwort:', 'sv:', 'vs:', 'ref:', 'rif:', 'tr:', 'trs:'];

export function normalizeSubject(subject: string): string {
  let text = subject.trim();
  for (;;) {
    const lower = text.toLowerCase();
    const prefix = PREFIXES.find((p) => lower.startsWith(p));
    if (prefix === undefined) return lower;
    text = text.slice(prefix.length).trim();
  }
}

// Milliseconds of an ISO date-time read as UTC; 0 when unreadable.
function dateSortKey(text: string): number {
  const [day, time = '00:00:00'] = text.trim().split('T');
  const [y, mo, d] = day.split('-').map(Number);
  const [h = 0, mi = 0, s = 0] = time.replace(/Z+$/, '').split(':').map(Number);
  const key = Date.UTC(y, mo - 1, d, h, mi, s);
  return Number.isFinite(key) ? key : 0;
}

function participantName(from: string): string {
  if (from === '') return 'Unknown';
  const angle = from.indexOf('<');
  if (angle < 0) return from;
  const name = from.slice(0, angle).trim().replace(/^"+|"+$/g, '');
  return name === '' ? from : name;
}

interface Growing {
  thread: ConversationThread;
  latestKey: number;
  seen: Set<string>;
}

export function buildThreads(emailsJson: string): string {
  const emails = JSON.parse(emailsJson) as Email[];
  const keyed = emails.map((email, index) => ({ email, index, key: dateSortKey(email.date) }));
  keyed.sort((a, b) => a.key - b.key || a.index - b.index);

  const threads: Growing[] = [];
  const byKey = new Map<string, number>();
  const segments = new Map<string, { count: number; first: number; last: number; key: string }>();
  for (const { email, key: d } of keyed) {
    const subject = normalizeSubject(email.subject);
    let key: string;
    if (subject === '') {
      key = `_empty_${email.uid}_${email.folder}`;
      const existing = byKey.get(key);
      if (existing !== undefined) threads[existing] = undefined as unknown as Growing;
    } else {
      let segment = segments.get(subject);
      if (segment && (Math.abs(segment.first - d) <= WINDOW_MS || Math.abs(segment.last - d) <= WINDOW_MS)) {
        segment.first = Math.min(segment.first, d);
        segment.last = Math.max(segment.last, d);
      } else {
        const count = segment ? segment.count : 0;
        segment = { count: count + 1, first: d, last: d, key: `${subject}:${count}` };
        segments.set(subject, segment);
      }
      key = segment.key;
    }
    let index = byKey.get(key);
    if (index === undefined) {
      index = threads.length;
      byKey.set(key, index);
      threads.push(undefined as unknown as Growing);
    }
    const growing = threads[index];
    const name = participantName(email.from);
    if (growing === undefined) {
      threads[index] = {
        thread: {
          id: key, normalizedSubject: subject, emails: [email], latestEmail: email,
          unreadCount: email.read ? 0 : 1, totalCount: 1, hasAttachment: email.hasAttachment,
          participants: [name], folders: [email.folder],
        },
        latestKey: d,
        seen: new Set([name.toLowerCase()]),
      };
      continue;
    }
    const thread = growing.thread;
    thread.emails.push(email);
    if (d > growing.latestKey) {
      thread.latestEmail = email;
      growing.latestKey = d;
    }
    thread.totalCount++;
    if (!email.read) thread.unreadCount++;
    thread.hasAttachment ||= email.hasAttachment;
    if (!thread.folders.includes(email.folder)) thread.folders.push(email.folder);
    if (!growing.seen.has(name.toLowerCase())) {
      growing.seen.add(name.toLowerCase());
      thread.participants.push(name);
    }
  }
  const ordered = threads.map((g, creation) => ({ g, creation }));
  ordered.sort((a, b) => b.g.latestKey - a.g.latestKey || a.creation - b.creation);
  return JSON.stringify(ordered.map(({ g }) => g.thread));
}
