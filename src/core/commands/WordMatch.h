#pragma once

// A word-table hit inside a piece of text: offsets relative to the piece and
// the index of the table entry whose style applies.
struct WordMatch {
    int start = 0;
    int length = 0;
    int style = 0;

    bool operator==(const WordMatch &) const = default;
};
