// Loads the built module and its glue for the Node tests. TERVALO_ENGINE_DIR names the folder
// with tervalo_engine_bg.wasm and tervalo_engine.js (the build's engine-wasm folder).
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const engineDir = process.env.TERVALO_ENGINE_DIR;
if (!engineDir) throw new Error('TERVALO_ENGINE_DIR must name the folder of the built engine module');

export const modulePath = join(engineDir, 'tervalo_engine_bg.wasm');
export const moduleBytes = () => readFileSync(modulePath);

// Each distinct query gives a fresh copy of the glue, so a test can load its own instance.
export async function importGlue(instanceName = 'shared') {
  const url = pathToFileURL(join(engineDir, 'tervalo_engine.js'));
  url.searchParams.set('instance', instanceName);
  return import(url.href);
}

export function loadFixtures() {
  const dir = process.env.TERVALO_ENGINE_FIXTURES ?? new URL('../fixtures/', import.meta.url).pathname;
  return readdirSync(dir)
    .filter((name) => name.endsWith('.json'))
    .sort()
    .flatMap((name) =>
      JSON.parse(readFileSync(join(dir, name), 'utf8')).map((row) => ({ file: name, ...row })),
    );
}
