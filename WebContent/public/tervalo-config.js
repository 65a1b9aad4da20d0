// Served for installations that look for it; the page does not load it. It sets OSTRELL_CONFIG,
// a global nothing in the application reads: the application takes its configuration from
// window.TERVALO_CONFIG, which this file leaves alone, so loading it changes no server choice.
window.OSTRELL_CONFIG = { serverUrl: window.location.origin }
