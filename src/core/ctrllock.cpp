#include "core/ctrllock.h"

#include <QMetaProperty>

#include <algorithm>

namespace {

const char *propertyName(TControlAvialable_Property p)
{
    return p == TControlAvialable_Property::capReadOnly ? "readOnly" : "enabled";
}

bool lockedValue(TControlAvialable_Property p)
{
    return p == TControlAvialable_Property::capReadOnly;
}

// The Boolean property of that name, compared without letter case; invalid when there is none. The most
// derived class's property wins: a data-aware edit's "readOnly" (its field link's) hides its text box's.
QMetaProperty findBoolProperty(const QObject *o, const char *name)
{
    const QMetaObject *mo = o->metaObject();
    for (int i = mo->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty p = mo->property(i);
        if (qstricmp(p.name(), name) == 0)
            return p.metaType().id() == QMetaType::Bool ? p : QMetaProperty();
    }
    return {};
}

// A control's own value: for "enabled" its own flag, not the state it inherits from a disabled parent,
// so a lock taken under a disabled parent is still recorded and still holds once the parent is enabled.
bool ownValue(QWidget *control, TControlAvialable_Property p, const QMetaProperty &prop)
{
    if (p == TControlAvialable_Property::capEnabled)
        return !control->testAttribute(Qt::WA_ForceDisabled);
    return prop.read(control).toBool();
}

} // namespace

void ApplyLockProps(QWidget *parent, const TControlAvialable_ClassArray &rules,
                    const std::vector<QWidget *> &exclusions, TControlAvialable_StatusArray &lockList)
{
    const auto children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (std::find(exclusions.begin(), exclusions.end(), child) != exclusions.end())
            continue;
        const auto rule = std::find_if(rules.begin(), rules.end(), [&](const TControlAvialable_Class &r) {
            return r.controlClass && qstrcmp(r.controlClass->className(), child->metaObject()->className()) == 0;
        });
        if (rule == rules.end()) {
            ApplyLockProps(child, rules, exclusions, lockList);
            continue;
        }
        const QMetaProperty prop = findBoolProperty(child, propertyName(rule->prop));
        if (!prop.isValid())
            continue;
        const bool current = ownValue(child, rule->prop, prop);
        const bool locked = lockedValue(rule->prop);
        if (current != locked) {
            lockList.push_back({child, rule->prop, current});
            prop.write(child, locked);
        }
    }
}

void RestoreLockProps(const TControlAvialable_StatusArray &lockList)
{
    for (const auto &entry : lockList) {
        if (!entry.control)
            continue;
        const QMetaProperty prop = findBoolProperty(entry.control, propertyName(entry.prop));
        if (prop.isValid())
            prop.write(entry.control, entry.oldValue);
    }
}

bool ChkLockProps(const TControlAvialable_StatusArray &lockList)
{
    return std::all_of(lockList.begin(), lockList.end(), [](const TControlAvialable_Status &entry) {
        if (!entry.control)
            return false;
        const QMetaProperty prop = findBoolProperty(entry.control, propertyName(entry.prop));
        return prop.isValid() && ownValue(entry.control, entry.prop, prop) == lockedValue(entry.prop);
    });
}
