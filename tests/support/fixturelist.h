#pragma once

// Four items for the list filters: two receipts with clients (one with a service), an item card and a
// batch receipt with UINs, a few days apart; numbers 25-0001 to 25-0004.
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "support/fixturedb.h"

#include <QStringList>

/// Adds the four items and the service "Ремонт" of the first one; returns the service's key.
inline int addFilterItems(FixtureDb &db)
{
    const int serv = db.insert(QStringLiteral("ServTp"), {{QStringLiteral("Nm"), QStringLiteral("Ремонт")}});
    db.item({.recTp = rtRcpt,
             .dt = QDate(2025, 3, 1),
             .n = QStringLiteral("25-0001"),
             .clntNm = QStringLiteral("Иванов 50%"),
             .clntTel = QStringLiteral("+7 900 111"),
             .servTp = serv});
    db.item({.recTp = rtRcpt,
             .dt = QDate(2025, 3, 10),
             .n = QStringLiteral("25-0002"),
             .clntNm = QStringLiteral("Петрова"),
             .clntTel = QStringLiteral("+7 900 222")});
    db.item(
        {.recTp = rtCard, .dt = QDate(2025, 3, 20), .n = QStringLiteral("25-0003"), .uin = QStringLiteral("6430001")});
    db.item(
        {.recTp = rtPrtIn, .dt = QDate(2025, 4, 1), .n = QStringLiteral("25-0004"), .uin = QStringLiteral("6430002")});
    return serv;
}

/// The item numbers the list `lst` shows, top to bottom; "(closed)" while it is closed.
inline QStringList listedNumbers(dataset::TDataSet &lst)
{
    if (!lst.Active())
        return {QStringLiteral("(closed)")};
    QStringList numbers;
    for (int recNo = 1; recNo <= lst.FetchAllAndCount(); ++recNo) {
        const dataset::TDataSet::TRecordScope row(lst, recNo);
        numbers.append(lst.FieldByName(QStringLiteral("N")).AsString());
    }
    return numbers;
}
