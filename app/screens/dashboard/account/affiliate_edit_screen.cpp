/*
 * Edits the affiliate ID. The field starts with the code taken from the current affiliate link.
 * Speichern sends the typed text through screens::write and then reloads the affiliate data. If
 * the screen is still open and on top, it goes back and confirms with a success alert.
 */
#include "screens/dashboard/account/affiliate_edit_screen.h"

#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/text_controller.h"
#include "widget/text_field_widget.h"

#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

QString _extractAffiliateCode(const QString &link)
{
    // Empty input stays empty; text that strict URL parsing rejects comes back whole.
    if (link.isEmpty())
        return QString("");
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return link;
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        return link;
    // "r/max/" ends with an empty segment.
    const QString last = path.section(QLatin1Char('/'), -1);
    return QUrl::fromPercentEncoding(last.toUtf8());
}

AffiliateEditScreen::AffiliateEditScreen(QWidget *parent) : ui::Page(QStringLiteral("Affiliate Verwalten"), parent)
{
    setObjectName(QStringLiteral("affiliateEditScreen"));
    // Without tavrel the field starts empty, and so does the reference text for unsaved input.
    m_opened = _extractAffiliateCode(tavrel ? tavrel->affiliateLink.value() : QString());
    m_id = new ui::TextController(m_opened, this);
    m_field = new TextFieldWidget(m_id, QStringLiteral("Affiliate ID"));
    m_field->setObjectName(QStringLiteral("affiliateIdField"));
    content()->addWidget(m_field);
    content()->addSpacing(24);
    m_save = new QPushButton(QStringLiteral("Speichern"));
    m_save->setObjectName(QStringLiteral("affiliateSave"));
    m_save->setMinimumHeight(48);
    m_save->setAutoDefault(false);
    content()->addWidget(m_save);
    content()->addStretch(1);
    connect(m_save, &QPushButton::clicked, this, [this] { _save(); });
    setFocusProxy(m_field->field());
}

bool AffiliateEditScreen::hasUnsavedInput() const
{
    // Typing and then restoring the opening text counts as no unsaved input.
    return m_id->text() != m_opened;
}

QCoro::Task<void> AffiliateEditScreen::_save()
{
    const QString slug = m_id->text(); // as typed, spaces and all
    const screens::Owner owner(this);
    auto savedTask = screens::write(
        owner, screens::noBusy(), [slug](Tavrel &t) { return t.changeAffiliateData(slug); },
        QStringLiteral("Affiliate Daten konnten nicht gespeichert werden"));
    const auto saved = co_await savedTask;
    // On a failed write the screen stays open with the typed text, and the reload is skipped.
    if (!saved.ok())
        co_return;
    if (tavrel)
        co_await tavrel->getAffiliateData(); // a failed reload changes nothing here
    // Leaves only itself: the user may have gone elsewhere meanwhile.
    if (!owner.isOpen() || ui::Navigator::instance().current() != this)
        co_return;
    goBack();
    ui::AlertOptions o;
    o.type = ui::AlertType::Success;
    o.title = QStringLiteral("Erfolgreich");
    o.text = QStringLiteral("Affiliate Daten gespeichert");
    ui::showAlert(o);
}
