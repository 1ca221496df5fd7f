#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class TDM;
class QWidget;
class TfrmHdBk;
class TUsrPrm;

namespace dataset {
class TDataSet;
}

/// The flat reference books the menus open.
enum class THdBk { Self, Clnt, SrvTp, Unt, Brnd, DvcTp, PrcTMC, PrcWrk };

/// One call of the flat reference book: the dataset, its columns and titles, the caption and the key.
struct THdBkCall
{
    dataset::TDataSet *DataSet = nullptr;
    QStringList FieldNames;
    QStringList Captions;
    QString Caption;
    QString KeyField;
};

/// How the menu opens `which`.
THdBkCall HdBkCall(TDM &dm, THdBk which);

/// Opens `which` from the menu. The clients come with the user's rights. (A new material price row asks
/// for its material through the data module's own after-insert handler.)
void ShowHdBkMenu(TfrmHdBk &frm, TDM &dm, THdBk which, const TUsrPrm &rights);

/// The client picker of the item card and the group documents: the picked ClntID, 0 when none. The user's
/// rights on clients hold here as they do from the menu; picking stays possible.
int PickClnt(TfrmHdBk &frm, TDM &dm, const TUsrPrm &rights);

/// The item card's "add to clients" (`btClntToHBClick`): a client with the three texts is added unless
/// one with the same texts is there. Without the right to edit clients nothing is added and a warning
/// says so. True when a row was added.
bool AddClntToHB(QWidget *parent, TDM &dm, const TUsrPrm &rights, const QString &Nm, const QString &Adr,
                 const QString &Tel);
