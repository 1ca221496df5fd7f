/*
 * Turns a template and its data into prepared pages. PrepareReport runs a Preparer, which first
 * checks every dataset and field named by the memos, then walks each template page's bands in
 * order: a data band prints once per record of its dataset, a memo's text is split into literal
 * runs and [expressions] evaluated with the Preparer as their context, stretching and shrinking
 * memos are fitted, and bands are placed top down with a page break when the body area is full.
 * Page headers print on every new page and footers when a page is finished. The page count is
 * filled in only after the last page exists. ShowPreparedReport hands the report to a replaceable
 * preview handler and ExportPdf writes the prepared pages.
 */
#include "platform/report/report.h"

#include "platform/base/dberror.h"
#include "platform/report/expr.h"
#include "platform/report/painter.h"
#include "platform/report/preview.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// Stands for the page count until the last page is known.
const QString kTotalPagesMark = u"\uE000TOTALPAGES\uE001"_s;
constexpr double kFitSlack = 0.001; // mm: a band exactly filling the page still fits
constexpr double kShrinkStep = 0.5; // points a shrinking memo's font gives up per try

// Defaults to the modal preview; `setPreviewHandler` swaps it and returns the old handler so a
// caller can put it back.
TfrPreviewFn &previewHandler()
{
    static TfrPreviewFn fn = [](TfrReport &r) { showPreview(r); };
    return fn;
}

/// A memo's text split into literal runs and [expressions]; brackets nest, quotes hide brackets.
struct Segment
{
    QString Literal;
    std::unique_ptr<TfrExpr> Expr;
};

// "Total: [Sum([x])] pcs" gives the literal "Total: ", the expression "Sum([x])" and the literal "
// pcs". A ] outside brackets stays literal text.
std::vector<Segment> splitMemo(const QString &text)
{
    std::vector<Segment> out;
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'[') {
            literal += text[i];
            continue;
        }
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        // Depth counts nested brackets; a quote stops bracket counting until the same quote
        // character closes it.
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        if (j >= text.size())
            throw dbc::DbError(u"не закрыта скобка «[» в тексте «%1»"_s.arg(excerpt(text, i)));
        if (!literal.isEmpty())
            out.push_back(Segment{std::exchange(literal, {}), nullptr});
        out.push_back(Segment{{}, std::make_unique<TfrExpr>(text.mid(i + 1, j - i - 1))});
        // Jumping to the closing bracket lets the loop's increment step past it.
        i = j;
    }
    if (!literal.isEmpty())
        out.push_back(Segment{literal, nullptr});
    return out;
}

} // namespace

// The name is lowercased before lookup. Bridges are searched first, and a bridge with no dataset
// assigned is an error rather than a fall through to the datasets; a null dataset entry counts as
// unknown.
TfrDataSource &TfrDataRegistry::Resolve(const QString &name) const
{
    const QString key = name.toLower();
    if (const auto b = m_bridges.constFind(key); b != m_bridges.cend()) {
        if (!(*b)->DataSet)
            throw dbc::DbError(u"Набору данных «%1» не назначен источник"_s.arg(name));
        return *(*b)->DataSet;
    }
    if (const auto d = m_dataSets.constFind(key); d != m_dataSets.cend() && *d)
        return **d;
    throw dbc::DbError(u"Неизвестный набор данных «%1»"_s.arg(name));
}

TfrPreviewFn setPreviewHandler(TfrPreviewFn fn)
{
    return std::exchange(previewHandler(), std::move(fn));
}

// One Preparer serves one preparation: it holds the running page, position and row, and caches
// keyed by the addresses of template objects, so the template must not change during `run`.
class TfrReport::Preparer final : public TfrExprContext
{
public:
    // The time is taken once, so DATE and TIME read the same on every page; `Now`, when set,
    // supplies it.
    explicit Preparer(TfrReport &report) : m_r(report), m_now(report.Now ? report.Now() : QDateTime::currentDateTime())
    {}

    std::vector<TfrPreparedPage> run()
    {
        // Fields are checked before anything prints, so a misnamed field fails before any page is
        // made.
        checkFields();
        for (const auto &page : m_r.m_template.Pages) {
            m_page = page.get();
            m_headerToReprint = nullptr;
            newPage();
            for (const auto &band : page->Bands)
                processBand(*band);
            finishPage();
        }
        // TOTALPAGES expands to a marker while pages are still being made; here "Page 3 of
        // <marker>" becomes "Page 3 of 5" once there are 5 pages.
        const QString total = QString::number(m_pages.size());
        for (auto &p : m_pages)
            for (auto &item : p.Items)
                if (item.Kind == TfrItemKind::Text && item.Text.contains(kTotalPagesMark))
                    item.Text.replace(kTotalPagesMark, total);
        return std::move(m_pages);
    }

    // Lookup order: OnGetValue, then Variables by exact name, then the built-in names in any case,
    // else an error. PAGE# is the count of pages so far, the current one included.
    QVariant Value(const QString &name) override
    {
        QVariant v;
        if (m_r.OnGetValue && m_r.OnGetValue(name, v))
            return v;
        if (const auto it = m_r.Variables.constFind(name); it != m_r.Variables.cend())
            return *it;
        const QString up = name.toUpper();
        if (up == u"PAGE#"_s)
            return qint64(m_pages.size());
        if (up == u"TOTALPAGES"_s)
            return kTotalPagesMark;
        if (up == u"LINE#"_s)
            return qint64(m_line);
        if (up == u"DATE"_s)
            return QDateTime(m_now.date(), QTime(0, 0));
        // TIME is a formatted text, while DATE is a date-time at midnight.
        if (up == u"TIME"_s)
            return formatDateTime(u"hh:nn:ss"_s, m_now);
        fail(u"неизвестная переменная «%1»"_s.arg(name));
    }

    QVariant Field(const QString &dataSet, const QString &field) override
    {
        TfrDataSource &ds = resolve(dataSet);
        // The band's own row is made current before the field is read.
        keepRow();
        if (!ds.HasField(field))
            fail(u"поле «%1.%2» не найдено"_s.arg(dataSet, field));
        return ds.FieldValue(field);
    }

    // Sums `arg` over every row of the current data band, or of the last finished one, or of
    // `bandName` when given; with no `arg` it counts the rows. Rows 2, invalid, 5 sum to 7. A data
    // band with no dataset counts as one row.
    QVariant Aggregate(const QString &upperName, const TfrNode *arg, const QString &bandName) override
    {
        const TfrBand *band = m_dataBand ? m_dataBand : m_lastDataBand;
        if (!bandName.isEmpty())
            band = m_r.m_template.FindBand(bandName);
        if (!band || band->Type != TfrBandType::MasterData)
            fail(u"%1: нет полосы данных «%2»"_s.arg(upperName, bandName));
        TfrDataSource *ds = band->DataSet.isEmpty() ? nullptr : &resolve(band->DataSet);
        const int rows = ds ? ds->RecordCount() : 1;
        if (!arg)
            return qint64(rows);
        const int saved = ds ? ds->RecNo() : 0;
        const int savedLine = m_line;
        QVariant sum = qint64(0);
        for (int i = 1; i <= rows; ++i) {
            if (ds)
                ds->SetRecNo(i);
            // LINE# inside the argument follows the row being summed.
            m_line = i;
            const QVariant v = evaluateNode(arg, *this);
            if (v.isValid())
                sum = addValues(sum, v);
        }
        // The record position and line are put back so the band being printed reads its own row
        // again.
        m_line = savedLine;
        if (ds && saved > 0)
            ds->SetRecNo(saved);
        return sum;
    }

    QVariant Function(const QString &upperName, const QVariantList &args) override
    {
        QVariant v;
        // A user function handler gets the first try; an unhandled name is an error.
        if (m_r.OnUserFunction && m_r.OnUserFunction(upperName, args, v))
            return v;
        fail(u"неизвестная функция «%1»"_s.arg(upperName));
    }

    // Errors from expressions get the same location prefix as the Preparer's own.
    [[noreturn]] void Fail(const QString &what) override { fail(what); }

private:
    /// Where a fault is: the report, its template file and line, the object (or band) being prepared.
    [[noreturn]] void fail(const QString &what) const
    {
        // A template of no report (checked in the designer) has no title: what is known leads.
        QString where;
        // The first part is capitalised and the others are joined with ", ": title, template file
        // name, line, then object or band.
        const auto add = [&where](const QString &part) {
            where += where.isEmpty() ? part.left(1).toUpper() + part.mid(1) : u", "_s + part;
        };
        if (!m_r.Title.isEmpty())
            add(u"отчет «%1»"_s.arg(m_r.Title));
        if (!m_r.m_fileName.isEmpty()) {
            add(u"шаблон «%1»"_s.arg(QFileInfo(m_r.m_fileName).fileName()));
            // A line number is given only when the template came from a file.
            if (m_objectLine > 0)
                add(u"строка %1"_s.arg(m_objectLine));
        }
        if (!m_object.isEmpty())
            add(u"объект «%1»"_s.arg(m_object));
        else if (!m_bandName.isEmpty())
            add(u"полоса «%1»"_s.arg(m_bandName));
        throw dbc::DbError(where + u": "_s + what);
    }

    void setObject(const TfrView *obj)
    {
        m_object = obj ? obj->Name : QString();
        m_objectLine = obj ? obj->Line : 0;
    }

    // A lookup error is rethrown with the location of the object or band being prepared.
    TfrDataSource &resolve(const QString &name) const
    {
        try {
            return m_r.Data.Resolve(name);
        } catch (const dbc::DbError &e) {
            fail(e.message());
        }
    }

    /// The literal runs and expressions of a memo, parsed once per preparation.
    const std::vector<Segment> &segments(const TfrMemoView &memo)
    {
        // Each memo is parsed once per preparation; a parse error is rethrown with its location.
        auto it = m_segments.find(&memo);
        if (it == m_segments.end()) {
            std::vector<Segment> parsed;
            try {
                parsed = splitMemo(memo.Text);
            } catch (const dbc::DbError &e) {
                fail(e.message());
            }
            it = m_segments.emplace(&memo, std::move(parsed)).first;
        }
        return it->second;
    }

    static QVariant addValues(const QVariant &a, const QVariant &b)
    {
        static const TfrExpr plus(u"a + b"_s);
        struct Pair final : TfrExprContext
        {
            QVariant A, B;
            // The name a gives the first operand, any other name the second.
            QVariant Value(const QString &n) override { return n == u"a"_s ? A : B; }
            QVariant Field(const QString &, const QString &) override { return {}; }
            QVariant Aggregate(const QString &, const TfrNode *, const QString &) override { return {}; }
            QVariant Function(const QString &, const QVariantList &) override { return {}; }
        } ctx;
        ctx.A = a;
        ctx.B = isNumber(b) ? b : QVariant(toDouble(b));
        return plus.Evaluate(ctx);
    }

    /// Every field a memo names must exist, also in a band that prints no row, so a typo fails at once.
    void checkFields()
    {
        for (const auto &page : m_r.m_template.Pages)
            for (const auto &band : page->Bands) {
                // The band's name is set so a dataset error names the band; a data band's dataset
                // is resolved even when it has no rows.
                m_bandName = band->Name;
                if (band->Type == TfrBandType::MasterData && !band->DataSet.isEmpty())
                    resolve(band->DataSet);
                for (const auto &obj : band->Objects) {
                    if (obj->Kind != TfrObjectKind::Memo)
                        continue;
                    const auto &memo = static_cast<const TfrMemoView &>(*obj);
                    setObject(&memo);
                    for (const Segment &s : segments(memo))
                        if (s.Expr)
                            for (const auto &[ds, field] : s.Expr->Fields())
                                if (!resolve(ds).HasField(field))
                                    fail(u"поле «%1.%2» не найдено"_s.arg(ds, field));
                }
                // Cleared after each band so later errors do not name the last memo checked.
                setObject(nullptr);
            }
        m_bandName.clear();
    }

    /// A data band reads its own row, whatever a function did to the dataset meanwhile.
    void keepRow()
    {
        // Only while a data band prints a row (`m_line` above 0 with a dataset): an aggregate or
        // function may have moved the record, and this moves it back.
        if (m_dataSource && m_line > 0 && m_dataSource->RecNo() != m_line)
            m_dataSource->SetRecNo(m_line);
    }

    void processBand(TfrBand &band)
    {
        switch (band.Type) {
        case TfrBandType::PageHeader:
        // Page headers and footers are printed by `newPage` and `finishPage`, not in band order.
        case TfrBandType::PageFooter: return;
        case TfrBandType::Header:
            // A header flagged for reprint is remembered until its data band finishes.
            m_headerToReprint = band.ReprintOnNewPage ? &band : nullptr;
            printBand(band);
            return;
        case TfrBandType::MasterData: {
            // The band's name is set only while its dataset is resolved, so an error there names
            // the band.
            m_bandName = band.Name;
            TfrDataSource *ds = band.DataSet.isEmpty() ? nullptr : &resolve(band.DataSet);
            m_bandName.clear();
            const int rows = ds ? ds->RecordCount() : 1;
            m_dataBand = &band;
            m_dataSource = ds;
            for (int i = 1; i <= rows; ++i) {
                m_line = i;
                if (ds)
                    ds->SetRecNo(i);
                printBand(band);
            }
            // After the rows, the band stays known as the last data band for aggregates in later
            // bands, and the header reprint and open header end.
            m_dataBand = nullptr;
            m_dataSource = nullptr;
            m_lastDataBand = &band;
            m_headerToReprint = nullptr;
            m_openHeader = {};
            return;
        }
        default: printBand(band); return;
        }
    }

    QString expand(const TfrMemoView &memo)
    {
        QString out;
        for (const Segment &s : segments(memo)) {
            if (!s.Expr) {
                out += s.Literal;
                continue;
            }
            keepRow();
            // Each expression is evaluated with the band's row current and formatted with the
            // memo's `Format`.
            out += displayText(s.Expr->Evaluate(*this), memo.Format);
        }
        return out;
    }

    std::vector<TfrPreparedItem> evaluate(TfrBand &band, double &height)
    {
        std::vector<TfrPreparedItem> items;
        items.reserve(band.Objects.size());
        std::vector<double> growth(band.Objects.size(), 0);
        bool grew = false;
        for (size_t i = 0; i < band.Objects.size(); ++i) {
            const TfrView &obj = *band.Objects[i];
            setObject(&obj);
            TfrPreparedItem item = preparedItem(obj);
            if (obj.Kind == TfrObjectKind::Memo) {
                const auto &m = static_cast<const TfrMemoView &>(obj);
                item.Text = expand(m);
                growth[i] = fitText(m, item);
                grew = grew || growth[i] > 0;
            }
            items.push_back(std::move(item));
        }
        setObject(nullptr);
        // The band keeps its template height unless some memo grew, in which case `flow` lays it
        // out again.
        height = band.Height;
        if (grew)
            flow(band, items, growth, height);
        return items;
    }

    /// Sets a shrinking memo's font to the largest size its text fits at (its floor at least); the
    /// height a stretching memo must grow by to show all of its text.
    static double fitText(const TfrMemoView &m, TfrPreparedItem &item)
    {
        // A memo that neither stretches nor shrinks is not measured.
        if (!m.Stretch && m.MinFontSize <= 0)
            return 0;
        const int flags = m.Align | (m.WordWrap ? Qt::TextWordWrap : 0);
        const QSizeF box = m.Rect.size();
        const auto need = [&](double size) {
            return textSizeMm(itemFont(m.FontName, size, m.Bold, m.Italic), item.Text, box.width(), flags);
        };
        const auto fits = [&](const QSizeF &s) {
            return s.height() <= box.height() + kFitSlack && s.width() <= box.width() + kFitSlack;
        };
        QSizeF size = need(m.FontSize);
        // Shrinks by half a point per try: from 10 with a floor of 8 it tries 9.5, 9, 8.5 and 8,
        // stopping at the first size that fits; a floor of 7.8 ends at 8 and then 7.8.
        if (m.MinFontSize > 0 && !fits(size)) {
            double pt = m.FontSize;
            while (!fits(size) && pt > m.MinFontSize) {
                pt = std::max(m.MinFontSize, pt - kShrinkStep);
                size = need(pt);
            }
            item.FontSize = pt;
        }
        // A stretching memo grows by what its text needs beyond its box: 14.2 mm of text in a 10
        // mm box gives 4.2. A memo that only shrinks returns 0 even if its text still overflows.
        return m.Stretch ? std::max(0.0, size.height() - box.height()) : 0;
    }

    /// Lays a band out again after some of its memos grew: the stretching memos of one row (the same
    /// bottom) grow to the tallest of them, whatever stands below a row moves down by that row's growth,
    /// and the band grows as far as it must to hold it all.
    void flow(const TfrBand &band, std::vector<TfrPreparedItem> &items, const std::vector<double> &growth,
              double &height)
    {
        const BandRows &rows = bandRows(band);
        const size_t n = items.size();
        std::vector<double> shift(n, 0), bottom(n, 0);
        std::vector<double> rowBottom(rows.RowCount, 0);
        const auto finalBottom = [&](size_t i) {
            return rows.Row[i] >= 0 ? rowBottom[size_t(rows.Row[i])] : bottom[i];
        };
        // Objects are taken by top. An object moves down by the largest growth of the earlier
        // objects whose bottom is at or above its top: memo A (top 0, bottom 5) growing 3 mm moves
        // object B at top 5 by 3, while objects beside A stay.
        for (size_t k = 0; k < n; ++k) {
            const size_t j = rows.Order[k];
            double s = 0;
            for (size_t q = 0; q < k; ++q) {
                const size_t i = rows.Order[q];
                if (rows.Bottom[i] <= rows.Top[j] + kFitSlack)
                    s = std::max(s, finalBottom(i) - rows.Bottom[i]);
            }
            shift[j] = s;
            bottom[j] = rows.Bottom[j] + s + growth[j];
            if (rows.Row[j] >= 0)
                rowBottom[size_t(rows.Row[j])] = std::max(rowBottom[size_t(rows.Row[j])], bottom[j]);
        }
        double lowest = 0;
        for (size_t i = 0; i < n; ++i)
            lowest = std::max(lowest, finalBottom(i));
        // The band never gets shorter than its template height.
        height = std::max(band.Height, lowest);
        for (size_t i = 0; i < n; ++i) {
            items[i].Rect.translate(0, shift[i]);
            if (rows.Row[i] < 0)
                continue;
            // Stretching memos that reach the band's bottom grow with the band, so a table row stays even.
            const bool reachesBottom = rows.Bottom[i] >= band.Height - 0.01;
            items[i].Rect.setBottom(reachesBottom ? height : finalBottom(i));
        }
    }

    /// A band's objects in the order `flow` needs them, and its rows of stretching memos.
    struct BandRows
    {
        std::vector<size_t> Order; ///< by top, then bottom
        std::vector<double> Top, Bottom;
        std::vector<int> Row; ///< the row of a stretching memo (memos with one bottom), -1 for others
        int RowCount = 0;
    };

    // Computed once per band and cached. Rectangles are normalized so a line drawn upwards still
    // has its top above its bottom.
    const BandRows &bandRows(const TfrBand &band)
    {
        auto it = m_rows.find(&band);
        if (it != m_rows.end())
            return it->second;
        BandRows r;
        const size_t n = band.Objects.size();
        for (const auto &obj : band.Objects) {
            const QRectF rect = obj->Rect.normalized();
            r.Top.push_back(rect.top());
            r.Bottom.push_back(rect.bottom());
            int row = -1;
            if (obj->Kind == TfrObjectKind::Memo && static_cast<const TfrMemoView &>(*obj).Stretch) {
                // A stretching memo joins the row of an earlier one whose bottom lies within
                // kFitSlack of its own, else it starts a new row.
                for (size_t i = 0; i + 1 < r.Bottom.size() && row < 0; ++i)
                    if (r.Row[i] >= 0 && std::abs(r.Bottom[i] - rect.bottom()) < kFitSlack)
                        row = r.Row[i];
                if (row < 0)
                    row = r.RowCount++;
            }
            r.Row.push_back(row);
        }
        r.Order.resize(n);
        std::iota(r.Order.begin(), r.Order.end(), size_t(0));
        // A stable sort, so objects with the same top and bottom keep the template's order.
        std::stable_sort(r.Order.begin(), r.Order.end(), [&](size_t a, size_t b) {
            return r.Top[a] != r.Top[b] ? r.Top[a] < r.Top[b] : r.Bottom[a] < r.Bottom[b];
        });
        return m_rows.emplace(&band, std::move(r)).first->second;
    }

    void place(std::vector<TfrPreparedItem> &&items, double height)
    {
        auto &page = m_pages.back();
        for (auto &item : items) {
            // Band coordinates become page coordinates: x from the left margin, y from the current
            // position.
            item.Rect.translate(m_page->MarginLeft, m_y);
            page.Items.push_back(std::move(item));
        }
        m_y += height;
    }

    void printBand(TfrBand &band)
    {
        // The band handler runs before evaluation, so it can change what the band's expressions
        // read.
        if (m_r.OnBeginBand)
            m_r.OnBeginBand(band);
        // A forced break is skipped on a page with no body yet, so no empty page is made.
        if (band.ForceNewPage && m_hasBody)
            breakPage();
        double height = 0;
        auto items = evaluate(band, height);
        // Evaluated before the test so the stretched height counts. On a page with no body the
        // band is placed even if taller than the body area, so a break cannot repeat without end.
        if (m_hasBody && m_y + height > m_bodyBottom + kFitSlack)
            breakPage();
        // A header is recorded with its page and first item so `breakPage` can move it to the next
        // page.
        if (band.Type == TfrBandType::Header)
            m_openHeader = {&band, m_pages.size() - 1, m_pages.back().Items.size(), m_hasBody};
        else
            m_openHeader = {};
        place(std::move(items), height);
        m_hasBody = true;
    }

    /// Starts a new page. A header with none of its rows under it yet goes along, unless it already
    /// heads its page.
    void breakPage()
    {
        const OpenHeader header = std::exchange(m_openHeader, {});
        // A header moves only when something stood above it on its page, it is still on the last
        // page and a data band's row caused the break; a header already at the top of its page
        // stays.
        const bool carry = header.Band && header.HadBody && header.Page + 1 == m_pages.size() && m_dataBand;
        if (carry) {
            auto &items = m_pages.back().Items;
            items.erase(items.begin() + std::ptrdiff_t(header.FirstItem), items.end());
        }
        newPage();
        // A header that `newPage` already reprints is not printed a second time.
        if (carry && m_headerToReprint != header.Band)
            printFixed(*header.Band);
    }

    void newPage()
    {
        // The previous page is finished first, printing its footers.
        if (!m_pages.empty() && m_pageOpen)
            finishPage();
        TfrPreparedPage page;
        page.Size = QSizeF(m_page->Width, m_page->Height);
        m_pages.push_back(std::move(page));
        m_pageOpen = true;
        m_y = m_page->MarginTop;
        m_hasBody = false;
        double footers = 0;
        for (const auto &b : m_page->Bands)
            if (b->Type == TfrBandType::PageFooter)
                footers += b->Height;
        // The body ends above the margin and all page footers: 297 - 10 - 15 = 272 mm with 15 mm
        // of footers.
        m_bodyBottom = m_page->Height - m_page->MarginBottom - footers;
        for (const auto &b : m_page->Bands)
            if (b->Type == TfrBandType::PageHeader)
                printFixed(*b);
        // A reprinted header repeats only while its data band's rows are printing.
        if (m_dataBand && m_headerToReprint)
            printFixed(*m_headerToReprint);
    }

    /// Page headers, footers and reprinted headers: no page break of their own.
    void printFixed(TfrBand &band)
    {
        // No break test here, and the page is not marked as having body, so a page of headers
        // alone still counts as empty.
        if (m_r.OnBeginBand)
            m_r.OnBeginBand(band);
        double height = 0;
        auto items = evaluate(band, height);
        place(std::move(items), height);
    }

    void finishPage()
    {
        if (!m_pageOpen)
            return;
        m_pageOpen = false;
        // Footers stack from the body's bottom downward; the open flag makes a page's footers
        // print once.
        m_y = m_bodyBottom;
        for (const auto &b : m_page->Bands)
            if (b->Type == TfrBandType::PageFooter)
                printFixed(*b);
    }

    TfrReport &m_r;
    const QDateTime m_now;
    std::vector<TfrPreparedPage> m_pages;
    const TfrPage *m_page = nullptr;
    bool m_pageOpen = false;
    bool m_hasBody = false;
    double m_y = 0;
    double m_bodyBottom = 0;
    // Set only while a data band's rows print.
    TfrBand *m_dataBand = nullptr;
    // The data band finished last, used by aggregates in bands after it.
    TfrBand *m_lastDataBand = nullptr;
    TfrBand *m_headerToReprint = nullptr;
    TfrDataSource *m_dataSource = nullptr;
    // The current row number, 1-based; 0 outside a data band.
    int m_line = 0;
    QString m_object;
    int m_objectLine = 0;
    QString m_bandName;
    std::unordered_map<const TfrMemoView *, std::vector<Segment>> m_segments;
    std::unordered_map<const TfrBand *, BandRows> m_rows;

    /// The header just printed, until the first row of its data follows it.
    struct OpenHeader
    {
        TfrBand *Band = nullptr;
        size_t Page = 0;
        size_t FirstItem = 0; ///< its first item on that page
        bool HadBody = false; ///< something stood above it on the page
    } m_openHeader;
};

TfrReport::TfrReport() = default;
TfrReport::~TfrReport() = default;

// The template is read before any member changes, so a file that fails to load leaves the report
// as it was; prepared pages and variables are then dropped.
void TfrReport::LoadFromFile(const QString &path)
{
    m_template = TfrTemplate::LoadFromFile(path);
    m_fileName = path;
    m_prepared.clear();
    Variables.clear();
}

void TfrReport::LoadTemplate(const TfrTemplate &tmpl, const QString &path)
{
    // The template is copied, so `tmpl` may change or go away later.
    m_template = tmpl;
    m_fileName = path;
    m_prepared.clear();
    Variables.clear();
}

void TfrReport::SaveToFile(const QString &path) const
{
    m_template.SaveToFile(path);
}

void TfrReport::Clear()
{
    m_template = TfrTemplate();
    m_fileName.clear();
    m_prepared.clear();
    Variables.clear();
}

void TfrReport::PrepareReport()
{
    // Cleared first, so if preparation throws no stale pages remain.
    m_prepared.clear();
    m_prepared = Preparer(*this).run();
}
void TfrReport::ShowPreparedReport()
{
    // Shows whatever was prepared last; it does not prepare the report itself.
    previewHandler()(*this);
}

void TfrReport::ExportPdf(const QString &path) const
{
    // Writes the pages of the last preparation; without one the PDF has no drawn content.
    writePdf(path, m_prepared, Title);
}

} // namespace report
