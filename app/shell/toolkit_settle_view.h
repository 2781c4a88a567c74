#pragma once
// What the window's frame loop asks the toolkit before it sleeps: whether
// the frame just begun saw input, and whether windows it opened are still
// taking shape. The toolkit shows a newly opened window that fits its
// content (a menu, a popup, a dialog) only from its second frame, and a menu
// opened by switching from another one from its third.

namespace velmora {

// Between NewFrame and Render: the pointer moved, a button or key went down
// or up, the wheel turned or text came in this frame.
bool toolkit_saw_input();

// After Render: a popup opened in this frame or the one before is not drawn
// yet, or a top-level window is appearing, hidden while it measures its
// content, or still fitting its size to it.
bool toolkit_windows_settling();

}  // namespace velmora
