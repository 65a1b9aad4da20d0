// The one transport of the page, chosen by host at the first use after load or logout.
import { isDesktopBridgeReady, isNativeShellHost } from '../../../platform/host'
import { DesktopProxyTransport } from './desktopProxyTransport'
import { FetchTransport } from './fetchTransport'
import { NativeShellTransport } from './nativeShellTransport'
import type { Transport, TransportConfig } from './types'

export { DesktopProxyTransport } from './desktopProxyTransport'
export { FetchTransport } from './fetchTransport'
export { NativeShellTransport } from './nativeShellTransport'
export type { Transport, TransportConfig, TransportRequest, TransportResponse } from './types'

let chosen: Transport | null = null
let desktopTransport: DesktopProxyTransport | null = null
let nativeShellTransport: NativeShellTransport | null = null

export function getTransport(): Transport {
  if (chosen) return chosen
  if (isNativeShellHost()) {
    nativeShellTransport = new NativeShellTransport()
    chosen = nativeShellTransport
  } else if (isDesktopBridgeReady()) {
    desktopTransport = new DesktopProxyTransport()
    chosen = desktopTransport
  } else {
    chosen = new FetchTransport()
  }
  return chosen
}

export function configureTransport(config: TransportConfig): Transport {
  const transport = getTransport()
  transport.configure(config)
  return transport
}

export function getDesktopTransport(): DesktopProxyTransport | null {
  return desktopTransport
}

export function getNativeShellTransport(): NativeShellTransport | null {
  return nativeShellTransport
}

/** Drops every transport, so the next session chooses and creates one afresh. */
export function forgetTransports(): void {
  chosen = null
  desktopTransport = null
  nativeShellTransport = null
}
