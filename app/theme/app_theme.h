#pragma once
// The one dark theme of the application: palette, style sheet, fonts and the
// text styles. Widgets pick their look through these style selectors:
//
//   QPushButton                      raised pill button (accent, white label)
//   QPushButton[kind="outlined"]     outlined pill (accent label, 2 px border)
//   QPushButton[kind="text"]         text button (accent label, no box)
//   QPushButton[kind="chip"]         choice chip (checkable, fully rounded)
//   QPushButton[tone="danger"|"success"|"warning"]  raised button in that colour
//   QFrame[role="card"]              card: surface, radius 18, 2 px border
//   QFrame[role="dialog"]            dialog box (surface), [role="alert"] alert box (page colour)
//   QFrame[role="sheet"]             bottom sheet, top corners rounded
//   QLabel[textStyle="titleMedium"]  one of the text styles below
//   QLabel[muted="true"]             white 54 %
//   QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox ...  filled inputs,
//                                    radius 10; [error="true"] draws the red border
//
// After changing a dynamic property at run time call theme::repolish(widget).

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace theme {

// Colours (opaque RGB unless noted).
inline const QColor kAccent{0x3B, 0x6F, 0xEA};
inline const QColor kGreen{0x34, 0xC4, 0x7A};
inline const QColor kAmber{0xE2, 0xA1, 0x3A};
inline const QColor kRed{0xF2, 0x55, 0x4A};
inline const QColor kBackground{0x17, 0x18, 0x1C};
inline const QColor kSurface{0x1E, 0x1F, 0x24};
inline const QColor kBorder{0x2E, 0x2F, 0x36};
inline const QColor kWhite{0xFF, 0xFF, 0xFF};

// White at the given opacity (0..1), e.g. white(0.54) for "white54".
QColor white(double opacity);
// The colour at the given opacity.
QColor withOpacity(const QColor &color, double opacity);
// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor &color);

// The widths of the content columns; every screen's column is one of them,
// so the parts of one screen, and screens of one kind, share their edges.
inline constexpr int kFormColumn = 480;    // forms, sign-in, ordering
inline constexpr int kProductColumn = 640; // a product's screen, the settings pages: cards and tiles
inline constexpr int kListColumn = 720;    // lists that fill the window's height

inline const QString kHeadingFamily = QStringLiteral("Baloo 2");
inline const QString kBodyFamily = QStringLiteral("Manrope");
inline const QString kIconFamily = QStringLiteral("Material Icons");

// A font of the family at the weight (100..900) and pixel size. Some font
// files register their heavier cuts as families of their own ("Baloo 2
// ExtraBold"); this picks the family that really has the weight.
QFont font(const QString &family, int weight, int pixelSize);
// The family name to put into a style sheet for that weight.
QString familyFor(const QString &family, int weight);

// Makes a changed dynamic property take effect.
void repolish(QWidget *widget);

} // namespace theme

// The text styles of the theme (names as in Material's type scale).
struct TextTheme {
    QFont displayLarge, displayMedium, displaySmall;
    QFont headlineLarge, headlineMedium, headlineSmall;
    QFont titleLarge, titleMedium, titleSmall;
    QFont bodyLarge, bodyMedium, bodySmall;
    QFont labelLarge, labelMedium, labelSmall;

    // The toolkit's standard sizes, without families or weights.
    static TextTheme standard();
    // Style by name ("titleMedium"); the body medium style for unknown names.
    QFont byName(const QString &name) const;
    static QStringList names();
};

class AppTheme {
public:
    struct Theme {
        QPalette palette;
        QString styleSheet;
        TextTheme textTheme;
    };

    // The dark theme. Fonts should be loaded first (loadFonts), else the
    // families fall back to the system's.
    static Theme dark();
    // Every style keeps its size and gets family, weight and white.
    static TextTheme _buildTextTheme(const TextTheme &base);
    // Registers the fonts built into the program (once); true when Baloo 2,
    // Manrope and Material Icons are all available afterwards.
    static bool loadFonts();
    // The text theme installed last (or dark()'s).
    static const TextTheme &textTheme();
};

namespace theme {
// Loads the fonts and the toolkit's German texts, installs the Fusion style,
// the palette, the style sheet and the default font on the application.
void installApplicationLook(QApplication &app);
} // namespace theme
