/*
 * Holds the captions of the print dialog's twelve reports and makes a TRptCnd snapshot for one of
 * them, taking its title, a default period and the live settings.
 */
#include "printing/rptcnd.h"

#include "core/mainlink.h"

using namespace Qt::Literals::StringLiterals;

const QStringList &RptCaptions()
{
    static const QStringList captions = {
        u"1. Квитанция БО-10ДМ"_s,
        u"2. Журнал учета ТМЦ"_s,
        u"3. Клиенты в справочнике"_s,
        u"4. Касса"_s,
        u"5. Наряд-заказ"_s,
        u"6. Выгрузка данных квитанций в CSV файл"_s,
        u"7. Выгрузка сумм по работам и материалам в CSV файл"_s,
        u"8. Ведомость заказов на изготовление (только для квитанций)"_s,
        u"9. Чек ФР"_s,
        u"10. Квитанция - Наряд-заказ"_s,
        u"11. УПД"_s,
        u"12. Список квитанций за период"_s,
    };
    return captions;
}

TRptCnd TRptCnd::ForItem(int item)
{
    TRptCnd cnd;
    cnd.Item = item;
    // An index outside the list gives an empty title.
    cnd.Title = RptCaptions().value(item);
    cnd.LDt = QDate::currentDate();
    // The default period runs from one month before today to today; addMonths clamps a 31st to a
    // shorter month's last day.
    cnd.FDt = cnd.LDt.addMonths(-1);
    const TLiveCfg &cfg = LiveCfg();
    cnd.NotShowZeroWrk = cfg.NotShowZeroWrk;
    cnd.TaxSysDflt = cfg.TaxSysDflt;
    cnd.TaxTpDflt = cfg.TaxTpDflt;
    return cnd;
}
