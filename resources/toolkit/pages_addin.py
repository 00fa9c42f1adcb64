"""The add-in pages (add-in manager, button assignment), for definitions.py to write.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.
"""

PAGE_COMMANDS = {}


def pages():
    return []
