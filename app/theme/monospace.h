#pragma once

class QWidget;

namespace theme {

// A monospaced face at the pixel size, for inputs that hold keys, code or
// licence texts. The application's style sheet gives every input the body
// font, which a plain setFont() does not override.
void useMonospace(QWidget *widget, int pixelSize);

} // namespace theme
