#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

/// The files the updater carries, by name (letter case ignored): the program file under
/// `kProgramResource`, templates as "<name>.lrf".
class TPayload
{
public:
    virtual ~TPayload() = default;
    /// The bytes of the named file; nullopt when the payload holds none.
    virtual std::optional<QByteArray> resource(const QString &name) const = 0;
};

/// The program file's name in the payload and in the program folder.
inline constexpr char kProgramResource[] = "gmr";

/// A payload held in memory (the embedded one hands its bytes over without copying them).
class TMemPayload final : public TPayload
{
public:
    void add(const QString &name, QByteArray bytes);
    std::optional<QByteArray> resource(const QString &name) const override;

private:
    std::map<QString, QByteArray> m_files; // keyed by the lower-case name
};

/// The payload embedded in the updater at build time (defined by the updater program only).
const TPayload &EmbeddedPayload();
