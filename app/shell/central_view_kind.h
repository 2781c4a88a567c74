/*
 * Lists the views and maps each to its display text.
 */
#pragma once
// The view drawn in the main window's central panel.

#include <cstdint>
#include <string_view>

namespace velmora {

enum class CentralView : std::uint8_t { Arranger = 0, Parameters = 1, PianoRoll = 2, NodeEditor = 3, Performance = 4 };

constexpr std::string_view central_view_label(CentralView view) {
    switch (view) {
        case CentralView::Arranger: return "Arranger";
        case CentralView::Parameters: return "Parameters";
        case CentralView::PianoRoll: return "Piano Roll";
        case CentralView::NodeEditor: return "Node Editor";
        case CentralView::Performance: return "Performance";
    }
    // Reached only by a value outside the enumerators, such as a cast 5; without a default case,
    // compilers can warn about an unlabelled view.
    return "Arranger";
}

}  // namespace velmora
