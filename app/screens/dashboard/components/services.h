#pragma once
// The card "Deine Dienste": the customer's products, one row per product,
// following the controller's product list. A tap on a row loads the product
// and opens its screen.

#include "models/product.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <QLabel>
class QVBoxLayout;
class ProductTile;
class TapArea;
namespace ui {
class RefreshScrollArea;
class StatusPill;
} // namespace ui

class Services : public QWidget {
    Q_OBJECT
public:
    explicit Services(QWidget *parent = nullptr);

    // The pulled area; the dashboard reloads when it asks.
    ui::RefreshScrollArea *refreshArea() const { return m_area; }
    // The rows as shown.
    QList<TapArea *> tiles() const;
    // The empty message ("Du besitzt keine Dienste"); nullptr while rows show.
    QLabel *emptyLabel() const { return m_empty; }

private:
    void rebuild();

    ui::RefreshScrollArea *m_area;
    QWidget *m_content;
    QVBoxLayout *m_rows;
    QList<ProductTile *> m_tiles;
    QPointer<QLabel> m_empty;
};

// One row of the list; constructed with its product.
class ProductTile : public QWidget {
    Q_OBJECT
public:
    explicit ProductTile(const Produkt &product, QWidget *parent = nullptr);

    const Produkt &product() const { return m_product; }
    TapArea *tapArea() const { return m_tap; }
    ui::StatusPill *statusPill() const { return m_pill; }

    // "RootServer #12", the domain's name, ...
    static QString _name(const Produkt &product);
    static QString _icon(ProductType type);
    // "Zahlung offen" for a domain with a suspension, else the status label.
    static QString _statusLabel(const Produkt &product);
    // Loads the product and opens its screen; the red snackbar on failure.
    QCoro::Task<void> _open();

private:
    Produkt m_product;
    TapArea *m_tap;
    ui::StatusPill *m_pill;
};

enum class Destination;
// The product screen of a type; none for unknown.
std::optional<Destination> productDestination(ProductType type);

// The load of _open, independent of the row (which a list rebuild may
// delete meanwhile): nothing is shown once the screen has closed.
QCoro::Task<void> openProduct(Produkt product, QPointer<QWidget> screen);
