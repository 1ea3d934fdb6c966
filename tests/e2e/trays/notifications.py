"""Reads the call log of the test notification daemon (tests/services/support/
notification_daemon.py) and checks the balloons the page showed.

Usage: notifications.py LOG        prints "FAIL: ..." for each balloon that did not come as
                                   expected and, last, "last-id N": the id the daemon gave the
                                   last notification (0 when none came).
       notifications.py LOG count  prints the number of notifications so far.
"""
import os
import re
import sys

# One logged call: Notify "app" replaces "icon" "summary" "body" [actions] {hints} timeout
NOTIFY = re.compile(r'Notify "(.*?)" (\d+) "(.*?)" "(.*?)" "(.*?)" \[(.*?)\] \{(.*?)\} (-?\d+)$')

# (what, summary, body, timeout, a word of the icon or hints or None). A balloon without a
# title (summary None) may show its text in either place, as notifications need a summary.
EXPECTED = [
    ('the balloon with every argument', 'Title', 'Hello \u00e9', 10000, 'warning'),
    ('the balloon of long texts', '\u20ac' * 63, '\u00e9' * 255, 30000, 'error'),
    ('the balloon with a text only', None, 'only text', 15000, None),
]


def calls(path):
    found = []
    if not os.path.exists(path):
        return found  # the daemon has not started (or never did)
    with open(path, encoding='utf-8', errors='replace') as log:
        for line in log:
            match = NOTIFY.search(line.rstrip('\n'))
            if match:
                found.append(match.groups())
    return found


def main():
    found = calls(sys.argv[1])
    if len(sys.argv) > 2:
        print(len(found))
        return
    if len(found) != len(EXPECTED):
        print('FAIL: %d notifications came, %d expected: %r' % (len(found), len(EXPECTED), found))
    for (what, summary, body, timeout, word), call in zip(EXPECTED, found):
        _, _, icon, got_summary, got_body, actions, hints, got_timeout = call
        if summary is not None and got_summary != summary:
            print('FAIL: %s: title %r, expected %r' % (what, got_summary, summary))
        if summary is None and body not in (got_summary, got_body):
            print('FAIL: %s: title %r and text %r, expected the text %r' % (what, got_summary, got_body, body))
        if summary is not None and got_body != body:
            print('FAIL: %s: text %r, expected %r' % (what, got_body, body))
        if int(got_timeout) != timeout:
            print('FAIL: %s: timeout %s, expected %d' % (what, got_timeout, timeout))
        if word is not None and word not in icon + hints:
            print('FAIL: %s: no %s icon in %r %r' % (what, word, icon, hints))
        if '"default"' not in actions:
            print('FAIL: %s: no default action in [%s]' % (what, actions))
    last = 0
    for index, call in enumerate(found):
        # The daemon numbers new notifications from 1 on and keeps the id of one replaced.
        replaces = int(call[1])
        last = replaces if replaces else sum(1 for c in found[:index + 1] if c[1] == '0')
    print('last-id %d' % last)


main()
