#pragma once
// The hosted web applications: paperless and Matrix, with their backups.
// The only header other areas include; nullptr while a screen is not built.

class QWidget;

namespace hosted_screens {

QWidget *createPaperlessProductScreen();
QWidget *createMatrixProductScreen();

} // namespace hosted_screens
