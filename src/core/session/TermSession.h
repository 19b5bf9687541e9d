#pragma once

// What a finished connect sequence gives back; it carries nothing.
struct TermSession {
};
