// A stand-in for the desktop program's page-side bridge object.
import { vi } from 'vitest'

export type CommandHandler = (args: Record<string, unknown>) => unknown

export function installNativeBridge(commands: Record<string, CommandHandler> = {}) {
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    const handler = commands[cmd]
    if (!handler) throw `unknown command ${cmd}`
    return handler(args)
  })
  window.__TERVALO__ = { invoke, transformCallback: vi.fn(() => 1) }
  return invoke
}

export function removeNativeBridge(): void {
  delete window.__TERVALO__
}
