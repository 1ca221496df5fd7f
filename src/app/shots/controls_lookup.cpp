/*
 * Shots of two input controls with their pop-ups open: a database lookup edit's drop-down list,
 * and a date edit's calendar in two styles. A pop-up is a top-level window of its own, so
 * saveWithPopup grabs the host and paints the pop-up's grab over it at the offset between their
 * global positions. The calendar opens inside a button click that runs an event loop. Its shot
 * therefore comes from a timer queued before the click, and a failure is kept in a captured string
 * and rethrown once the click returns.
 */
#include "app/shots/shots.h"

#include "controls/vemradateedit.h"
#include "controls/vemradblookupedit.h"
#include "core/dm.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The window as it looks with its drop-down open: the drop-down is a window of its own, drawn over it.
void saveWithPopup(QWidget &host, QWidget &popup, const QString &outDir, const QString &name)
{
    // Pending events are processed first, so both grabs show the current layout and paint.
    shots::settle();
    QImage image = host.grab().toImage();
    {
        QPainter p(&image);
        // For example, a host at global (100,100) and a pop-up at (130,160) put the pop-up at
        // (30,60) in the host's image.
        p.drawPixmap(popup.mapToGlobal(QPoint(0, 0)) - host.mapToGlobal(QPoint(0, 0)), popup.grab());
    }
    const QString path = QDir(outDir).filePath(name + u".png"_s);
    // A failed write throws, and the runner reports that as a failed shot.
    if (!image.save(path))
        throw std::runtime_error("cannot write " + path.toStdString());
    // Each written path goes to stdout, one per line, as shots::save also does.
    QTextStream(stdout) << path << '\n';
}

/// A small form with a date edit on the demo period, as the windows place one.
struct DateForm
{
    QWidget host;
    // The edit is parented to host, so it is deleted along with the form.
    TvemraDateEdit *edit;

    DateForm()
    {
        host.setWindowTitle(u"Дата"_s);
        auto *form = new QFormLayout(&host);
        edit = new TvemraDateEdit(&host);
        edit->setObjectName(u"edDt"_s);
        edit->SetButtonWidth(23);
        edit->SetDate(QDate(2025, 4, 14));
        edit->setFixedWidth(120);
        form->addRow(u"Дата приёма:"_s, edit);
        host.resize(420, 330);
        host.show();
        host.activateWindow();
        shots::settle();
    }
};

} // namespace

// The client picker of the group document over the demo clients, its list open on a typed "С".
GMR_SHOT(lookup_popup)
{
    QWidget host;
    host.setWindowTitle(u"Клиент"_s);
    auto *form = new QFormLayout(&host);
    auto *edClnt = new TvemraDBLookupEdit(&host);
    edClnt->setObjectName(u"edClnt"_s);
    TPopUpFormOptions options = edClnt->PopUpFormOptions();
    options.ShowTitles = true;
    edClnt->SetPopUpFormOptions(options);
    TPopUpColumn name;
    name.SetFieldName(u"Nm"_s);
    name.Title.Caption = u"Клиент"_s;
    name.Width = 270;
    TPopUpColumn tel;
    tel.SetFieldName(u"Tel"_s);
    tel.Title.Caption = u"Телефон"_s;
    tel.Width = 130;
    edClnt->PopUpColumns() = {name, tel};
    edClnt->SetLookupSource(&DM().dsClnt);
    edClnt->SetLookupField(u"ClntID"_s);
    edClnt->SetLookupDisplay(u"Nm"_s);
    edClnt->SetOnlyFromListValues(true);
    edClnt->SetDropDownCount(6);
    auto *hint = new QLabel(u"Начните вводить фамилию: список откроется сам."_s, &host);
    form->addRow(hint);
    form->addRow(u"Клиент:"_s, edClnt);
    host.resize(520, 330);
    host.show();
    host.activateWindow();
    shots::settle();
    // The text is set only after the window has settled and the inner editor holds focus.
    edClnt->Edit()->setFocus();
    edClnt->SetText(u"С"_s);
    shots::settle(700); // past the typing pause
    // If the list has not opened on its own after the pause, the button is clicked to open it.
    if (!edClnt->PopupVisible())
        edClnt->ButtonClick();
    saveWithPopup(host, *edClnt->PopUp(), ctx.outDir, u"lookup_popup"_s);
    edClnt->PopUp()->ClosePopup();
}

// The date edit's calendar in both styles: the dialog (the default) and the drop-down.
GMR_SHOT(date_calendar)
{
    // Each style gets a fresh DateForm, which is destroyed at the end of its pass.
    for (const TCalendarStyle style : {TCalendarStyle::csDialog, TCalendarStyle::csPopup}) {
        DateForm form;
        form.edit->SetCalendarStyle(style);
        const QString name = style == TCalendarStyle::csDialog ? u"date_calendar_dialog"_s : u"date_calendar_popup"_s;
        QString failure;
        // This is queued before ButtonClick and runs inside the loop the click starts; the 100 ms
        // delay gives the calendar time to appear.
        QTimer::singleShot(100, [&] {
            // The dialog style shows as the active modal widget, and the drop-down as the active
            // popup widget.
            QWidget *calendar = QApplication::activeModalWidget();
            if (!calendar)
                calendar = QApplication::activePopupWidget();
            try {
                if (!calendar)
                    throw std::runtime_error("the calendar did not open");
                // The dialog is grabbed on its own, while the drop-down is composed over the form.
                if (style == TCalendarStyle::csDialog)
                    shots::save(*calendar, name);
                else
                    saveWithPopup(form.host, *calendar, ctx.outDir, name);
            } catch (const std::exception &e) {
                // The exception is not let out of the timer slot: its message is kept and rethrown
                // after the click returns.
                failure = QString::fromUtf8(e.what());
            }
            // Closing the calendar lets the click's loop end even when saving failed.
            if (calendar)
                calendar->close();
        });
        form.edit->ButtonClick();
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
    }
}
