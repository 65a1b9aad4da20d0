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

// Copies a string into module memory as UTF-8 and answers [pointer, length]. The export
// owns the buffer from then on. ASCII is copied unit by unit; at the first other unit the
// buffer grows to the worst case for the rest and shrinks to what was written.
function passText(text) {
  const units = text.length;
  let ptr = wasm.tervalo_allocate(units, 1);
  let mem = bytes();
  let offset = 0;
  for (; offset < units; offset++) {
    const unit = text.charCodeAt(offset);
    if (unit > 0x7f) break;
    mem[ptr + offset] = unit;
  }
  if (offset === units) return [ptr, units];

  const rest = text.slice(offset);
  const capacity = offset + rest.length * 3;
  ptr = wasm.tervalo_reallocate(ptr, units, capacity, 1);
  // encodeInto writes U+FFFD for a lone surrogate.
  const written = encoder.encodeInto(rest, bytes().subarray(ptr + offset, ptr + capacity)).written;
  const length = offset + written;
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
    return readText(ptr, len);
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
