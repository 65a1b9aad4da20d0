// Draws the login view's logo at build time: a 1024 × 1024 RGB PNG of a white
// envelope on a blue rounded square, so no binary picture lives in the sources.
import { deflateSync } from 'node:zlib'

const SIZE = 1024

const CRC_TABLE = (() => {
  const table = new Uint32Array(256)
  for (let n = 0; n < 256; n++) {
    let c = n
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
    table[n] = c >>> 0
  }
  return table
})()

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff]! ^ (c >>> 8)
  return (c ^ 0xffffffff) >>> 0
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length)
  const view = new DataView(out.buffer)
  view.setUint32(0, data.length)
  out.set(new TextEncoder().encode(type), 4)
  out.set(data, 8)
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)))
  return out
}

type Rgb = [number, number, number]
const BLUE: Rgb = [37, 99, 235]
const WHITE: Rgb = [255, 255, 255]
const FLAP: Rgb = [191, 219, 254]
const PAGE: Rgb = [243, 244, 246]

function insideRoundedSquare(x: number, y: number): boolean {
  const margin = 64
  const radius = 180
  const lo = margin + radius
  const hi = SIZE - margin - radius
  const cx = Math.min(Math.max(x, lo), hi)
  const cy = Math.min(Math.max(y, lo), hi)
  return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
}

function pixel(x: number, y: number): Rgb {
  if (!insideRoundedSquare(x, y)) return PAGE
  const left = 232
  const right = SIZE - 232
  const top = 320
  const bottom = SIZE - 320
  if (x < left || x > right || y < top || y > bottom) return BLUE
  // The flap: two lines from the top corners meeting in the middle.
  const mid = (left + right) / 2
  const flapY = top + ((bottom - top) * 0.55 * (mid - Math.abs(x - mid) - left)) / (mid - left)
  return Math.abs(y - flapY) < 14 ? FLAP : WHITE
}

export function makeLogoPng(): Uint8Array {
  const raw = new Uint8Array(SIZE * (SIZE * 3 + 1))
  let offset = 0
  for (let y = 0; y < SIZE; y++) {
    raw[offset++] = 0 // filter: none
    for (let x = 0; x < SIZE; x++) {
      const [r, g, b] = pixel(x, y)
      raw[offset++] = r
      raw[offset++] = g
      raw[offset++] = b
    }
  }
  const header = new Uint8Array(13)
  const view = new DataView(header.buffer)
  view.setUint32(0, SIZE)
  view.setUint32(4, SIZE)
  header[8] = 8 // bit depth
  header[9] = 2 // colour type: RGB
  const signature = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])
  const parts = [signature, chunk('IHDR', header), chunk('IDAT', deflateSync(raw, { level: 9 })), chunk('IEND', new Uint8Array(0))]
  const png = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0))
  let at = 0
  for (const part of parts) {
    png.set(part, at)
    at += part.length
  }
  return png
}
