#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

class QSettings;

// One group of this user's settings of the program (organisation "Quillmark",
// application "Sonfex"); on Windows Qt keeps it in the registry key
// HKCU\Software\Quillmark\Sonfex\<group>. Values are read and written by name.
class COptionsKey {
public:
    static constexpr const char* kOrganisation = "Quillmark";
    static constexpr const char* kApplication = "Sonfex";

    explicit COptionsKey(const QString& group);
    ~COptionsKey();
    COptionsKey(const COptionsKey&) = delete;
    COptionsKey& operator=(const COptionsKey&) = delete;

    // False when the stored settings cannot be read (no access, damaged file).
    bool IsReadable() const;

    // A 32-bit value; none when it is missing or is not a number.
    std::optional<int32_t> QueryInt(const QString& name) const;
    // A text value; none when it is missing.
    std::optional<QString> QueryString(const QString& name) const;

    void SetInt(const QString& name, int32_t value);
    void SetString(const QString& name, const QString& value);

    // Writes pending changes; false when they could not be stored.
    bool Flush();

private:
    std::unique_ptr<QSettings> settings_;
};
