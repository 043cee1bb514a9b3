"""Reads the running Mernot as a screen reader does, through AT-SPI, and checks what it hears.

Run inside a D-Bus session with the accessibility bus up, while mernot runs with its notes
loaded. Argument: the language the program runs in, "en" or "ru". Exits with status 1 and
says what is wrong at the first thing that is not as it should be."""

import sys
import time

import pyatspi

WORDS = {
    "en": {
        "play": "Play auto-scroll",
        "stop": "Stop auto-scroll",
        "minus": "Save and quit",
        "notes": "Notes",
        "paused": "typing paused: press Tab to type into the notes",
    },
    "ru": {
        "play": "Пуск прокрутки",
        "stop": "Стоп прокрутки",
        "minus": "Сохранить и выйти",
        "notes": "Заметки",
        "paused": "ввод приостановлен: нажмите Tab, чтобы писать в заметки",
    },
}
# The design's hints, the buttons' descriptions in every language.
HINTS = {
    "play": "Включить автоматичекую прокрутку.",
    "stop": "Выключить автоматическую прокрутку.",
    "minus": "Закрытие программы с сохранением данных.",
}


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def wait_for(condition, what, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    fail(what)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "mernot":
            return app
    return None


def every(node):
    yield node
    for child in node:
        if child is not None:
            yield from every(child)


def named(app, name):
    return next((node for node in every(app) if node.name == name), None)


def states(node):
    return {pyatspi.stateToString(state) for state in node.getState().getStates()}


def main():
    words = WORDS[sys.argv[1]]
    app = wait_for(application, "no application named mernot on the accessibility bus")
    frames = [child for child in app if child is not None]
    if len(frames) != 1 or frames[0].getRoleName() != "frame" or frames[0].name != "mernot":
        fail("the top level is not one frame named mernot: %s" %
             [(f.getRoleName(), f.name) for f in frames])
    buttons = {}
    for key in ("play", "stop", "minus"):
        button = named(app, words[key])
        if button is None or button.getRoleName() != "push button":
            fail("no push button named %r" % words[key])
        if button.description != HINTS[key]:
            fail("%r is described as %r" % (words[key], button.description))
        buttons[key] = button
    notes = named(app, words["notes"])
    if notes is None or notes.getRoleName() != "text" or not notes.description:
        fail("no described text named %r" % words["notes"])
    if "pressed" in states(buttons["play"]) or "pressed" not in states(buttons["stop"]):
        fail("before auto-scroll, stop is to be pressed and play not")

    # Play's press action starts auto-scroll: play is pressed, stop no longer, and the next
    # tick sends the focus to the hidden field, which says what it is.
    action = buttons["play"].queryAction()
    action.doAction(0)
    wait_for(lambda: "pressed" in states(buttons["play"]), "play is not pressed while running")
    if "pressed" in states(buttons["stop"]):
        fail("stop is still pressed while auto-scroll runs")
    field = wait_for(lambda: named(app, words["paused"]), "the hidden field has no name")
    wait_for(lambda: "focused" in states(field), "the focus did not go to the hidden field")
    if "showing" in states(field):
        fail("the hidden field is read as part of the window")
    buttons["stop"].queryAction().doAction(0)
    wait_for(lambda: "pressed" in states(buttons["stop"]), "stop is not pressed once stopped")
    print("a screen reader hears the window as it should, in %s" % sys.argv[1])


main()
