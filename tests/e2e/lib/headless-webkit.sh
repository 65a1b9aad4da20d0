# Sourced by the scripts that start the program's window in a virtual X server.
# WebKit in a container: no bubblewrap sandbox, software rendering.
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
export LIBGL_ALWAYS_SOFTWARE=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
