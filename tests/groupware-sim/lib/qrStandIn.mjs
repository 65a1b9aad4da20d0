// The picture the server answers for a second-factor enrolment: a stand-in for a QR code. It
// is no readable code, but it looks like one (the three finder squares on a white quiet zone,
// black and white modules of 4 × 4 pixels), so a screenshot shows whether the page draws the
// picture it was given, at its size and in its colours.
import { crc32, deflateSync } from 'node:zlib'

const MODULES = 21
const QUIET = 4
const SCALE = 4

function isDark(x, y) {
  const finder = (left, top) => {
    const dx = x - left
    const dy = y - top
    if (dx < 0 || dy < 0 || dx > 6 || dy > 6) return null
    const ring = Math.max(Math.abs(dx - 3), Math.abs(dy - 3))
    return ring !== 2
  }
  const inFinder = finder(0, 0) ?? finder(MODULES - 7, 0) ?? finder(0, MODULES - 7)
  if (inFinder !== null) return inFinder
  // Away from the finders a fixed scatter of modules, as in a real code.
  return (x * 7 + y * 13 + ((x * y) % 5)) % 3 === 0
}

function chunk(type, data) {
  const length = Buffer.alloc(4)
  length.writeUInt32BE(data.length)
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data])
  const check = Buffer.alloc(4)
  check.writeUInt32BE(crc32(body))
  return Buffer.concat([length, body, check])
}

function standInPng() {
  const side = (MODULES + 2 * QUIET) * SCALE
  const rows = []
  for (let py = 0; py < side; py++) {
    const row = Buffer.alloc(side + 1, 0xff)
    row[0] = 0 // no filter
    for (let px = 0; px < side; px++) {
      const x = Math.floor(px / SCALE) - QUIET
      const y = Math.floor(py / SCALE) - QUIET
      if (x >= 0 && y >= 0 && x < MODULES && y < MODULES && isDark(x, y)) row[px + 1] = 0
    }
    rows.push(row)
  }
  const header = Buffer.alloc(13)
  header.writeUInt32BE(side, 0)
  header.writeUInt32BE(side, 4)
  header[8] = 8 // bits per sample
  header[9] = 0 // greyscale
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ])
}

/** The stand-in as Base64 text, as the enrolment answers carry it. */
export const QR_STAND_IN_PNG = standInPng().toString('base64')
