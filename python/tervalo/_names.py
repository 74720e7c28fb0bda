"""The nearest-name suggestion for unknown parameter, input and meter names.

The same rule as the command-line host's: Levenshtein distance ignoring
letter case, and no suggestion beyond three single-character edits.
"""

MAXIMUM_SUGGESTION_DISTANCE = 3

# Names longer than this are neither searched nor echoed in full: a suggestion
# for a long name costs its length times every candidate's.
_LONGEST_SEARCHED = 200
_LONGEST_ECHOED = 60


def edit_distance(a, b):
    """Insertions, deletions and substitutions that turn a into b."""
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def nearest_name(name, candidates):
    """The candidate nearest to name, or None when none lies within reach."""
    if len(name) > _LONGEST_SEARCHED:
        return None
    folded = name.lower()
    best, best_distance = None, MAXIMUM_SUGGESTION_DISTANCE + 1
    for candidate in candidates:
        distance = edit_distance(folded, candidate.lower())
        if distance < best_distance:
            best, best_distance = candidate, distance
    return best


def unknown_name_message(kind, name, candidates):
    """"unknown parameter 'x'; did you mean 'y'?" with the nearest candidate."""
    text = str(name)
    shown = text if len(text) <= _LONGEST_ECHOED else text[:_LONGEST_ECHOED] + "..."
    message = f"unknown {kind} '{shown}'"
    suggestion = nearest_name(text, candidates) if isinstance(name, str) else None
    if suggestion is not None:
        message += f"; did you mean '{suggestion}'?"
    return message
