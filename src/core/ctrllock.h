#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <vector>

/// Which Boolean property a lock sets: "readOnly" to true or "enabled" to false.
enum class TControlAvialable_Property { capReadOnly, capEnabled };

/// A rule: controls of exactly this class (not of a subclass) get this lock.
struct TControlAvialable_Class
{
    const QMetaObject *controlClass = nullptr;
    TControlAvialable_Property prop = TControlAvialable_Property::capReadOnly;
};
using TControlAvialable_ClassArray = std::vector<TControlAvialable_Class>;

/// What a lock changed, to undo it.
struct TControlAvialable_Status
{
    QPointer<QWidget> control;
    TControlAvialable_Property prop = TControlAvialable_Property::capReadOnly;
    bool oldValue = false;
};
using TControlAvialable_StatusArray = std::vector<TControlAvialable_Status>;

/// Locks the children of `parent` recursively by the first rule matching each child's exact class; a
/// child with no rule is searched in turn. Controls in `exclusions` are skipped with their children.
/// Only controls whose value actually changed are recorded.
void ApplyLockProps(QWidget *parent, const TControlAvialable_ClassArray &rules,
                    const std::vector<QWidget *> &exclusions, TControlAvialable_StatusArray &lockList);
/// Puts every recorded value back (controls gone since are skipped).
void RestoreLockProps(const TControlAvialable_StatusArray &lockList);
/// True when every recorded control still carries its locked value.
bool ChkLockProps(const TControlAvialable_StatusArray &lockList);
