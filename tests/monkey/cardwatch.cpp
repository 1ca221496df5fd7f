#include "monkey/cardwatch.h"

#include "core/dm.h"
#include "core/formats.h"
#include "monkey/statement.h"
#include "platform/base/moneyproduct.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

/// One stored material line, its Nulls read as 0.
struct Line
{
    qint64 tmc = 0;
    Money handedIn, issued, inArt, rmd, priceIn, priceOut;
};

/// What the totals panel shows: the two memos as lines (the listing's order left out: the heading, then the
/// lines sorted, each without the material's name) and the label.
struct Shown
{
    QStringList in, out;
    QString issued;
    bool operator==(const Shown &) const = default;
};

QString grams(Money m)
{
    return FmtQnt(m.toDouble()) + u"гр."_s;
}

/// A memo's lines: the heading first, then the listed lines from the name's end on, sorted.
QStringList memoLines(const QString &text)
{
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        line.remove(u'\r');
        if (!line.isEmpty())
            lines << line;
    }
    if (lines.size() > 1) {
        for (qsizetype i = 1; i < lines.size(); ++i)
            lines[i] = lines[i].mid(lines[i].lastIndexOf(u"; "_s) + 2);
        std::sort(lines.begin() + 1, lines.end());
    }
    return lines;
}

/// The material's class: the first non-empty class up its folders (the material's own is not read), as a
/// positive number; 0 for a class above 3 and for a material not found.
int materialClass(const std::map<qint64, std::pair<qint64, double>> &tree, qint64 tmc)
{
    const auto self = tree.find(tmc);
    if (self == tree.end())
        return 0;
    qint64 next = self->second.first;
    for (int depth = 0; next != 0 && depth < 64; ++depth) {
        const auto folder = tree.find(next);
        if (folder == tree.end())
            break;
        if (const int c = std::abs(int(folder->second.second)); c != 0)
            return c > 3 ? 0 : c;
        next = folder->second.first;
    }
    return 0;
}

/// "<caption> N гр., в том числе: ДМ-…, ДК-…, Изделия-…, Прочее-…", or nothing when no gram was issued.
QString issuedLine(const QString &caption, const std::array<Money, 4> &byClass)
{
    Money total;
    for (Money m : byClass)
        total += m;
    if (total == Money())
        return {};
    QStringList parts;
    const std::pair<int, QString> names[] = {{3, u"ДМ"_s}, {2, u"ДК"_s}, {1, u"Изделия"_s}, {0, u"Прочее"_s}};
    for (const auto &[c, name] : names) {
        if (byClass[size_t(c)] != Money())
            parts << name + u"-"_s + grams(byClass[size_t(c)]);
    }
    return caption + u" "_s + grams(total) + u", в том числе: "_s + parts.join(u", "_s);
}

/// The totals of `lines` for `pieces` pieces, worked out as the card describes them. Throws on a sum money
/// cannot hold.
Shown expected(const std::vector<Line> &lines, const std::map<qint64, std::pair<qint64, double>> &tree, int pieces)
{
    // A material whose lines' rests cancel out is left out of the listing.
    std::map<qint64, Money> restByMaterial;
    for (const Line &l : lines)
        restByMaterial[l.tmc] += l.handedIn - l.issued;
    std::array<Money, 4> inArt{}, rmd{};
    // By material and prices: the grams left (positive) or added (negative), in the order first met.
    std::vector<std::pair<std::tuple<qint64, Money, Money>, Money>> groups;
    for (const Line &l : lines) {
        const size_t c = size_t(materialClass(tree, l.tmc));
        inArt[c] += l.inArt * double(pieces);
        rmd[c] += l.rmd * double(pieces);
        const Money q = (l.handedIn - l.issued) * double(pieces);
        if (q == Money() || restByMaterial[l.tmc] == Money())
            continue;
        const auto key = std::make_tuple(l.tmc, l.priceIn, l.priceOut);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto &e) { return e.first == key; });
        if (g == groups.end())
            g = groups.insert(groups.end(), {key, Money()});
        g->second += q;
    }
    Shown s;
    Money leftGrams, leftSum, addedGrams, addedSum;
    for (const auto &[key, q] : groups) {
        const bool left = q > Money();
        const Money g = left ? q : -q;
        const Money price = left ? std::get<1>(key) : std::get<2>(key);
        const Money amount = g * price;
        if (q == Money())
            continue;
        (left ? leftGrams : addedGrams) += g;
        (left ? leftSum : addedSum) += amount;
        (left ? s.in : s.out) << grams(g) + u" x "_s + FmtCurr(price) + u" = "_s + FmtCurr(amount);
    }
    std::sort(s.in.begin(), s.in.end());
    std::sort(s.out.begin(), s.out.end());
    if (s.in.isEmpty())
        s.in << u"Нет полученных от клиента остатков"_s;
    else
        s.in.prepend(u"Осталось в мастерской "_s + grams(leftGrams) + u" на сумму "_s + FmtCurr(leftSum)
                     + u", в том числе:"_s);
    if (s.out.isEmpty())
        s.out << u"Нет добавленных клиенту материалов"_s;
    else
        s.out.prepend(u"Добавлено клиенту материалов "_s + grams(addedGrams) + u" на сумму "_s + FmtCurr(addedSum)
                      + u", в том числе:"_s);
    QStringList issued;
    for (const QString &part : {issuedLine(u"Выдано в изделии"_s, inArt), issuedLine(u"Выдано остатками"_s, rmd)}) {
        if (!part.isEmpty())
            issued << part;
    }
    s.issued = issued.isEmpty() ? u"Ничего не выдано"_s : issued.join(u'\n');
    return s;
}

Money stored(const Statement &q, int i)
{
    return q.null(i) ? Money() : Money::fromDouble(q.number(i));
}

} // namespace

std::optional<Failure> CardWatch::checkClient(sqlite3 *db, QWidget *card, qint64 item) const
{
    const std::pair<const char16_t *, const char16_t *> edits[] = {
        {u"dbleClntNm", u"ClntNm"}, {u"dbleClntAdr", u"ClntAdr"}, {u"dbleClntTel", u"ClntTel"}};
    Statement q(db, u"SELECT ClntNm, ClntAdr, ClntTel FROM Dvc WHERE DvcID = ?"_s);
    q.bind(1, item);
    if (!q.step())
        return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        const QWidget *box = card->findChild<QWidget *>(QString::fromUtf16(edits[i].first));
        const auto *edit = box ? box->findChild<QLineEdit *>() : nullptr;
        const QString stored = q.null(i) ? QString() : q.text(i);
        if (edit && edit->text() != stored)
            return Failure{u"card-client"_s, u"the card opened on item %1 shows %2 «%3», stored «%4»"_s.arg(item).arg(
                                                 QString::fromUtf16(edits[i].second), edit->text(), stored)};
    }
    return std::nullopt;
}

std::optional<Failure> CardWatch::check(sqlite3 *db, QWidget *mainWindow)
{
    auto *memoIn = mainWindow ? mainWindow->findChild<QPlainTextEdit *>(u"mTtlIn"_s) : nullptr;
    auto *memoOut = mainWindow ? mainWindow->findChild<QPlainTextEdit *>(u"mTtlOut"_s) : nullptr;
    auto *label = mainWindow ? mainWindow->findChild<QLabel *>(u"lbTtl"_s) : nullptr;
    if (!memoIn || !memoOut || !label || !memoIn->isVisible()) {
        m_item = -1;
        return std::nullopt;
    }
    TDM &dm = DM();
    const QVariant key = dm.qrLst.FieldByName(u"DvcID"_s).Value();
    const qint64 item = key.isValid() ? key.toLongLong() : 0;
    // Opened on a stored item (a new item just stored keeps what was typed into the card).
    const bool opened = item != m_item && item != 0 && m_item != 0;
    m_item = item;
    if (opened && dm.qrLst.State() == dataset::TDataSetState::dsBrowse) {
        if (auto other = checkClient(db, mainWindow, item))
            return other;
    }
    dataset::TDataSet &lines = dm.qrDvc_TMCMv;
    // A line being edited is not yet among the totals.
    if (!lines.Active() || lines.State() != dataset::TDataSetState::dsBrowse)
        return std::nullopt;
    const QString shownText = memoIn->toPlainText() + u'\x01' + memoOut->toPlainText() + u'\x01' + label->text();
    if (shownText == m_shown && item == m_totalsItem)
        return std::nullopt;
    m_shown = shownText;
    m_totalsItem = item;
    const QVariant count = dm.qrLst.FieldByName(u"PrtQnt"_s).Value();
    const int pieces = count.isValid() ? count.toInt() : 1;

    std::map<qint64, std::pair<qint64, double>> tree;
    for (Statement q(db, u"SELECT TMCID, coalesce(UpID, 0), coalesce(ClsID, 0) FROM TMC"_s); q.step();)
        tree[q.integer(0)] = {q.integer(1), q.number(2)};
    std::vector<Line> rows;
    Statement q(db, u"SELECT TMCMv.TMC, IBQnt, BQnt, InArt, Rmd, PrcIn, PrcOut FROM TMCDoc INNER JOIN TMCMv ON "
                    "TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE TMCDoc.Dvc = ?"_s);
    q.bind(1, item);
    while (q.step())
        rows.push_back({q.null(0) ? 0 : q.integer(0), stored(q, 1), stored(q, 2), stored(q, 3), stored(q, 4),
                        stored(q, 5), stored(q, 6)});
    const Shown shown{memoLines(memoIn->toPlainText()), memoLines(memoOut->toPlainText()),
                      QString(label->text()).remove(u'\r')};
    Shown wanted;
    try {
        wanted = expected(rows, tree, pieces);
    } catch (const std::runtime_error &) {
        // Sums money cannot hold: the card says so in place of the totals.
        wanted = Shown{{}, {}, u"Итоги не подсчитаны: суммы строк слишком велики."_s};
    }
    if (shown == wanted)
        return std::nullopt;
    const auto said = [](const Shown &s) { return (s.in + s.out + QStringList{s.issued}).join(u" | "_s); };
    return Failure{u"totals"_s,
                   u"item %1 of %2 pieces with %3 material lines shows «%4», its lines give «%5»"_s.arg(item)
                       .arg(pieces)
                       .arg(rows.size())
                       .arg(said(shown), said(wanted))};
}

} // namespace monkey
