/*
 * Fills a freshly created database with a demo workshop inside one transaction that is committed
 * only after the last insert. The local Writer runs each INSERT from column names and ready-made
 * Jet literals, which the helpers text, date and num produce. It then reads back the new
 * auto-number so that later rows can refer to earlier ones. Reference books come first, then the
 * materials and works trees with their price tables, clients and users. Forty item records follow,
 * each with a material document, material lines, a work line and sometimes cash lines, and last
 * come the receipt counter and one group document.
 */
#include "core/demodata.h"

#include "core/rectypes.h"
#include "core/transaction.h"
#include "platform/ado/ado.h"
#include "platform/base/oledate.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Runs INSERT statements with values written as Jet literals; returns the new auto-number.
class Writer final
{
public:
    // Holds only a reference, so the connection must outlive the Writer.
    explicit Writer(ado::Connection &conn) : m_conn(conn) {}

    // Every entry of values is spliced in as it stands, so each must already be a Jet literal (a
    // quoted text, a number, Null or True); columns and values must have the same length and
    // order.
    int insert(const QString &table, const QStringList &columns, const QStringList &values)
    {
        m_conn.execute(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), values.join(u", "_s)));
        // @@IDENTITY gives the key of the last insert on this connection, so it must run straight
        // after that insert with nothing else inserting in between.
        const auto rs = m_conn.execute(u"SELECT @@IDENTITY"_s);
        // The 64-bit auto-number is narrowed to int, and callers keep the result as an int key.
        return int(rs->fields().item(0).value().toInt64());
    }

private:
    ado::Connection &m_conn;
};

// Quotes a text as a Jet literal by doubling each single quote, so it's becomes 'it''s'.
QString text(const QString &s)
{
    QString quoted = s;
    quoted.replace(u'\'', u"''"_s);
    return u'\'' + quoted + u'\'';
}

QString date(QDate d)
{
    // Gives a Jet date literal in ISO order between # marks; an invalid QDate becomes the literal
    // Null, so the column is left empty.
    return d.isValid() ? d.toString(u"#yyyy-MM-dd#"_s) : u"Null"_s;
}

QString num(double v)
{
    // Gives fixed two decimals with a '.' point whatever the locale, e.g. 4200 becomes 4200.00 and
    // -9450 becomes -9450.00.
    return QString::number(v, 'f', 2);
}

// Raw UTF-8 literals, decoded with QString::fromUtf8 at each insert.
struct Client
{
    const char *nm;
    const char *tel;
    const char *adr;
};

// Thirty clients: the item loop cycles through them with i % 30, and each client's AddDate lies i
// * 3 days after the base date.
constexpr std::array kClients = {
    Client{"Иванов Сергей Петрович", "+7 912 345-67-01", "ул. Ленина, 12, кв. 5"},
    Client{"Петрова Анна Викторовна", "+7 912 345-67-02", "ул. Мира, 3, кв. 41"},
    Client{"Сидоров Алексей Игоревич", "+7 912 345-67-03", "пр. Победы, 88, кв. 17"},
    Client{"Кузнецова Мария Олеговна", "+7 912 345-67-04", "ул. Садовая, 5"},
    Client{"Смирнов Дмитрий Андреевич", "+7 912 345-67-05", "ул. Гагарина, 21, кв. 9"},
    Client{"Попова Елена Сергеевна", "+7 912 345-67-06", "ул. Чехова, 7, кв. 2"},
    Client{"Васильев Николай Юрьевич", "+7 912 345-67-07", "ул. Пушкина, 14, кв. 33"},
    Client{"Соколова Ольга Ивановна", "+7 912 345-67-08", "ул. Лесная, 9"},
    Client{"Михайлов Павел Евгеньевич", "+7 912 345-67-09", "пер. Школьный, 2, кв. 11"},
    Client{"Новикова Татьяна Алексеевна", "+7 912 345-67-10", "ул. Заречная, 30, кв. 6"},
    Client{"Фёдоров Артём Владимирович", "+7 912 345-67-11", "ул. Советская, 45, кв. 70"},
    Client{"Морозова Ирина Николаевна", "+7 912 345-67-12", "ул. Кирова, 16, кв. 8"},
    Client{"Волков Андрей Михайлович", "+7 912 345-67-13", "ул. Строителей, 4, кв. 52"},
    Client{"Алексеева Наталья Павловна", "+7 912 345-67-14", "ул. Молодёжная, 11, кв. 3"},
    Client{"Лебедев Максим Олегович", "+7 912 345-67-15", "ул. Набережная, 1, кв. 19"},
    Client{"Семёнова Светлана Юрьевна", "+7 912 345-67-16", "ул. Полевая, 23"},
    Client{"Егоров Виктор Степанович", "+7 912 345-67-17", "ул. Луговая, 8, кв. 14"},
    Client{"Павлова Юлия Андреевна", "+7 912 345-67-18", "ул. Северная, 60, кв. 27"},
    Client{"Козлов Игорь Васильевич", "+7 912 345-67-19", "ул. Южная, 2, кв. 90"},
    Client{"Степанова Дарья Игоревна", "+7 912 345-67-20", "ул. Восточная, 13, кв. 4"},
    Client{"Николаев Роман Сергеевич", "+7 912 345-67-21", "ул. Западная, 37, кв. 12"},
    Client{"Орлова Екатерина Дмитриевна", "+7 912 345-67-22", "ул. Цветочная, 6"},
    Client{"Андреев Константин Петрович", "+7 912 345-67-23", "ул. Речная, 18, кв. 21"},
    Client{"Макарова Людмила Геннадьевна", "+7 912 345-67-24", "ул. Парковая, 10, кв. 7"},
    Client{"Захаров Евгений Александрович", "+7 912 345-67-25", "ул. Школьная, 27, кв. 45"},
    Client{"Зайцева Вера Михайловна", "+7 912 345-67-26", "ул. Вокзальная, 3, кв. 15"},
    Client{"Соловьёв Григорий Ильич", "+7 912 345-67-27", "ул. Лермонтова, 19, кв. 8"},
    Client{"Борисова Алина Руслановна", "+7 912 345-67-28", "ул. Толстого, 40, кв. 61"},
    Client{"Яковлев Олег Борисович", "+7 912 345-67-29", "ул. Горького, 52, кв. 30"},
    Client{"Григорьева Полина Артёмовна", "+7 912 345-67-30", "ул. Островского, 5, кв. 2"},
};

} // namespace

void fillDemoData(ado::Connection &conn)
{
    Writer w(conn);
    // Every insert below runs inside this transaction; commit comes only at the end of the
    // function.
    Transaction trans(conn);
    // Updates the existing row with slf = 1 rather than inserting one; if no such row exists the
    // statement changes nothing.
    conn.execute(u"UPDATE Clnt SET Nm = 'ООО «Золотая мастерская»', INN = '7701234567', OGRN = '1027700123456', "
                 "Adr = 'г. Москва, ул. Ювелирная, 1', Tel = '+7 495 123-45-67', Eml = 'info@example.ru' "
                 "WHERE slf = 1"_s);

    // Item type keys in insert order; the loops below index them with i % 6.
    QList<int> types;
    for (const char *nm : {"Кольцо", "Серьги", "Цепь", "Браслет", "Подвеска", "Брошь"})
        types.append(w.insert(u"DvcTp"_s, {u"DvcTpNm"_s}, {text(QString::fromUtf8(nm))}));
    // Brand keys are not kept: items store Brnd as the literal 1 + i % 3.
    for (const char *nm : {"Собственное производство", "Ювелирный завод «Аурум»", "Мастерская «Грань»"})
        w.insert(u"Brnd"_s, {u"BrndNm"_s}, {text(QString::fromUtf8(nm))});
    // Unit keys are kept for the materials below.
    const int gram = w.insert(u"Unt"_s, {u"UntNm"_s}, {text(u"г"_s)});
    const int piece = w.insert(u"Unt"_s, {u"UntNm"_s}, {text(u"шт"_s)});
    const int carat = w.insert(u"Unt"_s, {u"UntNm"_s}, {text(u"кар"_s)});
    // Service type keys, picked for receipts as services[i % 3]; TaxSys and TaxTp 0 match the
    // first rows of the in-memory tax books in dm.cpp.
    QList<int> services;
    services.append(w.insert(u"ServTp"_s, {u"Nm"_s, u"Code"_s, u"Loss"_s, u"TaxSys"_s, u"TaxTp"_s},
                             {text(u"Ремонт"_s), text(u"01"_s), u"7"_s, u"0"_s, u"0"_s}));
    services.append(w.insert(u"ServTp"_s, {u"Nm"_s, u"Code"_s, u"Loss"_s, u"TaxSys"_s, u"TaxTp"_s},
                             {text(u"Изготовление"_s), text(u"02"_s), u"5"_s, u"0"_s, u"0"_s}));
    services.append(w.insert(u"ServTp"_s, {u"Nm"_s, u"Code"_s, u"Loss"_s, u"TaxSys"_s, u"TaxTp"_s},
                             {text(u"Чистка и полировка"_s), text(u"03"_s), u"0"_s, u"0"_s, u"0"_s}));
    // Extra detail names; their keys are not used later.
    for (const char *nm : {"Проба", "Размер", "Вес изделия"})
        w.insert(u"ADt"_s, {u"ADtNm"_s}, {text(QString::fromUtf8(nm))});

    // Materials under the class folders 1 "ДМ" (metals), 2 "ДК" (stones), 3 "Изделия".
    const QStringList tmcCols = {u"TMCNm"_s, u"TMCArt"_s, u"UpID"_s,  u"IsFld"_s,
                                 u"Unt"_s,   u"Ratio"_s,  u"PrcIn"_s, u"PrcOut"_s};
    // A subfolder keeps its class as the tree reference book stores it (positive, inherited).
    auto folder = [&](const QString &nm, int up, int cls) {
        // A folder row has IsFld 1 and no unit or prices; up is the parent key.
        return w.insert(u"TMC"_s, {u"TMCNm"_s, u"UpID"_s, u"IsFld"_s, u"ClsID"_s},
                        {text(nm), QString::number(up), u"1"_s, QString::number(cls)});
    };
    // A leaf row has IsFld 0; ratio goes through QString::number, so 0.585 is written as 0.585 and
    // not rounded to two places as the prices are.
    auto material = [&](const QString &nm, const QString &art, int up, int unt, double ratio, double in, double out) {
        return w.insert(u"TMC"_s, tmcCols,
                        {text(nm), text(art), QString::number(up), u"0"_s, QString::number(unt), QString::number(ratio),
                         num(in), num(out)});
    };
    const int gold = folder(u"Золото"_s, 1, 3);
    const int silver = folder(u"Серебро"_s, 1, 3);
    const int au585 = material(u"Золото 585"_s, u"AU585"_s, gold, gram, 0.585, 4200, 5600);
    const int au750 = material(u"Золото 750"_s, u"AU750"_s, gold, gram, 0.75, 5400, 7100);
    const int ag925 = material(u"Серебро 925"_s, u"AG925"_s, silver, gram, 0.925, 65, 95);
    // Stones hang directly under the class folder with key 2 and the chain under key 3, keys given
    // as literals, while the metals hang under the subfolders created above.
    const int diamond = material(u"Бриллиант Кр57"_s, u"BR57"_s, 2, carat, 1, 45000, 62000);
    const int topaz = material(u"Топаз голубой"_s, u"TOP"_s, 2, piece, 1, 800, 1500);
    const int cubic = material(u"Фианит"_s, u"FIAN"_s, 2, piece, 1, 30, 90);
    material(u"Цепь якорная 50 см"_s, u"CH50"_s, 3, piece, 1, 9000, 14500);
    // The item loop rotates through these with i % 3.
    const std::array metals = {au585, au750, ag925};
    const std::array stones = {diamond, topaz, cubic};
    // Prices of gold 585 for each item type rise with the type's index: the third type (i = 2)
    // gets 4300.00 in and 5960.00 out.
    for (int i = 0; i < types.size(); ++i)
        w.insert(u"PrcTMC"_s, {u"TMC"_s, u"DvcTp"_s, u"PrcIn"_s, u"PrcOut"_s},
                 {QString::number(au585), QString::number(types[i]), num(4200 + 50 * i), num(5800 + 80 * i)});

    // Works: two folders of the works tree with their leaves.
    auto wrkFolder = [&](const QString &nm) {
        // Work folders sit at the top of the tree (UpID 0).
        return w.insert(u"Wrk"_s, {u"WrkNm"_s, u"UpID"_s, u"IsFld"_s}, {text(nm), u"0"_s, u"1"_s});
    };
    auto work = [&](const QString &nm, const QString &art, int up, double prc) {
        return w.insert(u"Wrk"_s, {u"WrkNm"_s, u"WrkArt"_s, u"WrkPrc"_s, u"UpID"_s, u"IsFld"_s},
                        {text(nm), text(art), num(prc), QString::number(up), u"0"_s});
    };
    const int repair = wrkFolder(u"Ремонт"_s);
    const int making = wrkFolder(u"Изготовление"_s);
    // Seven work keys; the item loop picks works[i % 7].
    const std::array works = {
        work(u"Пайка цепи"_s, u"Р-01"_s, repair, 500),
        work(u"Замена замка"_s, u"Р-02"_s, repair, 700),
        work(u"Изменение размера кольца"_s, u"Р-03"_s, repair, 900),
        work(u"Закрепка камня"_s, u"Р-04"_s, repair, 1200),
        work(u"Чистка и полировка"_s, u"Р-05"_s, repair, 400),
        work(u"Изготовление по эскизу"_s, u"И-01"_s, making, 8000),
        work(u"Гравировка"_s, u"И-02"_s, making, 1500),
    };
    // Work price per item type is 600 + 100 * i, e.g. 1100.00 for the sixth type.
    for (int i = 0; i < types.size(); ++i)
        w.insert(u"PrcWrk"_s, {u"DvcTp"_s, u"Prc"_s}, {QString::number(types[i]), num(600 + 100 * i)});

    const QDate addDate(2025, 1, 10);
    for (int i = 0; i < int(kClients.size()); ++i)
        w.insert(u"Clnt"_s, {u"Nm"_s, u"Tel"_s, u"Adr"_s, u"slf"_s, u"AddDate"_s},
                 {text(QString::fromUtf8(kClients[i].nm)), text(QString::fromUtf8(kClients[i].tel)),
                  text(QString::fromUtf8(kClients[i].adr)), u"0"_s, date(addDate.addDays(i * 3))});
    // Both users start enabled with a Null password.
    w.insert(u"Usr"_s, {u"UsrNm"_s, u"UsrPwd"_s, u"UsrPrm"_s, u"Enabled"_s},
             {text(u"Мастер"_s), u"Null"_s, text(u"00"_s), u"True"_s});
    w.insert(u"Usr"_s, {u"UsrNm"_s, u"UsrPwd"_s, u"UsrPrm"_s, u"Enabled"_s},
             {text(u"Кассир"_s), u"Null"_s, text(u"00"_s), u"True"_s});

    // Items: receipts in every status, item cards, a batch receipt and a write-off from it.
    const QStringList dvcCols = {u"RecTp"_s,   u"LSts"_s,  u"Dt"_s,     u"N"_s,     u"ClntNm"_s, u"ClntTel"_s,
                                 u"ClntAdr"_s, u"DvcNm"_s, u"DmgNm"_s,  u"DvcTp"_s, u"Brnd"_s,   u"ServTp"_s,
                                 u"ODt"_s,     u"UIN"_s,   u"PrtQnt"_s, u"PrtIn"_s};
    const QDate start(2025, 2, 3);
    const char *const repairs[] = {"Порвана цепь",
                                   "Сломан замок",
                                   "Уменьшить размер",
                                   "Выпал камень",
                                   "Потускнело, нужна чистка",
                                   "Изготовить по эскизу клиента"};
    // number makes the receipt numbers and ends as the count of items; batch keeps the key of the
    // last batch receipt.
    int number = 0;
    int batch = 0;
    for (int i = 0; i < 40; ++i) {
        // i % 10 == 9 (i = 9, 19, 29, 39) gives item cards, i = 20 the batch receipt and i = 21
        // the write-off; all the rest are receipts.
        const int recTp = i % 10 == 9 ? rtCard : (i == 20 ? rtPrtIn : (i == 21 ? rtPrtOut : rtRcpt));
        const QDate dt = start.addDays(i * 2);
        const Client &c = kClients[i % kClients.size()];
        // Receipts cycle through statuses 1 to 4 (i = 6 gives 3); cards and the write-off get 5 or
        // 6 by parity, and since all of them have odd i, each gets 6.
        int sts = 1 + i % 4;
        if (recTp == rtCard || recTp == rtPrtOut)
            sts = 5 + i % 2;
        if (recTp == rtPrtIn)
            sts = 1;
        const int dvcTp = types[i % types.size()];
        // Numbers are 25- plus the counter padded to four digits: the first item is 25-0001.
        const QString n = u"25-%1"_s.arg(++number, 4, 10, QChar(u'0'));
        // Only receipts carry the client, damage text and service type; other record types store
        // Null there.
        const bool withClient = recTp == rtRcpt;
        // i % 3 == 2 makes it silver, otherwise gold, and i % 6 == 0 makes it a ring; the first
        // letter is then raised, so i = 0 gives Золотое кольцо.
        QString dvcNm = u"%1 %2"_s.arg(QString::fromUtf8(i % 3 == 2 ? "серебряное" : "золотое"))
                            .arg(i % types.size() == 0 ? u"кольцо"_s : u"изделие"_s);
        dvcNm[0] = dvcNm[0].toUpper();
        // ODt is set five days after Dt for statuses 4 and above; non-receipts get a UIN made from
        // 10000 + i (i = 9 gives 6430000000010009); PrtQnt is 10 for the batch receipt and 2 for
        // the write-off.
        const int id = w.insert(u"Dvc"_s, dvcCols,
                                {QString::number(recTp), QString::number(sts), date(dt), text(n),
                                 withClient ? text(QString::fromUtf8(c.nm)) : u"Null"_s,
                                 withClient ? text(QString::fromUtf8(c.tel)) : u"Null"_s,
                                 withClient ? text(QString::fromUtf8(c.adr)) : u"Null"_s, text(dvcNm),
                                 withClient ? text(QString::fromUtf8(repairs[i % 6])) : u"Null"_s,
                                 QString::number(dvcTp), QString::number(1 + i % 3),
                                 withClient ? QString::number(services[i % services.size()]) : u"Null"_s,
                                 sts == 4 || sts >= 5 ? date(dt.addDays(5)) : u"Null"_s,
                                 recTp == rtRcpt ? u"Null"_s : text(u"64300000000%1"_s.arg(10000 + i)),
                                 recTp == rtPrtIn ? u"10"_s : (recTp == rtPrtOut ? u"2"_s : u"Null"_s),
                                 recTp == rtPrtOut ? QString::number(batch) : u"Null"_s});
        // The batch receipt (i = 20) runs before the write-off (i = 21), so batch already holds
        // its key when the write-off stores it in PrtIn.
        if (recTp == rtPrtIn)
            batch = id;

        // Incoming metal is 0 for batch receipts and cards, otherwise 1.5 + (i % 5) * 0.75, e.g. i
        // = 3 gives 3.75.
        const double in = (recTp == rtPrtIn || recTp == rtCard) ? 0 : 1.5 + (i % 5) * 0.75;
        const int metal = metals[i % metals.size()];
        const int doc = w.insert(u"TMCDoc"_s, {u"Dvc"_s, u"Dt"_s, u"N"_s},
                                 {QString::number(id), date(dt), text(u"R-"_s + n)});
        // Quantity and base quantity get the same value, 2.5 + i % 4; only receipts carry a 7
        // percent loss.
        const int line = w.insert(
            u"TMCMv"_s,
            {u"TMCDoc"_s, u"TMC"_s, u"IQnt"_s, u"IBQnt"_s, u"Qnt"_s, u"BQnt"_s, u"Loss"_s, u"PrcIn"_s, u"PrcOut"_s},
            {QString::number(doc), QString::number(metal), num(in), num(in), num(2.5 + i % 4), num(2.5 + i % 4),
             recTp == rtRcpt ? u"7"_s : u"0"_s, u"4200"_s, u"5600"_s});
        // Every fourth item (i % 4 == 3) also gets a stone line.
        if (i % 4 == 3)
            w.insert(u"TMCMv"_s, {u"TMCDoc"_s, u"TMC"_s, u"Qnt"_s, u"BQnt"_s, u"PrcIn"_s, u"PrcOut"_s},
                     {QString::number(doc), QString::number(stones[i % stones.size()]), u"1"_s, u"1"_s, u"800"_s,
                      u"1500"_s});
        const int wrk = works[i % works.size()];
        // The line's price is 400 + (i % 7) * 150, independent of the work's own WrkPrc: i = 4
        // gives 1000.
        const double prc = 400 + (i % 7) * 150;
        const int wrkLine = w.insert(
            u"DvcWrk"_s, {u"Dvc"_s, u"Wrk"_s, u"Prc"_s, u"Qnt"_s, u"Foto"_s},
            {QString::number(id), QString::number(wrk), num(prc), u"1"_s, i % 6 == 5 ? u"True"_s : u"False"_s});
        // Only receipts at status 3 or above are paid; for i = 6 (status 3) the work payment is
        // 1000 less nothing, i.e. 400 + 6 * 150 = 1300.00.
        if (recTp == rtRcpt && sts >= 3) {
            // A money line is linked to one thing: here the work line (which knows its item).
            w.insert(u"Csh"_s, {u"Dt"_s, u"Amt"_s, u"Nts"_s, u"DvcWrk"_s},
                     {date(dt.addDays(5)), num(prc), text(u"Оплата работ"_s), QString::number(wrkLine)});
            // Every third such receipt also offsets its metal at 4200 a unit: i = 6 has 2.25
            // incoming, giving -9450.00.
            if (i % 3 == 0)
                w.insert(u"Csh"_s, {u"Dt"_s, u"Amt"_s, u"Nts"_s, u"TMCMv"_s},
                         {date(dt.addDays(5)), num(-in * 4200), text(u"Зачёт металла"_s), QString::number(line)});
        }
        // All four cards end at status 6, so each gets a sale linked straight to the item; i = 9
        // gives 19400.00.
        if (recTp == rtCard && sts == 6)
            w.insert(u"Csh"_s, {u"Dvc"_s, u"Dt"_s, u"Amt"_s, u"Nts"_s},
                     {QString::number(id), date(dt.addDays(3)), num(18500 + i * 100), text(u"Продажа"_s)});
    }
    // The counter holds the number the next receipt takes.
    conn.execute(u"UPDATE Cfg SET DocCntr = %1"_s.arg(number + 1));

    // One group document with no client; its two lines refer to item keys 1 and 2 as literals, not
    // to keys returned above.
    const int grp = w.insert(u"GrpDoc"_s, {u"Dt"_s, u"N"_s, u"ClntID"_s},
                             {date(QDate(2025, 4, 1)), text(u"1"_s), u"Null"_s});
    w.insert(u"GrpDocRec"_s, {u"GrpDocID"_s, u"DocID"_s}, {QString::number(grp), u"1"_s});
    w.insert(u"GrpDocRec"_s, {u"GrpDocID"_s, u"DocID"_s}, {QString::number(grp), u"2"_s});
    // Nothing above is committed until this call.
    trans.commit();
}
