#!/usr/bin/env node
// Runs the simulated groupware server: node tests/groupware-sim/bin.mjs [--port N] [--dist DIR]
// Prints "groupware-sim listening on URL" once it accepts connections.
import { createSimulator, DEFAULT_DIST_DIR } from './lib/simulator.mjs'

function option(name, fallback) {
  const index = process.argv.indexOf(name)
  return index >= 0 && process.argv[index + 1] ? process.argv[index + 1] : fallback
}

const sim = createSimulator({ distDir: option('--dist', DEFAULT_DIST_DIR) })
const url = await sim.start(Number(option('--port', '0')), option('--host', '127.0.0.1'))
console.log(`groupware-sim listening on ${url}`)

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    sim.stop().then(() => process.exit(0))
  })
}
