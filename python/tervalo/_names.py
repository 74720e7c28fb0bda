"""The nearest-name suggestion for unknown parameter, input, meter and option
names: the runner's own (runner/Text.h), so that Python and the program
suggest the same name, by edit distance ignoring letter case, within three
single-character edits, long names echoed in part.
"""

from . import _tervalo


def nearest_name(name, candidates):
    """The candidate nearest to name, or None when none lies within reach."""
    return _tervalo.nearest_name(name, [str(c) for c in candidates])


def unknown_name_message(kind, name, candidates):
    """"unknown parameter 'x'; did you mean 'y'?" with the nearest candidate."""
    text = str(name)
    message = f"unknown {kind} '{_tervalo.abbreviate(text)}'"
    suggestion = nearest_name(text, candidates) if isinstance(name, str) else None
    if suggestion is not None:
        message += f"; did you mean '{suggestion}'?"
    return message
