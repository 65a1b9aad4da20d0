#!/usr/bin/python3
# Drives one page in a WebKitGTK web view, the engine of the desktop program's window, for the
# browser tests: loads an HTML file under a base address, then runs the steps of a plan file
# (JSON list) in order and prints one JSON object with each step's answer and every new-window
# request the page made (the desktop program opens those outside instead).
# Steps: {"script": BODY} runs BODY as an async function in the page and answers its value;
# Script dialogs (alert and its kin) are answered at once and listed in the output.
# {"click": true} clicks the real pointer at the x and y the previous answer named (a real
# click is a user gesture); {"wait": MS} waits.
# Usage (in an X server, without a window manager): webkit_page.py HTML_FILE BASE_URI PLAN_FILE
import json
import signal
import subprocess
import sys

import gi

gi.require_version('Gtk', '4.0')
gi.require_version('WebKit', '6.0')
from gi.repository import GLib, Gtk, WebKit  # noqa: E402

# The plan's time limit counts from the start: on a busy machine the web view alone can take a
# minute to come up. Should even the main loop stall, the kernel ends the process a little later,
# so a driver that gave up never leaves it behind.
TIME_LIMIT_S = 120
signal.alarm(TIME_LIMIT_S + 30)

html_path, base_uri, plan_path = sys.argv[1:4]
with open(html_path, encoding='utf-8') as f:
    html = f.read()
with open(plan_path, encoding='utf-8') as f:
    plan = json.load(f)

answers = []
new_windows = []
dialogs = []
app = Gtk.Application(application_id=None)


def finish(error=None):
    try:
        print(json.dumps({'answers': answers, 'newWindows': new_windows, 'dialogs': dialogs, 'error': error}), flush=True)
    finally:
        app.quit()


def activate(application):
    window = Gtk.ApplicationWindow(application=application)
    window.set_decorated(False)
    window.set_default_size(1000, 700)
    view = WebKit.WebView()
    window.set_child(view)
    window.present()

    def decide(_view, decision, kind):
        if kind == WebKit.PolicyDecisionType.NEW_WINDOW_ACTION:
            action = decision.get_navigation_action()
            new_windows.append({'uri': action.get_request().get_uri(), 'userGesture': action.is_user_gesture()})
            decision.ignore()
            return True
        return False

    view.connect('decide-policy', decide)

    def dialog(_view, script_dialog):
        dialogs.append(script_dialog.get_message())
        return True

    view.connect('script-dialog', dialog)
    steps = list(plan)

    def next_step():
        if not steps:
            finish()
            return False
        step = steps.pop(0)
        if 'script' in step:
            def done(source, result):
                try:
                    value = source.call_async_javascript_function_finish(result)
                    answers.append(json.loads(value.to_json(0) or 'null'))
                    GLib.idle_add(next_step)
                except GLib.Error as failure:
                    finish(failure.message)
            view.call_async_javascript_function(step['script'], -1, None, None, None, None, done)
        elif 'click' in step:
            target = answers[-1]
            subprocess.run(['xdotool', 'mousemove', str(round(target['x'])), str(round(target['y'])), 'click', '1'], check=True)
            answers.append(None)
            GLib.timeout_add(300, next_step)
        else:
            answers.append(None)
            GLib.timeout_add(step['wait'], next_step)
        return False

    def loaded(_view, event):
        if event == WebKit.LoadEvent.FINISHED:
            GLib.timeout_add(300, next_step)

    view.connect('load-changed', loaded)
    view.load_html(html, base_uri)


GLib.timeout_add_seconds(TIME_LIMIT_S, lambda: finish('timed out'))


app.connect('activate', activate)
app.run(None)
