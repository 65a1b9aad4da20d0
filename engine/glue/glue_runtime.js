// Loader and calling convention of the engine module. The generator appends one wrapper per
// built export below this part; everything here is shared by those wrappers.

const HOST_MODULE = './tervalo_engine_bg.js';
const RETURN_AREA_BYTES = 16;

let wasm = null;
let pendingInit = null;
let memoryBytes = null;
let memoryView = null;

const encoder = new TextEncoder();
// Strict decoding: the module only writes UTF-8, so a bad byte is a fault worth seeing.
// ignoreBOM keeps a leading byte-order mark in the text instead of swallowing it.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true, fatal: true });

// Under Node, TextDecoder is slow for a result of megabytes: V8 converts the UTF-8 into a new
// string on freshly mapped heap pages. Letting Node's Buffer make the string from UTF-16 units
// instead (it keeps the string in ordinary allocated memory at that size) takes a small part of
// that time, as long as the C allocator can reuse memory for the string's copy; above 16 MiB of
// text it maps fresh memory for it too, and TextDecoder is faster again. The module widens the
// UTF-8 into units (in its own memory, already touched by earlier calls), far faster than a
// loop here. The text is the same code units either way, and where there is no Buffer (the
// page) TextDecoder does all decoding.
const LARGE_TEXT_BYTES = 1 << 20;
const HUGE_TEXT_BYTES = 16 << 20;
const nodeBuffer =
  typeof globalThis.Buffer === 'function' &&
  typeof globalThis.Buffer.from === 'function' &&
  new Uint8Array(new Uint16Array([1]).buffer)[0] === 1 // UTF-16 units in little-endian order
    ? globalThis.Buffer
    : null;

// Views over the module's memory. Growing the memory detaches the old buffer, which then
// reads as zero length, so each access checks and renews.
function bytes() {
  if (memoryBytes === null || memoryBytes.byteLength === 0) {
    memoryBytes = new Uint8Array(wasm.memory.buffer);
  }
  return memoryBytes;
}

function view() {
  if (memoryView === null || memoryView.buffer !== wasm.memory.buffer) {
    memoryView = new DataView(wasm.memory.buffer);
  }
  return memoryView;
}

function readText(ptr, len) {
  return decoder.decode(bytes().subarray(ptr, ptr + len));
}

// A result text: a large one through Buffer (see above), any other through TextDecoder.
function readResult(ptr, len) {
  if (nodeBuffer === null || len < LARGE_TEXT_BYTES || len >= HUGE_TEXT_BYTES) return readText(ptr, len);
  const source = bytes().subarray(ptr, ptr + len);
  let ascii = 0;
  while (ascii < source.length && source[ascii] < 0x80) ascii++;
  if (ascii === source.length) {
    return nodeBuffer.from(source.buffer, source.byteOffset, source.length).toString('latin1');
  }
  const area = reserveReturnArea();
  try {
    wasm.tervalo_widen_text(area, ptr, len);
    const units = view().getUint32(area, true);
    const count = view().getUint32(area + 4, true);
    // The strict decoder raises for a bad sequence, with its own message.
    if (units === 0) return readText(ptr, len);
    try {
      return nodeBuffer.from(wasm.memory.buffer, units, count * 2).toString('utf16le');
    } finally {
      wasm.tervalo_release(units, count * 2, 2);
    }
  } finally {
    wasm.tervalo_stack_move(RETURN_AREA_BYTES);
  }
}

// Copies a string into module memory as UTF-8 and answers [pointer, length]. The export
// owns the buffer from then on. The buffer starts with one byte per UTF-16 unit, which holds
// all of an ASCII text; the platform's encoder fills it (a native copy, far faster than a
// loop here for long texts) and stops before the first character that no longer fits. Only
// then does the buffer grow to the worst case for the rest, three bytes per unit, and shrink
// to what was written. Encoding as much as fits before growing keeps that worst case to the
// unencoded tail, so a long text with a few accented letters never needs three times its size.
function passText(text) {
  // The encoder would turn anything else into some text and hide the caller's mistake.
  if (typeof text !== 'string') throw new TypeError(`engine: expected a string argument, got ${typeof text}`);
  const units = text.length;
  let ptr = wasm.tervalo_allocate(units, 1);
  // encodeInto writes U+FFFD for a lone surrogate and never splits a character.
  const head = encoder.encodeInto(text, bytes().subarray(ptr, ptr + units));
  if (head.read === units) return [ptr, units];

  const capacity = head.written + (units - head.read) * 3;
  ptr = wasm.tervalo_reallocate(ptr, units, capacity, 1);
  const rest = text.slice(head.read);
  const length = head.written + encoder.encodeInto(rest, bytes().subarray(ptr + head.written, ptr + capacity)).written;
  ptr = wasm.tervalo_reallocate(ptr, capacity, length, 1);
  return [ptr, length];
}

// Puts the stack pointer back where it was before a call that did not return normally
// (a raised error or a trap leaves the module's frames allocated).
function restoreStack(saved) {
  wasm.tervalo_stack_move(saved - wasm.tervalo_stack_move(0));
}

function reserveReturnArea() {
  return wasm.tervalo_stack_move(-RETURN_AREA_BYTES);
}

// Reads the (pointer, length) the export left in the return area, decodes it and frees
// both the return area and the module's result buffer, also when decoding fails.
function takeText(returnArea) {
  const ptr = view().getUint32(returnArea, true);
  const len = view().getUint32(returnArea + 4, true);
  try {
    return readResult(ptr, len);
  } finally {
    wasm.tervalo_stack_move(RETURN_AREA_BYTES);
    wasm.tervalo_release(ptr, len, 1);
  }
}

function randomUnit() {
  // 53 random bits from the platform's strong generator give a double in [0, 1).
  const words = crypto.getRandomValues(new Uint32Array(2));
  return ((words[0] >>> 5) * 67108864 + (words[1] >>> 6)) / 9007199254740992;
}

function hostImports() {
  return {
    [HOST_MODULE]: {
      tervalo_console_error(ptr, len) {
        console.error(readText(ptr, len));
      },
      tervalo_now_ms() {
        return Date.now();
      },
      tervalo_random: randomUnit,
      tervalo_raise(ptr, len) {
        throw new Error(readText(ptr, len));
      },
    },
  };
}

function adopt(instance) {
  if (wasm === null) {
    wasm = instance.exports;
    memoryBytes = null;
    memoryView = null;
    wasm._initialize();
  }
  return wasm;
}

function isFetchable(source) {
  return (
    typeof source === 'string' ||
    source instanceof URL ||
    (typeof Request === 'function' && source instanceof Request)
  );
}

async function instantiateResponse(response, imports) {
  if (typeof WebAssembly.instantiateStreaming === 'function') {
    try {
      return (await WebAssembly.instantiateStreaming(response, imports)).instance;
    } catch (error) {
      // A server that sends the wrong type makes streaming fail before the body is read;
      // compiling the whole body still works then. Any other failure is real.
      if (response.headers.get('Content-Type') === 'application/wasm') throw error;
    }
  }
  const body = await response.arrayBuffer();
  return (await WebAssembly.instantiate(body, imports)).instance;
}

async function instantiateAny(source, imports) {
  if (typeof Response === 'function' && source instanceof Response) {
    return instantiateResponse(source, imports);
  }
  if (source instanceof WebAssembly.Module) {
    return WebAssembly.instantiate(source, imports);
  }
  return (await WebAssembly.instantiate(source, imports)).instance;
}

// Instantiates the module once per page and resolves to its exports. The source is a URL
// or request (fetched), a fetch response, the module's bytes or a compiled module; without
// one the module file next to this script is fetched.
export default async function initEngineModule(source) {
  if (wasm !== null) return wasm;
  if (pendingInit === null) {
    pendingInit = (async () => {
      let input = await (source ?? new URL('tervalo_engine_bg.wasm', import.meta.url));
      if (isFetchable(input)) input = await fetch(input);
      return adopt(await instantiateAny(input, hostImports()));
    })();
    pendingInit.catch(() => {
      pendingInit = null;
    });
  }
  return pendingInit;
}

// The same from bytes or a compiled module, synchronously.
export function initSync(source) {
  if (wasm !== null) return wasm;
  const module = source instanceof WebAssembly.Module ? source : new WebAssembly.Module(source);
  return adopt(new WebAssembly.Instance(module, hostImports()));
}

export { initEngineModule };
