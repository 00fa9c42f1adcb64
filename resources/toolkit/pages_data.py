"""The data, analysis, clipboard and file pages (sort, what-if, paste
special, new file ...), for definitions.py to write.

PAGE_COMMANDS maps a menu command to the page it opens; pages() gives each
page with a line that describes it.
"""

PAGE_COMMANDS = {}


def pages():
    return []
