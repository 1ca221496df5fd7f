#pragma once

#include "platform/dataset/datasource.h"
#include "platform/dataset/memtable.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// Two in-memory tables for the control tests: items (ID, Nm text of 20, Qnt, TpID, Flg and the lookup
// luTp on the item types) and item types (TpID, TpNm), each with a data source.
class CtlFixture : public ::testing::Test
{
protected:
    CtlFixture()
    {
        using dataset::TFieldType;
        tbTp.AddField(QStringLiteral("TpID"), TFieldType::ftInteger);
        tbTp.AddField(QStringLiteral("TpNm"), TFieldType::ftString, 20);
        tbTp.CreateDataSet();
        tbTp.AppendRecord({1, QStringLiteral("Кольцо")});
        tbTp.AppendRecord({2, QStringLiteral("Серьги")});
        tbTp.AppendRecord({3, QStringLiteral("Цепь")});
        tbTp.First();

        tbItm.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
        tbItm.AddField(QStringLiteral("Nm"), TFieldType::ftString, 20);
        tbItm.AddField(QStringLiteral("Qnt"), TFieldType::ftInteger);
        tbItm.AddField(QStringLiteral("TpID"), TFieldType::ftInteger);
        tbItm.AddField(QStringLiteral("Flg"), TFieldType::ftBoolean);
        tbItm.AddLookupField(QStringLiteral("luTp"), TFieldType::ftString, QStringLiteral("TpID"), &tbTp,
                             QStringLiteral("TpID"), QStringLiteral("TpNm"), 20);
        tbItm.CreateDataSet();
        fillItems(3);
        dsItm.SetDataSet(&tbItm);
        dsTp.SetDataSet(&tbTp);
        window.resize(500, 300);
    }

    /// `count` items: ID 1.., Nm "Изделие N", Qnt N, type (N-1) % 3 + 1, Flg for odd N.
    void fillItems(int count)
    {
        for (int i = 1; i <= count; ++i)
            tbItm.AppendRecord({i, QStringLiteral("Изделие %1").arg(i), i, (i - 1) % 3 + 1, i % 2 == 1});
        tbItm.First();
    }

    QString nm() const { return tbItm.FieldByName(QStringLiteral("Nm")).AsString(); }

    dataset::TMemTable tbTp{QStringLiteral("tbTp")};
    dataset::TMemTable tbItm{QStringLiteral("tbItm")};
    dataset::TDataSource dsTp;
    dataset::TDataSource dsItm;
    QWidget window;
};
