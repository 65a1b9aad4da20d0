// Logout forgets every user's state by running the functions that modules
// registered here, in the order they first registered.

type ResetFn = () => unknown

const registry: { name: string; fn: ResetFn }[] = []

/** Registers (or replaces, keeping its place) the reset function of a module. */
export function registerReset(name: string, fn: ResetFn): void {
  const existing = registry.find((entry) => entry.name === name)
  if (existing) existing.fn = fn
  else registry.push({ name, fn })
}

/** Runs every reset function in order, each awaited; a failing one does not stop the rest. */
export async function runResets(): Promise<void> {
  for (const entry of [...registry]) {
    try {
      await entry.fn()
    } catch {
      // the next module's state must still be forgotten
    }
  }
}

/** The registered names in order (for diagnostics and tests). */
export function registeredResetNames(): string[] {
  return registry.map((entry) => entry.name)
}
