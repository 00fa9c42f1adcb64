"""The format, page-setup, preference and macro pages, for definitions.py to
write (the edit and range pages stand in pages.py).

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.
"""

PAGE_COMMANDS = {}


def pages():
    return []
