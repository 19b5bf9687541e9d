#pragma once

// Kinds of text the Bash grammar tells apart.
enum class BashKind {
    Keyword,  // if, then, for, case, function, ...
    BuiltIn,  // echo, cd, export, ...
    Literal,  // true, false
    Number,
    String,   // quoted text and here-document bodies
    Variable, // $name, ${...}, $1, $?, $(
    Comment,
    Meta,     // the #! line
    Title,    // name of a defined function
};

// A run of one kind inside a line; text outside every span is plain.
struct BashSpan {
    int start = 0;
    int length = 0;
    BashKind kind = BashKind::String;

    bool operator==(const BashSpan &) const = default;
};
