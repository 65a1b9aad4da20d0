// The JUnit report each desktop suite leaves for the test command, which sums them all.
import fs from 'node:fs';
import path from 'node:path';

function escapeXml(text) {
  return String(text).replace(/[<>&"]/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;' }[c]))
    .replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f]/g, '');
}

// Writes DIR/SUITE.xml from results [{name, ok, detail}] and answers the number of failures.
export function writeJUnit(resultsDir, suite, results, seconds) {
  const failures = results.filter((r) => !r.ok).length;
  const cases = results.map((r) => `    <testcase classname="${suite}" name="${escapeXml(r.name)}">` +
    (r.ok ? '' : `<failure message="${escapeXml(r.detail)}"/>`) + '</testcase>');
  fs.mkdirSync(resultsDir, { recursive: true });
  fs.writeFileSync(path.join(resultsDir, `${suite}.xml`), [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<testsuites tests="${results.length}" failures="${failures}">`,
    `  <testsuite name="${suite}" tests="${results.length}" failures="${failures}" time="${seconds.toFixed(1)}">`,
    ...cases,
    '  </testsuite>',
    '</testsuites>',
    '',
  ].join('\n'));
  return failures;
}
