/*
 * Reads and writes one group of settings through QSettings; a missing value comes back as an empty
 * optional, not as a default.
 */
#include "platform/OptionsStore.h"

#include <QSettings>

COptionsKey::COptionsKey(const QString& group)
    : settings_(std::make_unique<QSettings>(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication))) {
    // The group stays open for the object's lifetime, so the names given to the methods below are
    // relative to it.
    settings_->beginGroup(group);
}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
COptionsKey::~COptionsKey() = default;

bool COptionsKey::IsReadable() const { return settings_->status() == QSettings::NoError; }

std::optional<int32_t> COptionsKey::QueryInt(const QString& name) const {
    const QVariant value = settings_->value(name);
    if (!value.isValid()) return std::nullopt;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // Text that is no number ends here; a stored 4294967295 goes on and becomes -1.
    if (!ok) return std::nullopt;
    // A 32-bit value keeps its low 32 bits, as a DWORD read from the registry would.
    return static_cast<int32_t>(static_cast<uint32_t>(number));
}

std::optional<QString> COptionsKey::QueryString(const QString& name) const {
    const QVariant value = settings_->value(name);
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

void COptionsKey::SetInt(const QString& name, int32_t value) { settings_->setValue(name, value); }

void COptionsKey::SetString(const QString& name, const QString& value) { settings_->setValue(name, value); }

bool COptionsKey::Flush() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}
