#pragma once

#include <QString>
#include <QtGlobal>

// One entry of a command editor's word table: a key (used as a pattern
// fragment, not escaped) and the style laid over matching text.
struct WordStyle {
    QString key;
    quint32 argb = 0xFFF8F8F2; // colour, alpha in the top byte
    bool bold = false;
    bool italic = false;

    bool operator==(const WordStyle &) const = default;
};
