/*
 * Edits the server's whole list of public SSH keys as plain text, one key per line. Saving trims
 * the text and sends it through screens::write, or sends no value when it is empty. On success the
 * trimmed text is recorded as the saved state. hasUnsavedInput compares the trimmed editor text
 * with that record, which starts as an empty string, so any text typed into a freshly opened
 * screen counts as unsaved.
 */
#include "screens/dashboard/rootserver/kvm_ssh_keys_screen.h"

#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/monospace.h"
#include "ui/overlays.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

KvmSshKeysScreen::KvmSshKeysScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("SSH-Keys verwalten"), .maxWidth = theme::kProductColumn, .scrolls = false}, parent)
{
    setObjectName(QStringLiteral("kvmSshKeysScreen"));
    QVBoxLayout *v = content();
    v->setSpacing(16);
    auto *hint = new QLabel(QStringLiteral("Ein öffentlicher SSH-Key pro Zeile. Vorhandene Keys werden beim Speichern "
                                           "vollständig ersetzt. Leer lassen, um alle Keys zu entfernen."));
    hint->setObjectName(QStringLiteral("kvmSshKeysHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    v->addWidget(hint);
    m_keys = new QPlainTextEdit;
    m_keys->setObjectName(QStringLiteral("kvmSshKeysInput"));
    m_keys->setPlaceholderText(QStringLiteral("ssh-ed25519 AAAA... user@host"));
    theme::useMonospace(m_keys, 13);
    // Without wrapping, each long key stays on one visible line, which matches the
    // one-key-per-line rule in the hint.
    m_keys->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(m_keys, 1);
    m_save = new QPushButton(QStringLiteral("Speichern"));
    m_save->setObjectName(QStringLiteral("kvmSshKeysSave"));
    m_save->setCursor(Qt::PointingHandCursor);
    v->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { _save(); });
}

bool KvmSshKeysScreen::hasUnsavedInput() const
{
    // Whitespace added or removed only at the ends does not count as unsaved.
    return m_keys->toPlainText().trimmed() != m_saved;
}

QCoro::Task<void> KvmSshKeysScreen::_save()
{
    // The button is disabled while a save runs (see the busy callback), so its enabled state also
    // guards against a second save.
    if (!m_save->isEnabled())
        co_return;
    const QString keys = m_keys->toPlainText().trimmed();
    // An empty text goes out as no value rather than as an empty string.
    const std::optional<QString> sent = keys.isEmpty() ? std::nullopt : std::optional<QString>(keys);
    // Greys out only, keeping its label.
    auto savedTask = screens::write(
        this, busy([this](bool on) { m_save->setEnabled(!on); }),
        [sent](Tavrel &t) { return t.kvmUpdateSshKeys(t.productId.value(), sent); },
        QStringLiteral("Die SSH-Keys konnten nicht gespeichert werden."), screens::ErrorText::none);
    const auto saved = co_await savedTask;
    if (!saved.ok())
        co_return;
    // m_saved changes only after a success, so a failed save still counts as unsaved input.
    m_saved = keys;
    ui::showAlert({.type = ui::AlertType::Success,
                   .title = QStringLiteral("Gespeichert"),
                   .text = QStringLiteral("Die SSH-Keys wurden aktualisiert.")});
}
