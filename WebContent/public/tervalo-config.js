// Served for installations that look for it; the application itself reads window.TERVALO_CONFIG.
window.OSTRELL_CONFIG = { serverUrl: window.location.origin }
