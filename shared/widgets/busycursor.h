#pragma once
// The screen's busy (hourglass) pointer, set and restored where the forms say.
// Setting it twice does not stack: one normal() always restores the pointer.
namespace qm::cursor {
void busy();
void normal();
bool isBusy();
} // namespace qm::cursor
