#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <functional>

// A full-width drop-down of texts on a surface box (radius 10, 12 inside).
// An entry's value may be null (an entry without a value, e.g. "Alle"), and
// entries can be disabled. onChanged gets the chosen entry's value (null for
// an entry without one); it runs on user choices only.
class AppDropdown : public QComboBox {
    Q_OBJECT
public:
    struct Item {
        QString value; // null: no value
        QString text;
        bool enabled = true;
        QString icon;  // optional Material icon before the text
    };

    AppDropdown(const QString &value, const QList<Item> &items, std::function<void(const QString &)> onChanged,
                QWidget *parent = nullptr);

    // The selected entry's value (null when none or an entry without one).
    QString value() const;
    // Selects the entry with the value without calling onChanged.
    void setValue(const QString &value);
    // Shown while no entry is selected.
    void setHint(const QString &hint) { setPlaceholderText(hint); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Item> m_items;
    std::function<void(const QString &)> m_onChanged;
};
