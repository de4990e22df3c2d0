#pragma once
// The customer's consent that a paid service starts at once (and the right
// of withdrawal ends once it is fully rendered). The owner holds the flag.

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class TapArea;

class WithdrawalConsentCheckbox : public QWidget {
    Q_OBJECT
public:
    WithdrawalConsentCheckbox(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    bool value() const { return m_value; }
    // The owner's rebuild with the new flag.
    void setValue(bool value);

    QCheckBox *checkBox() const { return m_box; }
    TapArea *row() const { return m_row; }
    QLabel *textLabel() const { return m_text; }
    QLabel *hintLabel() const { return m_hint; }

    static const QString kText;
    static const QString kHint;

private:
    bool m_value;
    std::function<void(bool)> m_onChanged;
    TapArea *m_row;
    QCheckBox *m_box;
    QLabel *m_text;
    QLabel *m_hint;
};
