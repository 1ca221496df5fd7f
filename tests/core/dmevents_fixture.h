/*
 * Gives the event tests short calls for adding a unit and assigning it to a material, moving a
 * dataset to a row by key, and reaching fields of the material-line and work-line datasets by
 * name.
 */
#pragma once
// The data module over a fixture database, with the helpers its event tests share.
#include "core/dm.h"
#include "platform/dataset/field.h"

#include "dmfixture.h"

class DmEvents : public DmFixture
{
protected:
    int unit(const QString &nm) { return db.insert(QStringLiteral("Unt"), {{QStringLiteral("UntNm"), nm}}); }
    void setUnit(int tmc, int unt)
    {
        db.exec(QStringLiteral("UPDATE TMC SET Unt = :pU WHERE TMCID = :pT"),
                {{QStringLiteral("pU"), unt}, {QStringLiteral("pT"), tmc}});
    }
    bool locate(dataset::TDataSet &ds, const QString &key, int id) { return ds.Locate(key, id); }
    dataset::TField &mv(const QString &name) { return dm.qrDvc_TMCMv.FieldByName(name); }
    dataset::TField &wrk(const QString &name) { return dm.qrDvc_Wrk.FieldByName(name); }
    // Reads the query's single result as a 64-bit integer and narrows it to int, which is enough
    // for the COUNT queries the tests run.
    int count(const QString &sql) { return int(db.scalar(sql).toInt64()); }
};
