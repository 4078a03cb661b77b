#pragma once

class QWidget;

namespace qz {

// Gives a framework dialog the framework's texts and colours once as it is
// shown: captions through TranslateText, labelled edits on a bill structure
// their caption, visibility and required mark from the structure's
// sections, and the settings colours (LineColor, FontColor) where the design
// asked for them with clGreen. Without settings colours the designed colours
// stay; with the language setting 0 every caption stays as designed.
void DressForm(QWidget *form);

} // namespace qz
