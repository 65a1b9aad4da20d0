// The composed message as a real MIME reader sees it: Python's email package must find the
// headers unchanged (encoded words decoded, nothing injected) and two quoted-printable parts
// that decode to the bodies given. Also the inline images through the glue, whose content IDs
// carry the host's clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { importGlue, moduleBytes } from './engine_module.mjs';

const glue = await importGlue();
glue.initSync(moduleBytes());

const READ_WITH_PYTHON = `
import email, email.policy, json, sys
message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
parts = [{"type": p.get_content_type(), "encoding": p["Content-Transfer-Encoding"],
          "body": p.get_content()} for p in message.iter_parts()]
print(json.dumps({"multipart": message.is_multipart(), "type": message.get_content_type(),
                  "headers": {k: str(v) for k, v in message.items()}, "defects": len(message.defects),
                  "parts": parts}))
`;

function readWithPython(text) {
  return JSON.parse(execFileSync('python3', ['-c', READ_WITH_PYTHON], { input: Buffer.from(text, 'utf8') }).toString());
}

test('a composed message reads back as two quoted-printable parts with its headers', () => {
  const html = '<p>Grüße aus Köln — see you at 12 = noon</p>\n<p>' + 'long line '.repeat(12) + ' </p>';
  const message = glue.buildMimeMessage(
    JSON.stringify({ to: 'Jörg Müller <j@x.de>, "Lee, Bo" <b@y>', cc: 'c@z', subject: 'Grüße — ' + 'ü'.repeat(30), htmlBody: html }),
    '----=_Part_1767225600000_k3j9x',
  );
  const read = readWithPython(message);
  assert.equal(read.multipart, true);
  assert.equal(read.type, 'multipart/alternative');
  assert.equal(read.defects, 0);
  assert.deepEqual(read.headers.To, 'Jörg Müller <j@x.de>, "Lee, Bo" <b@y>');
  assert.equal(read.headers.Subject, 'Grüße — ' + 'ü'.repeat(30));
  assert.equal(read.headers['X-Mailer'], 'Ostrell Vue');
  assert.deepEqual(read.parts.map((p) => [p.type, p.encoding]), [['text/plain', 'quoted-printable'], ['text/html', 'quoted-printable']]);
  // The bodies come back with CRLF line ends; the blanks at the end of a line survive.
  assert.equal(read.parts[1].body.replaceAll('\r\n', '\n'), html);
  assert.equal(read.parts[0].body.replaceAll('\r\n', '\n'), glue.htmlToText(html));
  // Encoded headers fold and quoted-printable bodies wrap within 76 characters a line.
  for (const line of message.split('\r\n')) assert.ok(line.length <= 76 || line.startsWith('Content-Type: '), line);
});

test('line ends in header values add no header', () => {
  const message = glue.buildMimeMessage(
    JSON.stringify({ to: 'a@x\r\nBcc: victim@y', subject: 'Hi\nX-Evil: 1', htmlBody: '<p>x</p>' }),
    'b1',
  );
  const read = readWithPython(message);
  assert.deepEqual(Object.keys(read.headers), ['To', 'Subject', 'MIME-Version', 'X-Mailer', 'Content-Type']);
  assert.equal(read.headers.Subject, 'HiX-Evil: 1');
  assert.match(message, /^To: a@xBcc: victim@y\r\nSubject: /);
});

test('inline images of one call share the current time and count from one', () => {
  const before = Date.now();
  const answer = JSON.parse(glue.extractInlineImages('<img src="data:image/png;base64,AAA="><img src="data:image/gif;base64,R0lG">'));
  const after = Date.now();
  const ids = answer.images.map((image) => image.contentId);
  const match = ids.map((id) => /^inline-image-(\d+)-(\d)@ostrell$/.exec(id));
  assert.ok(match.every(Boolean), ids.join());
  assert.equal(match[0][1], match[1][1]);
  assert.ok(Number(match[0][1]) >= before && Number(match[0][1]) <= after);
  assert.deepEqual(match.map((m) => m[2]), ['1', '2']);
  assert.equal(answer.html, `<img src="cid:${ids[0]}"><img src="cid:${ids[1]}">`);
  assert.deepEqual(answer.images.map((i) => [i.data, i.mimeType]), [['AAA=', 'data:image/png'], ['R0lG', 'data:image/gif']]);
});
