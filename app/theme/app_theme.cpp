/*
 * Builds and installs the app's dark look. It registers the bundled font files, derives a set of
 * named fonts from them, builds a palette and one large style sheet from those fonts, and installs
 * all of this on the QApplication together with a Fusion-based proxy style. installApplicationLook
 * runs these steps in order. Fonts are loaded first, so familyFor can see the weight-specific
 * families. Next come a German Qt translator and default locale, and then the style, palette, font
 * and sheet. AppTheme::dark stores its text theme in a function-local static, so textTheme() hands
 * out the same fonts the sheet was built from. The proxy style paints the focus rings, check boxes
 * and arrows the sheet cannot. It gets its corner radii from buttonRadius, which mirrors the
 * sheet's button rules.
 */
#include "theme/app_theme.h"

#include "theme/icons.h"
#include "ui/plain_text.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDirIterator>
#include <QHash>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <QTranslator>
#include <QWidget>

namespace theme {

// Shorthand for kWhite at the given opacity. The sheet's hard-coded rgba(255, 255, 255, n) values
// are the same colours written out by hand.
QColor white(double opacity)
{
    return withOpacity(kWhite, opacity);
}

QColor withOpacity(const QColor &color, double opacity)
{
    QColor c = color;
    // opacity is a fraction from 0 to 1. For example, 0.54 gives an alpha of about 138 of 255, the
    // value the sheet uses for muted labels.
    c.setAlphaF(float(opacity));
    return c;
}

QString css(const QColor &color)
{
    // The alpha is written as the 0–255 integer from QColor::alpha(), the same scale the sheet's
    // literal rgba() values use. A fraction here would read as almost fully transparent.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

namespace {

// The families our own font files registered. familyFor() looks here: asking
// the font database costs a fontconfig query on every call.
QSet<QString> &appFamilies()
{
    // Filled only by AppTheme::loadFonts. Before that runs the set is empty, so familyFor returns
    // the family unchanged for every weight.
    static QSet<QString> families;
    return families;
}

const char *weightName(int weight)
{
    // Maps a numeric weight to the suffix used in the "<Family> <Weight>" names. 400 and any
    // unlisted value such as 450 fall to "Regular".
    switch (weight) {
    case 100: return "Thin";
    case 200: return "ExtraLight";
    case 300: return "Light";
    case 500: return "Medium";
    case 600: return "SemiBold";
    case 700: return "Bold";
    case 800: return "ExtraBold";
    case 900: return "Black";
    default: return "Regular";
    }
}

} // namespace

QString familyFor(const QString &family, int weight)
{
    // Files whose name table lacks the typographic family show up as
    // "<Family> <Weight>" next to "<Family>" (Regular and Bold only).
    if (weight != 400 && weight != 700) {
        // For example, ("X", 600) tries "X SemiBold" and uses it only if one of our own files
        // registered that exact family. Otherwise it falls back to "X" and relies on the weight
        // alone.
        const QString own = family + QLatin1Char(' ') + QLatin1String(weightName(weight));
        if (appFamilies().contains(own))
            return own;
    }
    return family;
}

QFont font(const QString &family, int weight, int pixelSize)
{
    QFont f(familyFor(family, weight));
    // The weight is set even when a weight-specific family was chosen, so the font matcher still
    // picks the right face inside that family.
    f.setWeight(QFont::Weight(weight));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void repolish(QWidget *widget)
{
    if (!widget)
        return;
    // Unpolish followed by polish makes the style sheet re-read the widget's dynamic properties
    // (kind, tone, error, muted) after they change. update() then repaints with the new rules.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

namespace {

// The corner radius the style sheet gives a button of that kind and height.
qreal buttonRadius(const QWidget *button, const QRectF &r)
{
    // A button's own style sheet may round it differently (the round icon buttons).
    static const QRegularExpression ownRadius(QStringLiteral("border-radius:\\s*(\\d+)px"));
    // 24 matches the plain QPushButton pill radius in the sheet and is used when nothing more
    // specific applies.
    qreal radius = 24;
    const QRegularExpressionMatch own = button ? ownRadius.match(button->styleSheet()) : QRegularExpressionMatch();
    if (own.hasMatch()) {
        // A px radius in the button's own style sheet wins over every rule below. The first match
        // is taken.
        radius = own.captured(1).toInt();
    } else if (qobject_cast<const QToolButton *>(button)) {
        // Tool buttons are treated as fully round: half their height.
        radius = r.height() / 2;
    } else if (button) {
        const QString kind = button->property("kind").toString();
        // 20 and 16 are the radii the sheet gives text and chip buttons. Outlined and other kinds
        // keep 24.
        if (kind == QLatin1String("text"))
            radius = 20;
        else if (kind == QLatin1String("chip"))
            radius = 16;
    }
    // Clamped to half the shorter side, so the ring never asks for more rounding than fits. For
    // example, a 40 px tall pill with radius 24 is drawn with 20.
    return qMin(radius, qMin(r.width(), r.height()) / 2);
}

// Fusion with the few primitives a style sheet cannot express without
// image files: check boxes, the drop-down arrow and the focus ring.
class TavrelStyle : public QProxyStyle {
public:
    // QStyleFactory creates Fusion as the base style, and QProxyStyle forwards every primitive not
    // handled below to it.
    TavrelStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void polish(QWidget *widget) override
    {
        // The base polish runs first, so the focus policy and plain-text changes below act on a
        // widget Fusion has already prepared.
        QProxyStyle::polish(widget);
        // Buttons take the focus from the keyboard only, as on the desktop: a
        // click leaves no ring behind and doesn't pull the focus out of a field.
        if (qobject_cast<QAbstractButton *>(widget) && widget->focusPolicy() == Qt::StrongFocus)
            widget->setFocusPolicy(Qt::TabFocus);
        // Labels show their text as it is, unless they asked for rich text.
        ui::keepPlainText(widget);
    }
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // PE_FrameFocusRect is Fusion's dotted focus rectangle. Buttons and check boxes are
        // diverted from it here, and every other widget still gets Fusion's drawing.
        if (element == PE_FrameFocusRect) {
            // Fusion's rectangle does not follow the rounded buttons; they get a
            // ring of their own shape, the check box's indicator draws its own.
            if (qobject_cast<const QPushButton *>(widget) || qobject_cast<const QToolButton *>(widget)) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                // The whole button, not the inner rectangle the option carries.
                const QRectF r = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
                // The radius is taken from the full rect and then reduced by one to follow the
                // inset edge. For example, a 48 px tall push button with the default 24 gets a
                // ring radius of 23.
                const qreal radius = buttonRadius(widget, QRectF(widget->rect())) - 1;
                painter->setPen(QPen(kAccent, 2));
                painter->setBrush(Qt::NoBrush);
                painter->drawRoundedRect(r, radius, radius);
                painter->restore();
                return;
            }
            // Returns without drawing, so check boxes show no frame around their label. Their ring
            // comes from the PE_IndicatorCheckBox branch below.
            if (qobject_cast<const QCheckBox *>(widget))
                return;
        }
        if (element == PE_IndicatorCheckBox) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // An 18 px box in the middle; the indicator leaves room around it
            // for the focus ring.
            QRectF r(0, 0, 18, 18);
            // Centred in the option's rect, which the sheet sizes at 24 px. That leaves 3 px on
            // each side for the focus ring drawn 2 px outside the box.
            r.moveCenter(QRectF(option->rect).center());
            // The partially checked state (State_NoChange) is drawn as a filled, ticked box, the
            // same as checked.
            const bool on = option->state & (State_On | State_NoChange);
            const bool enabled = option->state & State_Enabled;
            if (on) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(enabled ? kAccent : white(0.24));
                painter->drawRoundedRect(r, 4, 4);
                QPen pen(kWhite, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                painter->setPen(pen);
                QPainterPath path;
                // The tick's points are fractions of the box. For an 18 px box at the origin it
                // runs from (4.32, 9.36) down to (7.74, 12.6) and up to (13.86, 5.76).
                path.moveTo(r.left() + r.width() * 0.24, r.top() + r.height() * 0.52);
                path.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.70);
                path.lineTo(r.left() + r.width() * 0.77, r.top() + r.height() * 0.32);
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(path);
            } else {
                // An unchecked box is an outline only: brighter when enabled, dimmer when
                // disabled.
                painter->setPen(QPen(enabled ? white(0.54) : white(0.24), 2));
                painter->setBrush(Qt::NoBrush);
                painter->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            }
            if (option->state & State_HasFocus) {
                painter->setPen(QPen(kAccent, 2));
                painter->setBrush(Qt::NoBrush);
                // The focus ring sits 2 px outside the box, and its radius of 6 keeps it
                // concentric with the box's radius of 4.
                painter->drawRoundedRect(r.adjusted(-2, -2, 2, 2), 6, 6);
            }
            painter->restore();
            return;
        }
        if (element == PE_IndicatorArrowDown || element == PE_IndicatorArrowUp) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF r = option->rect;
            // s is the arrow's half-width and also its height. For example, a 32 × 32 rect gives s
            // = 32 × 0.28 + 1.5 = 10.46: about 21 px wide and 10.5 px tall, centred in the rect.
            const qreal s = qMin(r.width(), r.height()) * 0.28 + 1.5;
            const QPointF c = r.center();
            QPen pen(option->state & State_Enabled ? white(0.70) : white(0.24), 2.0, Qt::SolidLine,
                     Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(pen);
            // dir flips the y offsets. For a down arrow both ends sit above the centre and the tip
            // below it; an up arrow is the mirror image.
            const qreal dir = element == PE_IndicatorArrowDown ? 1 : -1;
            QPainterPath path;
            path.moveTo(c.x() - s, c.y() - dir * s / 2);
            path.lineTo(c.x(), c.y() + dir * s / 2);
            path.lineTo(c.x() + s, c.y() - dir * s / 2);
            painter->drawPath(path);
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // The app's own monochrome icons in place of the toolkit's colour ones
    // (the file dialog when the desktop offers none of its own).
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override
    {
        struct Glyph {
            const char *name;
            QColor color;
        };
        // Folders take the accent colour, file and drive glyphs a dimmer white, and navigation
        // controls a brighter white.
        const QColor folder = kAccent, plain = white(0.70), control = white(0.87);
        // An immediately invoked lambda, so the switch can yield one Glyph value without a mutable
        // variable.
        const Glyph glyph = [&]() -> Glyph {
            switch (standardIcon) {
            case SP_DirIcon:
            case SP_DirClosedIcon: return {"folder", folder};
            case SP_DirOpenIcon: return {"folder_open", folder};
            case SP_DirLinkIcon:
            case SP_DirLinkOpenIcon: return {"folder_shared", folder};
            case SP_FileIcon: return {"insert_drive_file", plain};
            case SP_FileLinkIcon: return {"link", plain};
            case SP_DriveHDIcon:
            case SP_DriveFDIcon: return {"storage", plain};
            case SP_DriveCDIcon:
            case SP_DriveDVDIcon: return {"album", plain};
            case SP_DriveNetIcon: return {"cloud", plain};
            case SP_ComputerIcon: return {"computer", plain};
            case SP_DesktopIcon: return {"desktop_windows", plain};
            case SP_DirHomeIcon: return {"home", plain};
            case SP_TrashIcon: return {"delete_outline", plain};
            case SP_FileDialogStart: return {"first_page", control};
            case SP_FileDialogEnd: return {"last_page", control};
            case SP_FileDialogToParent:
            case SP_ArrowUp: return {"arrow_upward", control};
            case SP_ArrowDown: return {"arrow_downward", control};
            case SP_FileDialogNewFolder: return {"create_new_folder", control};
            case SP_FileDialogDetailedView: return {"view_list", control};
            case SP_FileDialogListView: return {"view_module", control};
            case SP_FileDialogInfoView: return {"info_outline", control};
            case SP_FileDialogContentsView: return {"pageview", control};
            case SP_FileDialogBack:
            case SP_ArrowBack:
            case SP_ArrowLeft: return {"arrow_back", control};
            case SP_ArrowForward:
            case SP_ArrowRight: return {"arrow_forward", control};
            default: return {nullptr, {}};
            }
        }();
        // Pixmaps with no glyph of our own keep Fusion's icon.
        if (!glyph.name)
            return QProxyStyle::standardIcon(standardIcon, option, widget);
        // Each icon is built once at 24 px and cached per pixmap id. m_icons is mutable because
        // standardIcon is const.
        auto it = m_icons.find(standardIcon);
        if (it == m_icons.end())
            it = m_icons.insert(standardIcon, icons::icon(QLatin1String(glyph.name), glyph.color, 24));
        return *it;
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0; // a plain list below the box instead of a menu over it
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0; // the app's buttons carry no icons
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    // Cache of built icons keyed by StandardPixmap, filled lazily by standardIcon. The style lives
    // as long as the application holds it, and so does the cache.
    mutable QHash<int, QIcon> m_icons;
};

QPalette darkPalette()
{
    QPalette p;
    // One dimmed colour shared by the three disabled text roles below.
    const QColor disabledText = white(0.38);
    p.setColor(QPalette::Window, kBackground);
    p.setColor(QPalette::WindowText, kWhite);
    p.setColor(QPalette::Base, kSurface);
    p.setColor(QPalette::AlternateBase, kBackground);
    p.setColor(QPalette::ToolTipBase, kBorder);
    p.setColor(QPalette::ToolTipText, kWhite);
    p.setColor(QPalette::PlaceholderText, white(0.54));
    p.setColor(QPalette::Text, kWhite);
    p.setColor(QPalette::Button, kSurface);
    p.setColor(QPalette::ButtonText, kWhite);
    p.setColor(QPalette::BrightText, kRed);
    p.setColor(QPalette::Light, kBorder);
    p.setColor(QPalette::Midlight, kBorder);
    p.setColor(QPalette::Mid, kBorder);
    p.setColor(QPalette::Dark, QColor(0x10, 0x11, 0x14));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, kWhite);
    p.setColor(QPalette::Link, kAccent);
    p.setColor(QPalette::LinkVisited, kAccent);
    // Only the Disabled group is overridden for these roles. Active and Inactive keep the colours
    // set above.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // Disabled selections lose the accent, so a disabled view's selection does not look active.
    p.setColor(QPalette::Disabled, QPalette::Highlight, white(0.24));
    return p;
}

QString textStyleRules(const TextTheme &t)
{
    QString out;
    // Emits one rule per text-theme name, chosen by a label's textStyle property. For example,
    // bodyMedium at 14 px and weight 400 becomes QLabel[textStyle="bodyMedium"] { font-family:
    // "…"; font-size: 14px; font-weight: 400; }.
    for (const QString &name : TextTheme::names()) {
        const QFont f = t.byName(name);
        out += QStringLiteral("QLabel[textStyle=\"%1\"] { font-family: \"%2\"; font-size: %3px; font-weight: %4; }\n")
                   .arg(name, f.family())
                   .arg(f.pixelSize())
                   .arg(f.weight());
    }
    return out;
}

QString buildStyleSheet(const TextTheme &t)
{
    const QString accent = css(kAccent), surface = css(kSurface), border = css(kBorder),
                  bg = css(kBackground), red = css(kRed), green = css(kGreen), amber = css(kAmber);
    // Three fonts feed the sheet: labelLarge for buttons, labelMedium for chips, and bodyMedium
    // for fields, drop-downs and the file dialog headers.
    const QFont label = t.labelLarge;
    const QFont chip = t.labelMedium;
    const QFont hint = t.bodyMedium;
    // Placeholders: %1 accent, %2 surface, %3 border, %4 background, %5 red, %6 green, %7–%9
    // button font family, size and weight, %10/%11/%13 chip family, size and weight, %12 amber,
    // %14/%15 field family and size. The first multi-argument arg() fills %1–%7 at once. Each
    // later single arg() fills the lowest number still left, so the call order must follow the
    // numbering. That is why amber sits between the chip size and the chip weight.
    QString s = QStringLiteral(R"(
QToolTip { background: %3; color: white; border: none; padding: 6px 8px; border-radius: 6px; }

QPushButton {
    background: %1; color: white; border: 2px solid transparent; border-radius: 24px;
    padding: 12px 22px; font-family: "%7"; font-size: %8px; font-weight: %9; min-height: 20px;
}
QPushButton:hover { background: #4A7CF0; }
QPushButton:pressed { background: #3461D0; }
/* Focus: the style paints an accent ring along the edge (TavrelStyle). A filled
   button gives it room: a wider, see-through border (the padding shrinks by as
   much, so the size stays) leaves a gap between the ring and the fill, whose
   corners are the pill's less the inset (a radius above half the inner height
   would square them). */
QPushButton:focus { border-width: 4px; padding: 10px 20px; background-clip: padding; border-radius: 20px; }
QPushButton:disabled { background: rgba(255, 255, 255, 31); color: rgba(255, 255, 255, 97); }
QPushButton[tone="danger"] { background: %5; }
QPushButton[tone="danger"]:hover { background: #F46A60; }
QPushButton[tone="success"] { background: %6; }
QPushButton[tone="success"]:hover { background: #45CE88; }
QPushButton[tone="warning"] { background: %12; }
QPushButton[tone="warning"]:hover { background: #E8AE52; }
QPushButton[tone]:disabled { background: rgba(255, 255, 255, 31); color: rgba(255, 255, 255, 97); }

QPushButton[kind="outlined"] {
    background: transparent; color: %1; border: 2px solid %3; padding: 12px 22px;
}
QPushButton[kind="outlined"]:hover { background: rgba(59, 111, 234, 20); }
QPushButton[kind="outlined"]:pressed { background: rgba(59, 111, 234, 41); }
QPushButton[kind]:focus { border-width: 2px; background-clip: border; border-radius: 24px; }
QPushButton[kind="outlined"]:focus { padding: 12px 22px; }
QPushButton[kind="outlined"]:disabled { background: transparent; color: rgba(255, 255, 255, 97); }

QPushButton[kind="text"] {
    background: transparent; color: %1; border: 2px solid transparent; border-radius: 20px;
    padding: 8px 14px; min-height: 20px;
}
QPushButton[kind="text"]:hover { background: rgba(59, 111, 234, 20); }
QPushButton[kind="text"]:pressed { background: rgba(59, 111, 234, 41); }
QPushButton[kind="text"]:focus { padding: 8px 14px; border-radius: 20px; }
QPushButton[kind="text"]:disabled { background: transparent; color: rgba(255, 255, 255, 97); }

QPushButton[kind="chip"] {
    background: transparent; color: white; border: 1px solid %3; border-radius: 16px;
    padding: 6px 14px; min-height: 18px; font-family: "%10"; font-size: %11px; font-weight: %13;
}
QPushButton[kind="chip"]:hover { background: rgba(255, 255, 255, 13); }
QPushButton[kind="chip"]:checked { background: rgba(59, 111, 234, 51); border-color: %1; }
QPushButton[kind="chip"]:focus { border-width: 1px; padding: 6px 14px; border-radius: 16px; }
QPushButton[kind="chip"]:disabled { color: rgba(255, 255, 255, 97); background: transparent; }

QFrame[role="card"] { background: %2; border: 2px solid %3; border-radius: 18px; }
/* A card that takes the focus itself (one pressed as a whole) rings its own edge. */
QFrame[role="card"]:focus { border-color: %1; }
QFrame[role="dialog"] { background: %2; border: 2px solid %3; border-radius: 18px; }
QFrame[role="alert"] { background: %4; border: 2px solid %3; border-radius: 18px; }
QFrame[role="sheet"] {
    background: %2; border: 2px solid %3; border-bottom: none;
    border-top-left-radius: 18px; border-top-right-radius: 18px;
}
QFrame[role="divider"] { background: %3; border: none; max-height: 1px; min-height: 1px; }

QLabel[muted="true"] { color: rgba(255, 255, 255, 138); }

QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox {
    background: %2; color: white; border: 2px solid %3; border-radius: 10px;
    padding: 11px 12px; selection-background-color: %1; selection-color: white;
    font-family: "%14"; font-size: %15px;
}
QTextEdit, QPlainTextEdit { padding: 6px 6px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus { border-color: %1; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"] { border-color: %5; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled {
    color: rgba(255, 255, 255, 97); border-color: %3;
}
QLineEdit[readOnly="true"] { color: white; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { border: none; width: 22px; background: transparent; }

/* The toolkit's own file dialog, where the desktop offers none. */
QFileDialog QTreeView, QFileDialog QListView {
    background: %2; color: white; border: 2px solid %3; border-radius: 10px; outline: 0;
    selection-background-color: rgba(59, 111, 234, 51); selection-color: white;
}
QFileDialog QTreeView:focus, QFileDialog QListView:focus { border-color: %1; }
QFileDialog QHeaderView { background: transparent; border: none; }
QFileDialog QHeaderView::section {
    background: %2; color: rgba(255, 255, 255, 178); border: none; border-bottom: 1px solid %3;
    padding: 6px 10px; font-family: "%14"; font-weight: 600;
}
/* A see-through border that the focus colours: without a border of its own
   the style draws no ring, and this one takes the room of the padding. */
QFileDialog QToolButton {
    background: transparent; border: 2px solid transparent; border-radius: 8px; padding: 2px;
}
QFileDialog QToolButton:hover { background: rgba(255, 255, 255, 20); }
QFileDialog QToolButton:focus { border-color: %1; }
QFileDialog QToolButton:disabled { background: transparent; }
QFileDialog QPushButton { background: transparent; color: %1; border: 2px solid %3; }
QFileDialog QPushButton:hover { background: rgba(59, 111, 234, 20); }
QFileDialog QPushButton:default { background: %1; color: white; border-color: transparent; }
QFileDialog QPushButton:default:hover { background: #4A7CF0; }
QFileDialog QPushButton:disabled, QFileDialog QPushButton:default:disabled {
    background: rgba(255, 255, 255, 31); color: rgba(255, 255, 255, 97); border-color: transparent;
}

/* A closed drop-down is drawn like a text field, as tall as one (its
   content is a pixel taller than a line edit's). */
QComboBox {
    background: %2; color: white; border: 2px solid %3; border-radius: 10px;
    padding: 10px 12px 11px 12px; font-family: "%14"; font-size: %15px;
}
QComboBox:focus { border-color: %1; }
QComboBox:disabled { color: rgba(255, 255, 255, 97); border-color: %3; }
/* A sheet's text fields carry their label inside (14 px taller); its drop-downs match them. */
QFrame[role="sheet"] QComboBox { padding-top: 17px; padding-bottom: 18px; }
QComboBox::drop-down { border: none; width: 32px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox QAbstractItemView {
    background: %2; color: white; border: 1px solid %3; border-radius: 10px; padding: 4px;
    outline: 0; selection-background-color: rgba(59, 111, 234, 51); selection-color: white;
}
QComboBox QAbstractItemView::item { min-height: 36px; padding: 0 10px; border-radius: 6px; }
QComboBox QAbstractItemView::item:disabled { color: rgba(255, 255, 255, 97); }

QMenu { background: %2; border: 1px solid %3; border-radius: 10px; padding: 6px; }
QMenu::item { padding: 8px 16px; border-radius: 6px; color: white; }
QMenu::item:selected { background: rgba(59, 111, 234, 51); }
QMenu::item:disabled { color: rgba(255, 255, 255, 97); }
QMenu::separator { height: 1px; background: %3; margin: 4px 6px; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: rgba(255, 255, 255, 46); border-radius: 3px; }
QScrollBar::handle:hover { background: rgba(255, 255, 255, 80); }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QCheckBox { spacing: 8px; }
QCheckBox::indicator { width: 24px; height: 24px; }

QCalendarWidget QWidget#qt_calendar_navigationbar { background: %2; }
QCalendarWidget QToolButton { color: white; background: transparent; border: none; padding: 6px 10px; border-radius: 8px; font-weight: 600; }
QCalendarWidget QToolButton:hover { background: rgba(255, 255, 255, 20); }
QCalendarWidget QToolButton::menu-indicator { image: none; }
QCalendarWidget QAbstractItemView { background: %2; color: white; selection-background-color: %1; selection-color: white; outline: 0; }
QCalendarWidget QAbstractItemView:disabled { color: rgba(255, 255, 255, 61); }
QCalendarWidget QSpinBox#qt_calendar_yearedit { padding: 0 4px; border-width: 1px; border-radius: 8px; font-weight: 600; }
)")
                    .arg(accent, surface, border, bg, red, green, label.family())
                    .arg(label.pixelSize())
                    .arg(label.weight())
                    .arg(chip.family())
                    .arg(chip.pixelSize())
                    .arg(amber)
                    .arg(chip.weight())
                    .arg(hint.family())
                    .arg(hint.pixelSize());
    // The per-name label rules are appended after the main sheet.
    return s + textStyleRules(t);
}

TextTheme &currentTextTheme()
{
    // Built once on first use from the standard sizes. AppTheme::dark() overwrites it, so later
    // readers see the theme last installed.
    static TextTheme theme = AppTheme::_buildTextTheme(TextTheme::standard());
    return theme;
}

} // namespace
} // namespace theme

TextTheme TextTheme::standard()
{
    // Only pixel sizes are set here. Family and weight come later from _buildTextTheme, which
    // keeps each size.
    auto sized = [](int px) {
        QFont f;
        f.setPixelSize(px);
        return f;
    };
    TextTheme t;
    t.displayLarge = sized(57);
    t.displayMedium = sized(45);
    t.displaySmall = sized(36);
    t.headlineLarge = sized(32);
    t.headlineMedium = sized(28);
    t.headlineSmall = sized(24);
    t.titleLarge = sized(22);
    t.titleMedium = sized(16);
    t.titleSmall = sized(14);
    t.bodyLarge = sized(16);
    t.bodyMedium = sized(14);
    t.bodySmall = sized(12);
    t.labelLarge = sized(14);
    t.labelMedium = sized(12);
    t.labelSmall = sized(11);
    return t;
}

QStringList TextTheme::names()
{
    return {QStringLiteral("displayLarge"),  QStringLiteral("displayMedium"), QStringLiteral("displaySmall"),
            QStringLiteral("headlineLarge"), QStringLiteral("headlineMedium"), QStringLiteral("headlineSmall"),
            QStringLiteral("titleLarge"),    QStringLiteral("titleMedium"),   QStringLiteral("titleSmall"),
            QStringLiteral("bodyLarge"),     QStringLiteral("bodyMedium"),    QStringLiteral("bodySmall"),
            QStringLiteral("labelLarge"),    QStringLiteral("labelMedium"),   QStringLiteral("labelSmall")};
}

QFont TextTheme::byName(const QString &name) const
{
    const QFont *all[] = {&displayLarge, &displayMedium, &displaySmall, &headlineLarge, &headlineMedium,
                          &headlineSmall, &titleLarge, &titleMedium, &titleSmall, &bodyLarge,
                          &bodyMedium, &bodySmall, &labelLarge, &labelMedium, &labelSmall};
    // The order of all[] must match names() index for index. An unknown name falls back to
    // bodyMedium instead of failing.
    const int i = names().indexOf(name);
    return i >= 0 ? *all[i] : bodyMedium;
}

TextTheme AppTheme::_buildTextTheme(const TextTheme &base)
{
    using theme::kBodyFamily;
    using theme::kHeadingFamily;
    auto style = [](const QFont &from, const QString &family, int weight) {
        // A font whose size was never set in pixels reports pixelSize() -1 and gets 14 px instead
        // of an invalid size.
        return theme::font(family, weight, from.pixelSize() > 0 ? from.pixelSize() : 14);
    };
    TextTheme t;
    // The heading family covers display, headline and titleLarge; the body family covers the rest.
    // For example, titleMedium becomes the body family at 16 px and weight 600.
    t.displayLarge = style(base.displayLarge, kHeadingFamily, 800);
    t.displayMedium = style(base.displayMedium, kHeadingFamily, 800);
    t.displaySmall = style(base.displaySmall, kHeadingFamily, 700);
    t.headlineLarge = style(base.headlineLarge, kHeadingFamily, 700);
    t.headlineMedium = style(base.headlineMedium, kHeadingFamily, 700);
    t.headlineSmall = style(base.headlineSmall, kHeadingFamily, 600);
    t.titleLarge = style(base.titleLarge, kHeadingFamily, 600);
    t.titleMedium = style(base.titleMedium, kBodyFamily, 600);
    t.titleSmall = style(base.titleSmall, kBodyFamily, 600);
    t.labelLarge = style(base.labelLarge, kBodyFamily, 600);
    t.bodyLarge = style(base.bodyLarge, kBodyFamily, 400);
    t.bodyMedium = style(base.bodyMedium, kBodyFamily, 400);
    t.bodySmall = style(base.bodySmall, kBodyFamily, 400);
    t.labelMedium = style(base.labelMedium, kBodyFamily, 500);
    t.labelSmall = style(base.labelSmall, kBodyFamily, 500);
    return t;
}

AppTheme::Theme AppTheme::dark()
{
    Theme th;
    th.textTheme = _buildTextTheme(TextTheme::standard());
    th.palette = theme::darkPalette();
    th.styleSheet = theme::buildStyleSheet(th.textTheme);
    // Stored in the shared static, so AppTheme::textTheme() returns the exact fonts this sheet was
    // built with.
    theme::currentTextTheme() = th.textTheme;
    return th;
}

const TextTheme &AppTheme::textTheme()
{
    return theme::currentTextTheme();
}

bool AppTheme::loadFonts()
{
    // The flag makes registration run once per process. Later calls skip it but still recompute
    // the result from the families registered.
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        // The build embeds exactly the faces the theme uses, as TTF
        // (cmake/Fonts.cmake); nothing is read from disk or decoded here.
        // The system fonts must be in the database first: whatever registers
        // later wins, and the system's copies of Manrope and Material Icons
        // (the latter as WOFF2) would otherwise replace ours. The first text
        // needs this lookup anyway.
        QFontDatabase::families();
        QDirIterator it(QStringLiteral(":/tavrel/fonts"), QDir::Files);
        while (it.hasNext()) {
            // Stored uncompressed, so this wraps the bytes without a copy.
            const QByteArray data = QResource(it.next()).uncompressedData();
            // A file that fails gives id -1. applicationFontFamilies(-1) lists nothing, so the
            // loop below adds no family for it and loading goes on with the next file.
            const int id = QFontDatabase::addApplicationFontFromData(data);
            if (id < 0)
                qWarning("Font %s could not be registered", qUtf8Printable(it.filePath()));
            for (const QString &family : QFontDatabase::applicationFontFamilies(id))
                theme::appFamilies().insert(family);
        }
    }
    const QSet<QString> &families = theme::appFamilies();
    // True only when all three theme families came from our own files. The same families installed
    // on the system do not count here.
    return families.contains(theme::kHeadingFamily) && families.contains(theme::kBodyFamily)
           && families.contains(theme::kIconFamily);
}

namespace theme {

void installApplicationLook(QApplication &app)
{
    // The result is ignored: a missing family only means familyFor and the sheet fall back to
    // whatever the font database matches.
    AppTheme::loadFonts();

    // The translator is static because the application keeps a pointer to it. The isEmpty check
    // stops a second call from loading and installing it again, and it is installed only if
    // loading succeeded.
    static QTranslator translator;
    if (translator.isEmpty()
        && translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
    // The default locale is set whether or not the translation loaded, so number and date formats
    // follow German conventions either way.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // The application takes ownership of the style object.
    app.setStyle(new TavrelStyle);
    // Setting the style resets the application palette, so the palette, font and sheet are applied
    // after it.
    const AppTheme::Theme th = AppTheme::dark();
    app.setPalette(th.palette);
    // The default application font is bodyMedium, the same face and size the sheet gives text
    // fields.
    app.setFont(th.textTheme.bodyMedium);
    app.setStyleSheet(th.styleSheet);
}

} // namespace theme
