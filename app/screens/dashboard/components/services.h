#pragma once
// The card "Deine Dienste": the customer's products, one row per product,
// following the controller's product list. A tap on a row (or Enter / Space
// on the current row) loads the product and opens its screen. Rows are
// painted where they show, and a new list updates them in place.

#include "models/product.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QRect>
#include <QStyle>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;
namespace ui {
class RefreshScrollArea;
class RowsView;
template <class T>
class RowModel;
} // namespace ui

// What a row shows, by role of Services::model().
namespace product_row {
enum Role {
    Name = Qt::DisplayRole,    // "RootServer #12", the domain's name, ...
    Expiry = Qt::UserRole + 1, // "Läuft bis 07.03.2027"
    StatusLabel,               // the pill's label
    StatusColor,               // the pill's colour (QColor)
    Icon,                      // the badge's icon name
    Id,                        // the product's id
};
} // namespace product_row

class Services : public QWidget {
    Q_OBJECT
public:
    explicit Services(QWidget *parent = nullptr);

    // The pulled area; the dashboard reloads when it asks.
    ui::RefreshScrollArea *refreshArea() const { return m_area; }
    // One row per product, in the controller's order (roles: product_row).
    QAbstractItemModel *model() const;
    // The rows as shown.
    ui::RowsView *rowsView() const { return m_rows; }
    // The empty message ("Du besitzt keine Dienste"); nullptr while rows show.
    QLabel *emptyLabel() const;

    // Every row at its height, for a page that scrolls around the card (one
    // scroll, no box in it); else the list scrolls in the height it is given.
    void setShowsAllRows(bool all);
    bool showsAllRows() const { return m_allRows; }
    // The least height of the card with the list scrolling in it, a box of
    // a few rows (all of them when there are fewer).
    int boxedMinimumHeight() const { return m_boxedMinimum; }

signals:
    void boxedMinimumHeightChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void updateHeights();

    QVBoxLayout *m_column;
    ui::RefreshScrollArea *m_area;
    QWidget *m_content;
    QWidget *m_emptyBox;
    QLabel *m_empty;
    ui::RowsView *m_rows;
    ui::RowModel<Produkt> *m_model;
    bool m_allRows = false;
    int m_boxedMinimum = 0;
};

// One row of the list, constructed with its product: what it shows and how
// it is painted. Rows are no widgets; the list paints those in view.
class ProductTile {
public:
    explicit ProductTile(Produkt product);

    const Produkt &product() const { return m_product; }

    // "RootServer #12", the domain's name, ...
    static QString _name(const Produkt &product);
    static QString _icon(ProductType type);
    // "Zahlung offen" for a domain with a suspension, else the status label.
    static QString _statusLabel(const Produkt &product);
    // "Läuft bis " and the German date.
    QString expiryText() const;
    // The pill's colour: the status's, also under "Zahlung offen".
    QColor statusColor() const;

    // Every row is this tall.
    static int height();
    // Where the parts sit in a row's rectangle.
    struct Parts {
        QRect badge, name, expiry, pill, chevron;
    };
    // Narrow rows put the pill beside the name, so the date is never cut.
    Parts parts(const QRect &rect) const;
    // The name and the date as painted in the row's rectangle (elided).
    QString shownName(const QRect &rect) const;
    QString shownExpiry(const QRect &rect) const;
    // The row with its hover (State_MouseOver), press (State_Sunken) and
    // keyboard focus (State_HasFocus) look.
    void paint(QPainter &painter, const QRect &rect, QStyle::State state) const;

    // Loads the product and opens its screen; the red snackbar on failure.
    // context: a widget on the screen that shows the list.
    QCoro::Task<void> _open(QWidget *context) const;

private:
    Produkt m_product;
};

enum class Destination;
// The product screen of a type; none for unknown.
std::optional<Destination> productDestination(ProductType type);

// The load of _open, independent of the list (which may change meanwhile):
// nothing is shown once the screen has closed.
QCoro::Task<void> openProduct(Produkt product, QPointer<QWidget> screen);
