#pragma once
// How the suite's windows take their colours and fonts: from the palette of
// the style and theme in use, never from fixed colours, so that a dark theme
// keeps every text readable.
class QLineEdit;
class QWidget;

namespace qm::look {

// A box the program fills (a computed total or figure): read only, not
// reached by Tab, drawn in the palette's button colours so that it stands
// apart from the boxes the user types in, in a light theme and a dark one.
void showAsComputed(QLineEdit *box);

// A window drawn on the palette's button colour (the panel grey of a light
// theme) instead of its window colour.
void usePanelBackground(QWidget *window);

// The layouts were measured for the suite's small font: where the user's
// larger font no longer fits a caption into its place, the caption's box
// grows into free space beside it, or, where there is none, its text is set
// smaller until it shows whole. Captions in layouts fit themselves.
void fitCaptions(QWidget *window);

// Fits the captions of every window as it is shown. Done once.
void install();

} // namespace qm::look
