#pragma once

#include "app/Observable.h"
#include "common/Debouncer.h"

// What a terminal view keeps while it lives (also while its tab is hidden).
struct MyTermViewState {
    static constexpr double MinPanelWidth = 100;
    static constexpr double MaxPanelWidth = 500;

    // Width of the side panel in logical pixels, kept within 100..500.
    Rx<double> sidePanelWidth{315};
    // True hides (removes) the side panel.
    Rx<bool> focusMode{false};
    // Highlighting runs once output has been quiet for a second.
    Debouncer highlightDebouncer{nullptr, Debouncer::DefaultDelayMs};
};
