"""What a terminal answers, and what it sends unasked, against a played
terminal: answers of another item or status, answers split by a slow link,
kitty answers for other images or without edits, plain terminals that are
never asked, a flood of typed bytes and a control string that never ends."""

import os
import re
import time

import e2e_checks
from e2e_checks import ENDS_SOON, PROMPT, case, check, check_ended
from korvel_e2e import report_pattern, wait_until
from terminal_player import KITTY, KONSOLE, MLTERM, NO_GRAPHICS, XTERM_VT340, Persona, PlayedTerminal, expected_placement
from cases_terminal import check_given_back, run_to_the_first_poll, shim_env, type_once_frames_come


@case
def terminal_answers_of_another_item_are_no_keys(binary):
    # mlterm answers the largest-image question with another item and a
    # failure status, and tells no limit: the answer is no key, and its
    # room holds scale 2, sent in pieces no larger than 1000 x 1000.
    check(expected_placement(MLTERM)[0] == 2, "the played mlterm should hold scale 2")
    term = run_to_the_first_poll(binary, MLTERM)
    check(term.sixel_images > 10 and term.largest_image[0] <= 1000, "sixel images %d, the largest %r"
          % (term.sixel_images, term.largest_image))
    # With no key typed, the show goes on past the first poll.
    with PlayedTerminal(binary, MLTERM, env=shim_env(binary)) as term:
        time.sleep(e2e_checks.TIMING.first_poll + 1.5)
        check(term.proc.poll() is None, "ended by itself with %r" % term.proc.poll())
        term.type(b"k")
        check_ended(term, 0)
        check_given_back(term)


@case
def terminal_answers_split_by_a_slow_link_are_no_keys(binary):
    # Each answer's second half 40 ms after its first: still answers, the
    # picture exact at the size told, and only the typed keys are keys.
    for persona in (XTERM_VT340, MLTERM):
        run_to_the_first_poll(binary, persona, reply_gap=0.04)


@case
def terminal_kitty_without_edits_or_for_another_image_gets_sixel(binary):
    # Konsole answers the query OK and ignores edits; another terminal
    # answers for other images than asked about: both show sixel, at the
    # scale their room and limit allow. Asked for kitty, Konsole says why it
    # shows sixel instead.
    other_image = Persona("kitty answers for image 7", XTERM_VT340.attributes, True, 120, 40, 8, 16,
                          answer_image=7)
    for persona in (KONSOLE, other_image):
        term = run_to_the_first_poll(binary, persona)
        check(term.sixel_images > 10 and term.kitty_full == 0, "%s: sixel images %d, kitty images %d"
              % (persona.name, term.sixel_images, term.kitty_full))
    with PlayedTerminal(binary, KONSOLE, arguments=("--terminal=kitty",)) as term:
        line = b"korvel: this terminal ignores kitty image edits; showing sixel graphics\r\n"
        check(wait_until(lambda: term.round_trips > 5, ENDS_SOON), "no frames: %r" % term.output()[-200:])
        check(line in term.output(), "no line says why: %r" % term.output()[:400])
        check(term.output().index(line) < term.output().index(b"\x1b[?1049h"), "the line after the picture began")
        check(term.sixel_images > 0 and term.kitty_full == 0, "kitty images %d" % term.kitty_full)
    # kitty itself still gets kitty, and is told nothing.
    with PlayedTerminal(binary, KITTY) as term:
        check(wait_until(lambda: term.round_trips > 5, ENDS_SOON), "kitty: no frames")
        check(term.kitty_full == 1 and term.sixel_images == 0 and b"korvel:" not in term.output(),
              "kitty: kitty images %d, sixel images %d" % (term.kitty_full, term.sixel_images))


@case
def terminal_plain_or_unnamed_is_not_asked(binary):
    # TERM=dumb, empty or unset: no question is written (it would show as
    # text); under GNU screen, its own line.
    rows = [({"TERM": "dumb"}, "this terminal shows neither sixel nor kitty graphics"),
            ({"TERM": ""}, "this terminal shows neither sixel nor kitty graphics"),
            ({"TERM": None}, "this terminal shows neither sixel nor kitty graphics"),
            ({"TERM": "screen.xterm-256color", "STY": "1234.pts-0.host"},
             "GNU screen passes no graphics through; run korvel outside screen")]
    for changes, missing in rows:
        env = shim_env(binary)
        for name, value in changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        with PlayedTerminal(binary, NO_GRAPHICS, env=env) as term:
            check(wait_until(lambda: PROMPT in term.output(), ENDS_SOON), "%r: no prompt; output %r"
                  % (changes, term.output()[-200:]))
            # Under screen the graphics query alone is left out.
            shown = term.output().replace(b"\r\r\n", b"\r\n")
            if "STY" in changes:
                shown = shown.replace(b"\x1b[14t\x1b[16t\x1b[?2;1S\x1b[c", b"", 1)
            expected = re.escape(("korvel: " + missing + "\r\n").encode()) + report_pattern(b"Illegal function call")
            check(re.match(expected, shown), "%r: the terminal shows %r" % (changes, shown[:300]))
            if "STY" not in changes:
                check(term.queries == [], "%r: asked %r" % (changes, term.queries))
            term.type(b"y")
            check_ended(term, 255)
            check(term.stty() == term.stty_before, "%r: terminal settings differ after the run" % changes)


@case
def terminal_keeps_and_gives_back_only_the_last_typed_bytes(binary):
    # A megabyte typed during the first phase: the key ends the show at the
    # first poll, and what goes back to the shell is at most what a
    # terminal holds, the last bytes typed, at once. A control string the
    # terminal never ends goes back not at all.
    flood = bytes(b"0123456789abcdef"[i % 16] for i in range(1 << 20))
    with PlayedTerminal(binary, XTERM_VT340, env=shim_env(binary), typed_before_answers=b"k",
                        controlling=True) as term:
        type_once_frames_come(term, flood)
        check_ended(term, 0, within=e2e_checks.TIMING.first_poll + ENDS_SOON)
        check_given_back(term)
        waiting = term.pending_input()
        check(0 < len(waiting) <= 4096 and flood.endswith(waiting), "given back %d bytes: %r"
              % (len(waiting), waiting[:40]))
    # (Longer than a terminal holds, it pushes out the key before it too.)
    for repeats, left in ((300, b"q"), (50000, b"")):
        run_to_the_first_poll(binary, XTERM_VT340, typed_during=b"\x1bP1;1q" + b"#1!100~" * repeats, left=left)
