/*
 * Builds a line edit with a trailing browse action. The action opens the platform's open or save
 * dialog, seeded with the edit's text, and writes the chosen name back.
 */
#include "ui/filenameedit.h"

#include "platform/gui/filedialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QStyle>

QLineEdit *newFileNameEdit(QWidget *parent, const QString &objectName, const QString &filter, bool forSaving)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // The icon comes from the parent's style, so parent must not be null.
    QAction *browse = edit->addAction(parent->style()->standardIcon(QStyle::SP_DirOpenIcon),
                                      QLineEdit::TrailingPosition);
    browse->setObjectName(objectName + QStringLiteral("Browse"));
    QObject::connect(browse, &QAction::triggered, edit, [edit, filter, forSaving] {
        gui::FileDialog dialog;
        dialog.filter = filter;
        dialog.fileName = edit->text();
        const std::optional<QString> chosen = forSaving ? gui::files().saveFile(edit->window(), dialog)
                                                        : gui::files().openFile(edit->window(), dialog);
        // A cancelled dialog yields no value and leaves the typed name as it was.
        if (chosen)
            edit->setText(*chosen);
    });
    return edit;
}
